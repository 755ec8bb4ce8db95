import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// Picks a month of a year (2000–2100). choose(month, year, currentMonth,
// currentYear) opens it (the current period defaults to today);
// picked(month, year) or dismissed().
Item {
    id: root
    signal picked(int month, int year)
    signal dismissed()
    readonly property bool isOpen: modal.isOpen
    readonly property Item contentObject: modal.contentObject

    function choose(month, year, currentMonth, currentYear) {
        const today = new Date()
        const cy = currentYear === undefined ? today.getFullYear() : currentYear
        const cm = Math.min(12, Math.max(1, currentMonth === undefined ? today.getMonth() + 1 : currentMonth))
        modal.open({ initialYear: Math.min(2100, Math.max(2000, year)),
                     initialMonth: Math.min(12, Math.max(1, month)),
                     currentYear: cy, currentMonth: cm })
    }

    AdaptiveSheetOrDialog {
        id: modal
        maxDialogWidth: 360
        dialogObjectName: "zorvel-year-month-dialog"
        content: ymContent
        onFinished: result => {
            if (result)
                root.picked(result.month, result.year)
            else
                root.dismissed()
        }
    }

    Component {
        id: ymContent
        YearMonthBody {}
    }
}
