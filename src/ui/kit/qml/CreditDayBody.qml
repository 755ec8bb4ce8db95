import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// Content of the credit-day picker: 5 rows of 7 cells (days 1–30) and the
// month-end row; a tap closes the host with the day or −2.
FocusScope {
    id: body
    property var host
    property int currentDay: 0
    property string title
    readonly property bool dialogForm: Adaptive.useCenteredModalDialog
    implicitHeight: header.height + grid.implicitHeight + 10 + endRow.height + 16

    RowLayout {
        id: header
        x: 18
        y: body.dialogForm ? 12 : 0
        width: body.width - x - (body.dialogForm ? 10 : 18)
        height: 36 + 10
        Label {
            Layout.fillWidth: true
            Layout.topMargin: -10
            textFormat: Text.PlainText
            text: body.title
            font.pixelSize: 16
            font.weight: Font.DemiBold
            color: Theme.onSurface
            elide: Text.ElideRight
        }
        ZorvelCloseButton {
            visible: body.dialogForm
            Layout.topMargin: -10
            onClicked: body.host.close(undefined)
        }
    }
    Flickable {
        anchors.fill: parent
        anchors.topMargin: header.y + header.height
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        contentHeight: grid.implicitHeight + 10 + endRow.height + 16
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Grid {
            id: grid
            width: parent.width
            columns: 7
            rowSpacing: 6
            columnSpacing: 6
            readonly property real cell: (width - 36) / 7
            Repeater {
                model: 35
                Item {
                    id: slot
                    required property int index
                    readonly property int day: index + 1
                    width: grid.cell // qmllint disable unqualified
                    height: 42
                    DayCell {
                        visible: slot.day <= 30
                        anchors.fill: parent
                        objectName: "credit-day-option-" + slot.day
                        label: slot.day + "日"
                        selected: body.currentDay === slot.day // qmllint disable unqualified
                        Accessible.name: "每月 " + slot.day + " 日"
                        onClicked: body.host.close(slot.day) // qmllint disable unqualified
                    }
                }
            }
        }
        AbstractButton {
            id: endRow
            objectName: "credit-day-option-end"
            y: grid.implicitHeight + 10
            width: parent.width
            height: Math.max(44, endLabel.implicitHeight + 24)
            hoverEnabled: true
            readonly property bool selected: body.currentDay === -2
            Accessible.name: "月底（每月最后一天）"
            background: Rectangle {
                radius: 12
                color: endRow.selected ? Theme.softButtonFill
                     : endRow.hovered ? Theme.mix(Theme.nestedSurfaceColor, Theme.softButtonFill, 0.4)
                     : Theme.nestedSurfaceColor
                Behavior on color { ColorAnimation { duration: 200 * Motion.factor } }
            }
            contentItem: Item { // qmllint disable deferred-property-id
                Row {
                    anchors.centerIn: parent
                    spacing: 8
                    Label {
                        id: endLabel
                        text: "月底（每月最后一天）"
                        font.pixelSize: 14
                        font.weight: endRow.selected ? Font.DemiBold : Font.Medium
                        color: endRow.selected ? Theme.onPrimaryContainer : Theme.onSurface
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    ZorvelIcon {
                        visible: endRow.selected
                        name: "check"
                        implicitWidth: 18
                        implicitHeight: 18
                        color: Theme.dark ? Theme.onPrimaryContainer : Theme.primary
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
            onClicked: body.host.close(-2)
        }
    }
}
