import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// One tile of the seed palette: a 32 px colour circle (a colour wheel for
// the custom tile without a colour), a ring and a check when selected, the
// name below, bold when selected.
AbstractButton {
    id: tile
    property string name
    property color swatch: "transparent"
    property bool selected: false
    property bool custom: false
    signal activated()

    readonly property bool wheel: custom && swatch.a === 0
    readonly property color ringColor: wheel ? Theme.primary : swatch
    readonly property bool darkSwatch: (0.299 * swatch.r + 0.587 * swatch.g + 0.114 * swatch.b) < 0.6

    implicitHeight: column.implicitHeight + 8
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: name
    Accessible.checkable: true
    Accessible.checked: selected
    onClicked: tile.activated()

    background: Rectangle {
        radius: 12
        color: tile.hovered ? Theme.alpha(Theme.onSurface, 0.05) : "transparent"
    }
    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        id: column
        spacing: 4
        Item {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 4
            implicitWidth: 40
            implicitHeight: 40
            Rectangle {
                anchors.fill: parent
                radius: 20
                visible: tile.selected
                color: "transparent"
                border.width: 2
                border.color: tile.ringColor
            }
            Rectangle {
                anchors.centerIn: parent
                width: 32
                height: 32
                radius: 16
                color: tile.wheel ? "transparent" : tile.swatch
                border.width: 1
                border.color: Theme.alpha(Theme.outline, 0.16)
                gradient: tile.wheel ? wheelGradient : null
            }
            ZorvelIcon {
                anchors.centerIn: parent
                visible: tile.selected && !tile.wheel
                name: "check_rounded"
                color: tile.darkSwatch ? "white" : "#1b1b1b"
                width: 18
                height: 18
            }
            Rectangle {
                visible: tile.custom
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                width: 16
                height: 16
                radius: 8
                color: Theme.surface
                border.width: 1
                border.color: Theme.alpha(Theme.outline, 0.3)
                ZorvelIcon {
                    anchors.centerIn: parent
                    name: "palette_rounded"
                    color: Theme.onSurfaceVariant
                    width: 11
                    height: 11
                }
            }
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            text: tile.name
            elide: Text.ElideRight
            font.pixelSize: 12
            font.weight: tile.selected ? Font.DemiBold : Font.Normal
            color: Theme.onSurface
        }
    }

    Gradient {
        id: wheelGradient
        orientation: Gradient.Horizontal
        GradientStop { position: 0.0; color: "#f44336" }
        GradientStop { position: 0.2; color: "#ffeb3b" }
        GradientStop { position: 0.4; color: "#4caf50" }
        GradientStop { position: 0.6; color: "#00bcd4" }
        GradientStop { position: 0.8; color: "#3f51b5" }
        GradientStop { position: 1.0; color: "#e91e63" }
    }
}
