import QtQuick
import Zorvelmoor.Ui

// "合并报销": settles the selected bills of one currency with their pending
// amounts in one command, as a centred dialog at most 460 wide or a bottom
// sheet. finished(message) carries the snack text after a booking.
AdaptiveSheetOrDialog {
    id: sheet
    maxDialogWidth: 460
    dialogObjectName: "reimburse-batch-dialog"
    content: Component {
        ReimburseSheetBody {
            batch: true
        }
    }
    function openFor(billIds) { open({ billIds: billIds }) }
}
