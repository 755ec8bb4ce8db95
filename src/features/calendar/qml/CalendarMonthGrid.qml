pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Zorvelmoor.Features
import Zorvelmoor.Ui

// One month page of the calendar: 7 columns, as many cells as blanks and
// days (the last row is not padded). A cell shows its day, the selected and
// today marks, "还" on repayment days and at most one line: the day's
// expense, else its income, else a dot for a day with records.
Item {
    id: root
    property int offset: 0
    property bool current: false
    property int selectedDay: 1
    property real rowHeight: 48
    signal dayTapped(int day)
    readonly property color red: Theme.dark ? "#EF9A9A" : "#C62828"
    readonly property color green: Theme.dark ? "#81C784" : "#2E7D32"
    readonly property color strongRed: Theme.dark ? "#FFCDD2" : "#8E0000"
    readonly property color strongGreen: Theme.dark ? "#C8E6C9" : "#1B5E20"

    CalendarPageNotifier { id: pageVm; offset: root.offset } // qmllint disable property

    Label {
        anchors.centerIn: parent
        visible: root.current && pageVm.failed
        textFormat: Text.PlainText
        text: pageVm.error
        color: Theme.error
    }

    Grid {
        objectName: root.current ? "calendar-grid" : "calendar-grid-" + root.offset
        visible: !(root.current && pageVm.failed)
        anchors.fill: parent
        columns: 7
        Repeater {
            model: pageVm.cells
            Item {
                id: cell
                required property var modelData
                readonly property bool selected: modelData.day === root.selectedDay
                objectName: modelData.day === 0 ? ""
                          : root.current ? "calendar-cell-" + modelData.day
                          : "calendar-cell-" + root.offset + "-" + modelData.day
                width: root.width / 7
                height: Math.min(root.rowHeight, root.height / Math.max(pageVm.rows, 1))

                Rectangle {
                    visible: cell.modelData.day > 0 && (cell.selected || cell.modelData.today)
                    anchors.fill: parent
                    anchors.margins: 2
                    radius: 10
                    color: cell.selected ? Theme.primaryContainer : Theme.alpha(Theme.primary, 0.08)
                    border.width: 1.5
                    border.color: cell.selected ? Theme.primary : Theme.alpha(Theme.primary, 0.5)
                }
                Column {
                    visible: cell.modelData.day > 0
                    anchors.centerIn: parent
                    spacing: 1
                    Label {
                        anchors.horizontalCenter: parent.horizontalCenter
                        textFormat: Text.PlainText
                        text: cell.modelData.day
                        font.pixelSize: 14
                        font.weight: cell.selected || cell.modelData.today ? Font.Bold : Font.Normal
                        color: Theme.onSurface
                    }
                    Label {
                        objectName: cell.modelData.day > 0 && root.current ? "calendar-line-" + cell.modelData.day : ""
                        anchors.horizontalCenter: parent.horizontalCenter
                        visible: cell.modelData.line !== ""
                        width: Math.min(implicitWidth, 64, cell.width - 4)
                        textFormat: Text.PlainText
                        text: cell.modelData.line
                        font.pixelSize: 10
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 7
                        horizontalAlignment: Text.AlignHCenter
                        color: cell.modelData.expense ? (cell.selected ? root.strongRed : root.red)
                             : (cell.selected ? root.strongGreen : root.green)
                    }
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        visible: cell.modelData.dot
                        width: 5
                        height: 5
                        radius: 2.5
                        color: Theme.onSurfaceVariant
                    }
                }
                Rectangle {
                    objectName: cell.modelData.repayment && root.current ? "calendar-repay-" + cell.modelData.day : ""
                    visible: cell.modelData.repayment
                    anchors.top: parent.top
                    anchors.right: parent.right
                    anchors.margins: 2
                    width: 15
                    height: 13
                    radius: 4
                    color: Theme.error
                    Label {
                        anchors.centerIn: parent
                        text: "还"
                        font.pixelSize: 9
                        color: Theme.onError
                    }
                }
                TapHandler {
                    enabled: cell.modelData.day > 0
                    onTapped: root.dayTapped(cell.modelData.day)
                }
            }
        }
    }
}
