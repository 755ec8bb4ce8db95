import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// The yes/no question asked before destructive actions:
// ask(title, message, okLabel) opens it; answered(true) only when the
// confirming button was pressed, answered(false) for "取消", the close
// button, the barrier, Escape or a drag.
Item {
    id: root
    signal answered(bool confirmed)

    // The key of the dialog frame (two questions of one screen keep theirs apart).
    property string dialogObjectName: "zorvel-confirm-dialog"
    // The key of the confirming button.
    property string okObjectName: "zorvel-confirm-ok"
    readonly property bool isOpen: modal.isOpen
    readonly property Item contentObject: modal.contentObject

    function ask(title, message, okLabel) {
        modal.open({ title: title, message: message || "", okLabel: okLabel || "确定", okObjectName: root.okObjectName })
    }

    AdaptiveSheetOrDialog {
        id: modal
        maxDialogWidth: 400
        dialogObjectName: root.dialogObjectName
        content: confirmContent
        onFinished: result => root.answered(result === true)
    }

    Component {
        id: confirmContent
        ConfirmBody {}
    }
}
