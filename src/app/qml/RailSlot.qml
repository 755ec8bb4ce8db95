import QtQuick
import Zorvelmoor
import Zorvelmoor.Features
import Zorvelmoor.Ui
import QtQuick.Controls

// A rail or bottom-bar destination: a pill around the icon, the label below.
AbstractButton {
    id: slot
    property string iconName
    property string selectedIconName
    property bool selected: false
    // The selected fill: the container colour blended toward the primary
    // container (more while pressed), and the accent of icon and label.
    readonly property color selectedFill: Theme.dark
        ? Theme.mix(Theme.surfaceContainerHigh, Theme.primaryContainer, down ? 0.72 : 0.56)
        : Theme.mix(Theme.surfaceContainerLowest, Theme.primaryContainer, down ? 0.84 : 0.70)
    readonly property color accent: Theme.dark ? Theme.onPrimaryContainer : Theme.primary
    property int badgeCount: 0
    property int pillWidth: 48
    property string tip

    implicitWidth: 64
    implicitHeight: 52
    hoverEnabled: true
    scale: down ? 0.92 : 1.0
    Behavior on scale { NumberAnimation { duration: 110 * Motion.factor; easing.type: Easing.OutCubic } }
    ToolTip.visible: hovered && tip !== ""
    ToolTip.delay: 600
    ToolTip.text: tip
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.checked: selected

    background: Item {}
    contentItem: Column { // qmllint disable deferred-property-id
        spacing: 3
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: slot.pillWidth
            height: 28
            radius: 14
            color: slot.selected ? slot.selectedFill
                 : slot.down ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.10)
                 : slot.hovered ? Qt.rgba(0, 0, 0, 0.06) : "transparent"
            Behavior on color { ColorAnimation { duration: 150 * Motion.factor; easing.type: Easing.OutCubic } }
            ZorvelIcon {
                anchors.centerIn: parent
                name: slot.selected ? slot.selectedIconName : slot.iconName
                color: slot.selected ? slot.accent : Theme.onSurfaceVariant
                implicitWidth: 21; implicitHeight: 21
            }
            Rectangle {
                visible: slot.badgeCount > 0
                anchors { right: parent.right; top: parent.top; rightMargin: 4; topMargin: -2 }
                width: Math.max(16, badge.implicitWidth + 8)
                height: 16
                radius: 8
                color: Theme.error
                Text { id: badge; anchors.centerIn: parent; text: slot.badgeCount; color: "white"; font.pixelSize: 10; textFormat: Text.PlainText }
            }
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            width: slot.width - 4
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            text: slot.text
            elide: Text.ElideRight
            font.pixelSize: 12
            font.weight: slot.selected ? Font.DemiBold : Font.Medium
            color: slot.selected ? slot.accent : Theme.onSurfaceVariant
        }
    }
}
