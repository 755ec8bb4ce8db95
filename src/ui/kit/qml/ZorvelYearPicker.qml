import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// Picks a year (2000–2100). choose(year, currentYear) opens it (the current
// year defaults to today's); picked(year) or dismissed().
Item {
    id: root
    signal picked(int year)
    signal dismissed()
    readonly property bool isOpen: modal.isOpen
    readonly property Item contentObject: modal.contentObject

    function choose(year, currentYear) {
        modal.open({ initialYear: Math.min(2100, Math.max(2000, year)),
                     currentYear: currentYear === undefined ? new Date().getFullYear() : currentYear })
    }

    AdaptiveSheetOrDialog {
        id: modal
        maxDialogWidth: 360
        dialogObjectName: "zorvel-year-dialog"
        content: yContent
        onFinished: result => {
            if (result !== undefined && result !== null)
                root.picked(result)
            else
                root.dismissed()
        }
    }

    Component {
        id: yContent
        YearBody {}
    }
}
