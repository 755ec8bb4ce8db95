import QtQuick
import Zorvelmoor.Ui

// The multi-select list as an adaptive modal (460 wide at most):
// choose(values, options, title) opens it with a working copy of the
// values; confirmed(values) on "确定", dismissed() on "取消" or any other
// close.
Item {
    id: root
    signal confirmed(var values)
    signal dismissed()
    readonly property bool isOpen: modal.isOpen
    readonly property bool isDialog: modal.isDialog

    function choose(values, options, title) {
        modal.open({ selection: (values || []).slice(), options: options || [], title: title || "" })
    }

    AdaptiveSheetOrDialog {
        id: modal
        maxDialogWidth: 460
        dialogObjectName: "zorvel-multiselect-dialog"
        content: multiContent
        onFinished: result => {
            if (result && result.picked)
                root.confirmed(result.value)
            else
                root.dismissed()
        }
    }

    Component {
        id: multiContent
        SelectListBody {
            multi: true
        }
    }
}
