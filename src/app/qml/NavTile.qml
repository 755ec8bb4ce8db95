import QtQuick
import Zorvelmoor
import Zorvelmoor.Features
import Zorvelmoor.Ui
import QtQuick.Controls
import QtQuick.Layouts

// A sidebar destination: icon, label, optional shortcut hint and badge.
AbstractButton {
    id: tile
    property string iconName
    property string selectedIconName
    property string hint
    property bool selected: false
    // The selected fill: the container colour blended toward the primary
    // container (more while pressed), and the accent of icon and label.
    readonly property color selectedFill: Theme.dark
        ? Theme.mix(Theme.surfaceContainerHigh, Theme.primaryContainer, down ? 0.72 : 0.56)
        : Theme.mix(Theme.surfaceContainerLowest, Theme.primaryContainer, down ? 0.84 : 0.70)
    readonly property color accent: Theme.dark ? Theme.onPrimaryContainer : Theme.primary
    property int badgeCount: 0
    property bool compact: false

    implicitWidth: 180
    implicitHeight: compact ? 36 : 40
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.checked: selected

    background: Rectangle {
        radius: 12
        color: tile.selected ? tile.selectedFill
             : tile.down ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.10)
             : tile.hovered ? Qt.rgba(0, 0, 0, 0.05) : "transparent"
        Behavior on color { ColorAnimation { duration: 150 * Motion.factor; easing.type: Easing.OutCubic } }
    }

    contentItem: RowLayout { // qmllint disable deferred-property-id
        spacing: 12
        ZorvelIcon {
            Layout.leftMargin: 12
            name: tile.selected ? tile.selectedIconName : tile.iconName
            color: tile.selected ? tile.accent : Theme.onSurfaceVariant
            implicitWidth: 20; implicitHeight: 20
            Rectangle {
                visible: tile.badgeCount > 0
                anchors { right: parent.right; top: parent.top; rightMargin: -6; topMargin: -4 }
                width: Math.max(16, badgeText.implicitWidth + 8)
                height: 16
                radius: 8
                color: Theme.error
                Text { id: badgeText; anchors.centerIn: parent; text: tile.badgeCount; color: "white"; font.pixelSize: 10; textFormat: Text.PlainText }
            }
        }
        Label {
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: tile.text
            elide: Text.ElideRight
            font.pixelSize: tile.compact ? 14 : 15
            font.weight: tile.selected ? Font.DemiBold : Font.Medium
            color: tile.selected ? tile.accent : Theme.onSurface
        }
        Label {
            Layout.rightMargin: 12
            visible: tile.hint !== ""
            textFormat: Text.PlainText
            text: tile.hint
            font.pixelSize: 11
            opacity: 0.65
            color: Theme.onSurfaceVariant
        }
    }
}
