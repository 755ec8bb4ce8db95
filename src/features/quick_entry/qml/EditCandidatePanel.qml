import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// "修改识别记录": the amount and remark of one recognised bill corrected
// before it is booked. "确定" closes with the corrected candidate; "取消",
// the close button and Escape close with nothing. A refused amount shows
// under the fields and the panel stays.
AutomationAdaptivePanel {
    id: panel
    property ocrCandidateValue candidate
    title: "修改识别记录"

    EditCandidateNotifier { // qmllint disable property
        id: vm
        candidate: panel.candidate // qmllint disable type
        onSubmitted: edited => { if (panel.host) panel.host.close(edited) }
    }

    actions: [
        ZorvelTextButton {
            objectName: "ocr_edit_cancel_button"
            text: "取消"
            onClicked: if (panel.host) panel.host.close(undefined)
        },
        ZorvelFilledButton {
            objectName: "ocr_edit_save_button"
            text: "确定"
            onClicked: vm.submit(amountField.text, remarkField.text)
        }
    ]

    ColumnLayout {
        width: parent ? parent.width : 0
        spacing: 10

        Label { text: vm.candidate.amountLabel; color: Theme.onSurfaceVariant; font.pixelSize: 13; textFormat: Text.PlainText } // qmllint disable type
        ZorvelTextField {
            id: amountField
            objectName: "ocr_edit_amount_input"
            Layout.fillWidth: true
            text: vm.candidate.amountText // qmllint disable type
            inputMethodHints: Qt.ImhFormattedNumbersOnly
        }
        Label { text: "备注"; color: Theme.onSurfaceVariant; font.pixelSize: 13 }
        ZorvelTextField {
            id: remarkField
            objectName: "ocr_edit_remark_input"
            Layout.fillWidth: true
            text: vm.candidate.remark // qmllint disable type
        }
        Label {
            objectName: "ocr_edit_error"
            Layout.fillWidth: true
            visible: vm.errorMessage !== ""
            text: vm.errorMessage
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.error
        }
    }
}
