import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// A tile of the month and year grids (radius 12): primary when selected,
// primary container when it is the current period, nested surface otherwise.
AbstractButton {
    id: tile
    property string label
    property bool selected: false
    property bool current: false
    height: 46
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    background: Rectangle {
        radius: 12
        color: tile.selected ? Theme.primary
             : tile.current ? Theme.primaryContainer
             : tile.hovered ? Theme.mix(Theme.nestedSurfaceColor, Theme.primaryContainer, 0.4)
             : Theme.nestedSurfaceColor
    }
    contentItem: Item {
        Label {
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 8)
            textFormat: Text.PlainText
            text: tile.label
            font.pixelSize: 15
            font.weight: tile.selected ? Font.Bold : tile.current ? Font.DemiBold : Font.Medium
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 9
            horizontalAlignment: Text.AlignHCenter
            color: tile.selected ? Theme.onPrimary : tile.current ? Theme.onPrimaryContainer : Theme.onSurface
        }
    }
}
