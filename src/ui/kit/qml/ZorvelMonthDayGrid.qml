import QtQuick
import Zorvelmoor.Ui

// An inline multi-choice grid of the days of a month: days 1–28 in four
// rows, then 29, 30, 31 and "月末" (token "-12"). The grid never changes
// `selectedDays` itself: a tap on an enabled cell emits toggled(token) and
// the owner updates the set.
Item {
    id: grid
    property var selectedDays: []
    // Object name prefix of the day cells ("periodic_month_day_" + n).
    property string dayKeyPrefix: "periodic_month_day_"
    signal toggled(string token)

    readonly property real cellWidth: Kit.monthDayCellWidth(width)
    implicitWidth: 7 * 44 + 36
    implicitHeight: 5 * 40 + 4 * 6

    function isSelected(token) { return selectedDays.indexOf(token) >= 0 }

    Repeater {
        model: 31
        DayCell {
            required property int index
            readonly property string token: String(index + 1)
            objectName: grid.dayKeyPrefix + (index + 1) // qmllint disable unqualified
            x: (index % 7) * (grid.cellWidth + 6) // qmllint disable unqualified
            y: Math.floor(index / 7) * 46
            width: grid.cellWidth // qmllint disable unqualified
            height: 40
            label: token
            enabled: grid.enabled // qmllint disable unqualified
            selected: grid.isSelected(token) // qmllint disable unqualified
            selectedFill: Theme.primaryContainer
            selectedText: Theme.onPrimaryContainer
            Accessible.name: "每月 " + token + " 日"
            onClicked: grid.toggled(token) // qmllint disable unqualified
        }
    }
    DayCell {
        objectName: "periodic_month_day_last"
        x: 3 * (grid.cellWidth + 6)
        y: 4 * 46
        width: Kit.monthDayEndCellWidth(grid.width)
        height: 40
        label: "月末"
        enabled: grid.enabled
        selected: grid.isSelected("-12")
        selectedFill: Theme.primaryContainer
        selectedText: Theme.onPrimaryContainer
        Accessible.name: "每月月末"
        onClicked: grid.toggled("-12")
    }
}
