import QtQuick
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The presenter of "修改识别记录" (key "ocr_edit_candidate_dialog"):
// showCandidateEditSheetOrDialog(candidate) answers a promise of the
// corrected candidate, or undefined when the panel closed without "确定".
// The caller puts the value back at the candidate's place in its list.
AutomationSheetOrDialog {
    id: presenter
    key: "ocr_edit_candidate_dialog"
    content: Component { EditCandidatePanel {} }

    function showCandidateEditSheetOrDialog(candidate) {
        return presenter.show({ candidate: candidate })
    }
}
