import QtQuick
import Zorvelmoor.Ui

// "登记报销款": books a typed amount against one pending bill, as a centred
// dialog at most 460 wide or a bottom sheet. finished(message) carries the
// snack text after a booking, undefined otherwise.
AdaptiveSheetOrDialog {
    id: sheet
    maxDialogWidth: 460
    dialogObjectName: "reimburse-single-dialog"
    content: Component {
        ReimburseSheetBody {
            batch: false
        }
    }
    function openFor(billId) { open({ billIds: [billId] }) }
}
