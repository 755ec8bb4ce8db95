import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// One row of the bill images library's list: a month's heading ("2024年03月
// （5 张）") or up to `columns` of its square tiles, each with the record's
// amount on a band along its bottom. The list builds only the rows on
// screen, so a month of thousands of pictures costs what its visible rows
// cost.
Item {
    id: root
    // {header: true, title} or {header: false, tiles: [GalleryTile]}
    property var row: ({})
    property bool first: false
    property real tileSize: 150
    property int columns: 1
    signal opened(var tile)

    height: root.row.header ? (root.first ? 0 : 16) + 28 : root.tileSize + 8

    Label {
        visible: root.row.header === true
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        text: root.row.title || ""
        font.pixelSize: 14
        font.weight: Font.DemiBold
        color: Theme.onSurface
    }
    Row {
        visible: root.row.header !== true
        spacing: 8
        // One slot per column whatever the row holds, so a row the list
        // reuses for another keeps its tiles and only their bindings move.
        Repeater {
            model: root.columns
            delegate: Item {
                id: tile
                required property int index
                readonly property var tiles: root.row.header ? [] : root.row.tiles || [] // qmllint disable unqualified
                readonly property var modelData: tile.index < tile.tiles.length ? tile.tiles[tile.index] : null
                visible: tile.modelData !== null
                objectName: tile.modelData ? "gallery-tile-" + tile.modelData.recordId + "-" + tile.modelData.fileName : ""
                width: root.tileSize // qmllint disable unqualified
                height: width
                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    color: Theme.nestedSurfaceColor
                    clip: true
                    AttachmentImageBox {
                        anchors.fill: parent
                        fileName: tile.modelData ? tile.modelData.fileName : ""
                        cornerRadius: 10
                    }
                    // The amount band, rounded at the foot like the tile:
                    // a rounded rectangle whose upper corners are cut off.
                    Item {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        height: 22
                        clip: true
                        Rectangle {
                            width: parent.width
                            height: parent.height + radius
                            y: -radius
                            radius: 10
                            color: "#8A000000"
                        }
                        Label {
                            anchors.fill: parent
                            anchors.leftMargin: 6
                            anchors.rightMargin: 6
                            verticalAlignment: Text.AlignVCenter
                            text: tile.modelData ? tile.modelData.amountText : ""
                            color: "white"
                            font.pixelSize: 11
                            elide: Text.ElideRight
                        }
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.opened(tile.modelData) // qmllint disable unqualified
                }
            }
        }
    }
}
