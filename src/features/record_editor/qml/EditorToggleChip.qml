import QtQuick
import QtQuick.Controls
import Zorvelmoor.Features
import Zorvelmoor.Ui

// A panel chip of the desktop action bar: icon and label, filled with the
// secondary container colour while its panel is open. Never takes focus.
AbstractButton {
    id: chip
    property string iconName
    property bool selected: false
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    leftPadding: 10
    rightPadding: 12
    topPadding: 6
    bottomPadding: 6
    background: Rectangle {
        radius: 10
        color: chip.selected ? Theme.secondaryContainer
             : chip.hovered ? Theme.mix(Theme.surface, Theme.onSurface, 0.06) : Theme.surface
        border.width: chip.selected ? 0 : 1
        border.color: Theme.alpha(Theme.outlineVariant, 0.8)
        Behavior on color { ColorAnimation { duration: 200 * Motion.factor } }
    }
    contentItem: Row {
        spacing: 5
        ZorvelIcon { anchors.verticalCenter: parent.verticalCenter; width: 16; height: 16; name: chip.iconName
                     color: chip.selected ? Theme.onSecondaryContainer : Theme.onSurfaceVariant }
        Label { textFormat: Text.PlainText; anchors.verticalCenter: parent.verticalCenter; text: chip.text; font.pixelSize: 13
                font.weight: chip.selected ? Font.DemiBold : Font.Medium
                color: chip.selected ? Theme.onSecondaryContainer : Theme.onSurfaceVariant }
    }
}
