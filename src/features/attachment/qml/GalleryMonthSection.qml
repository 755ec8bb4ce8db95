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

    // The page's own surface, opaque under the whole row: the software
    // renderer then settles what a scrolled frame must draw row by row
    // (an opaque row hides everything behind it), where over the page alone
    // it merged the areas of every tile on screen into one region, node by
    // node, in every frame.
    Rectangle {
        anchors.fill: parent
        color: Theme.surface
    }
    Label {
        visible: root.row.header === true
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        textFormat: Text.PlainText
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
                // The box draws its own rounded surface and the amount
                // band's shade while it has no picture, and the picture
                // comes rounded with the shade on its foot: nothing lies
                // under it or on it to be drawn again in every frame of a
                // scroll but the amount.
                AttachmentImageBox {
                    anchors.fill: parent
                    fileName: tile.modelData ? tile.modelData.fileName : ""
                    cornerRadius: 10
                    footShade: 22
                    backdrop: Theme.surface
                }
                Label {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.leftMargin: 6
                    anchors.rightMargin: 6
                    height: 22
                    verticalAlignment: Text.AlignVCenter
                    textFormat: Text.PlainText
                    text: tile.modelData ? tile.modelData.amountText : ""
                    color: "white"
                    font.pixelSize: 11
                    elide: Text.ElideRight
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
