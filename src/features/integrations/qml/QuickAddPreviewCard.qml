import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// The quick-add widget as it looks on a home screen: an 88 × 88 tile with an
// accent "+" and "记一笔". Shows only; it takes no taps.
Rectangle {
    id: card
    objectName: "widget_preview_quick_add"
    property var colors
    width: 88
    height: 88
    radius: 20
    color: card.colors.tile
    border.color: card.colors.border
    border.width: 1
    Column {
        anchors.centerIn: parent
        spacing: 6
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 36
            height: 36
            radius: 18
            color: card.colors.accent
            ZorvelIcon { anchors.centerIn: parent; name: "add_rounded"; color: Theme.onPrimary; width: 22; height: 22 }
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "记一笔"
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: card.colors.text
        }
    }
}
