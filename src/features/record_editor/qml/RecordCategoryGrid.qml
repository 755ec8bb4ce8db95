import QtQuick
import QtQuick.Controls
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The top-level categories of the record's kind as a grid of tiles (at most
// 84 wide, 68 high, 6 apart), ending with the "管理" tile. Stateless: it
// shows `selectedId` and reports taps.
Item {
    id: grid
    property var categories: []
    property var selectedId: -1
    property bool enabled: true
    signal selected(var category)
    signal manage()

    readonly property int columns: EditorScreen.categoryGridColumns(width)
    readonly property real tileWidth: EditorScreen.categoryTileWidth(width)
    readonly property int count: categories.length + 1
    implicitHeight: Math.ceil(count / columns) * 74 - 6

    component Tile: AbstractButton {
        id: tile
        property int slot: 0
        x: (slot % grid.columns) * (grid.tileWidth + 6) // qmllint disable unqualified
        y: Math.floor(slot / grid.columns) * 74 // qmllint disable unqualified
        width: grid.tileWidth // qmllint disable unqualified
        height: 68
        focusPolicy: Qt.NoFocus
        hoverEnabled: true
        background: Rectangle {
            radius: 12
            color: tile.down ? Theme.alpha(Theme.onSurface, 0.10)
                 : tile.hovered && grid.enabled ? Theme.alpha(Theme.onSurface, 0.05) : "transparent" // qmllint disable unqualified
        }
    }

    Repeater {
        model: grid.categories
        Tile {
            id: catTile
            required property var modelData
            required property int index
            slot: index
            objectName: "cat-" + modelData.name
            readonly property bool isSelected: grid.selectedId === modelData.id // qmllint disable unqualified
            readonly property var visual: IconVisuals.category(modelData.colorFill || "", modelData.icon || "",
                                                               modelData.name, modelData.type || 0, "")
            onClicked: if (grid.enabled) grid.selected(modelData) // qmllint disable unqualified
            contentItem: Column {
                spacing: 4
                topPadding: 4
                CategoryIconAvatar {
                    anchors.horizontalCenter: parent.horizontalCenter
                    size: 38
                    iconKey: catTile.modelData.icon || ""
                    colorHex: catTile.modelData.colorFill || ""
                    name: catTile.modelData.name
                    categoryType: catTile.modelData.type || 0
                    selected: catTile.isSelected
                    darkTheme: Theme.dark
                }
                Label {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    textFormat: Text.PlainText
                    text: catTile.modelData.name
                    elide: Text.ElideRight
                    font.pixelSize: 12
                    font.weight: catTile.isSelected ? Font.DemiBold : Font.Normal
                    color: catTile.isSelected ? catTile.visual.color : Theme.onSurface
                }
            }
        }
    }

    Tile {
        objectName: "cat-grid-manage"
        slot: grid.categories.length
        onClicked: if (grid.enabled) grid.manage()
        contentItem: Column {
            spacing: 4
            topPadding: 4
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 38; height: 38; radius: 19
                color: Theme.alpha(Theme.surfaceContainerHighest, 150 / 255)
                ZorvelIcon { anchors.centerIn: parent; width: 19; height: 19; name: "tune_rounded"; color: Theme.onSurfaceVariant }
            }
            Label {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "管理"
                font.pixelSize: 12
                color: Theme.onSurface
            }
        }
    }
}
