import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// The entry points of the date-and-time picker as a sheet or dialog (at most
// 348 wide): openDateTime(...) for a record's date and time, openDate(...)
// for a day only, openTime(...) for a time of day only. `finished(result)`
// carries {dateTime, dateWheelStyle, timeDialStyle} (date-only: the day at
// local midnight; time-only: the picked hour and minute), undefined when the
// picker was cancelled or dismissed. `styleChanged` reports every style
// switch, also when the picker is then cancelled.
Item {
    id: root
    signal finished(var result)
    signal styleChanged(bool dateWheelStyle, bool timeDialStyle)
    readonly property bool isOpen: modal.isOpen
    readonly property Item body: modal.contentObject
    property int openedMode: DateTimePickerState.DateAndTime

    function openDateTime(initial, dateWheelStyle, timeDialStyle, firstDate, lastDate) {
        openedMode = DateTimePickerState.DateAndTime
        modal.open({ initial: initial, firstDate: firstDate || new Date(2000, 0, 1),
                     lastDate: lastDate || new Date(2100, 11, 31),
                     initialDateWheelStyle: !!dateWheelStyle, initialTimeDialStyle: !!timeDialStyle,
                     selectionMode: DateTimePickerState.DateAndTime })
    }
    function openDate(initialDate, firstDate, lastDate) {
        openedMode = DateTimePickerState.DateOnly
        const d = new Date(initialDate.getFullYear(), initialDate.getMonth(), initialDate.getDate())
        modal.open({ initial: d, firstDate: firstDate || null, lastDate: lastDate || null,
                     selectionMode: DateTimePickerState.DateOnly })
    }
    function openTime(hour, minute) {
        openedMode = DateTimePickerState.TimeOnly
        const now = new Date()
        modal.open({ initial: new Date(now.getFullYear(), now.getMonth(), now.getDate(), hour, minute),
                     selectionMode: DateTimePickerState.TimeOnly })
    }

    AdaptiveSheetOrDialog {
        id: modal
        maxDialogWidth: 348
        dialogObjectName: "record-datetime-dialog"
        content: Component {
            RecordDateTimePickerBody {
                onStyleChanged: (dw, td) => root.styleChanged(dw, td)
            }
        }
        onFinished: result => {
            if (result && root.openedMode === DateTimePickerState.DateOnly) {
                const d = result.dateTime
                result.dateTime = new Date(d.getFullYear(), d.getMonth(), d.getDate())
            }
            root.finished(result)
        }
    }
}
