import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// Picks the statement or repayment day of a credit card: days 1–30 and
// "月底（每月最后一天）" (−2). choose(currentDay, title) opens it as a dialog
// (radius 18, 420 wide at most, closed by a tap outside) or a bottom sheet
// (at most max(78 % of the window, 360) high); picked(day) or dismissed().
Item {
    id: root
    signal picked(int day)
    signal dismissed()
    readonly property bool isOpen: modal.isOpen
    readonly property bool isDialog: modal.isDialog

    function choose(currentDay, title) {
        modal.open({ currentDay: currentDay, title: title || "" })
    }

    AdaptiveSheetOrDialog {
        id: modal
        maxDialogWidth: 420 + 48
        dialogRadius: 18
        dialogColor: Theme.surfaceContainerHigh
        sheetColor: Theme.surface
        sheetMaxHeightRatio: 0.78
        sheetMinMaxHeight: 360
        dialogObjectName: "zorvel-credit-day-dialog"
        content: dayContent
        onFinished: result => {
            if (result !== undefined && result !== null)
                root.picked(result)
            else
                root.dismissed()
        }
    }

    Component {
        id: dayContent
        CreditDayBody {}
    }
}
