import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// One hub entry: the icon on a tile tinted with its section's accent, the
// title, a badge and, in the card form, a chevron.
AbstractButton {
    id: tile
    required property var entry
    property color accent: Theme.primary
    property bool directory: false
    property bool selected: false
    objectName: entry.key
    implicitHeight: directory ? 40 : 52
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: entry.title
    Accessible.selected: selected

    background: Rectangle {
        radius: tile.directory ? 10 : 0
        color: tile.selected ? Theme.secondaryContainer
             : tile.hovered ? Theme.alpha(Theme.onSurface, 0.06) : "transparent"
    }
    contentItem: RowLayout { // qmllint disable deferred-property-id
        spacing: 12
        Item { Layout.preferredWidth: tile.directory ? 2 : 6 }
        Rectangle {
            Layout.preferredWidth: tile.directory ? 26 : 32
            Layout.preferredHeight: Layout.preferredWidth
            radius: tile.directory ? 7 : 9
            color: Theme.alpha(tile.accent, 0.14)
            ZorvelIcon {
                anchors.centerIn: parent
                width: tile.directory ? 16 : 19
                height: width
                name: tile.entry.icon
                color: tile.accent
            }
        }
        Label {
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: tile.entry.title
            font.pixelSize: tile.directory ? 14 : 15
            font.weight: tile.selected ? Font.DemiBold : Font.Normal
            color: Theme.onSurface
            elide: Text.ElideRight
        }
        Rectangle {
            visible: tile.entry.badge >= 1
            radius: 9
            implicitWidth: Math.max(18, badgeText.implicitWidth + 10)
            implicitHeight: 18
            color: Theme.error
            Label { id: badgeText; anchors.centerIn: parent; text: tile.entry.badge; font.pixelSize: 11; color: Theme.onError; textFormat: Text.PlainText }
        }
        ZorvelIcon {
            visible: !tile.directory
            name: "chevron_right_rounded"
            width: 18; height: 18
            color: Theme.onSurfaceVariant
        }
        Item { Layout.preferredWidth: 6 }
    }
}
