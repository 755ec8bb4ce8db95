import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// Opens the date-range picker as a centred dialog (at most 360 wide) or a
// bottom sheet: open(firstDate, lastDate, initialStart, initialEnd);
// `finished(range)` carries {start, end} at local midnight, undefined when
// cancelled or dismissed.
Item {
    id: root
    signal finished(var range)
    readonly property bool isOpen: modal.isOpen
    readonly property Item body: modal.contentObject

    function open(firstDate, lastDate, initialStart, initialEnd) {
        modal.open({ firstDate: firstDate, lastDate: lastDate,
                     initialStart: initialStart || null, initialEnd: initialEnd || null })
    }

    AdaptiveSheetOrDialog {
        id: modal
        maxDialogWidth: 360
        dialogObjectName: "zorvel-date-range-dialog"
        content: Component { ZorvelDateRangePickerBody {} }
        onFinished: r => root.finished(r)
    }
}
