import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// One month of the bill images library: "2024年03月（5 张）" over a grid of
// square tiles at most 150 pixels wide, each with the record's amount on a
// band along its bottom.
Column {
    id: root
    property var section: ({})
    signal opened(var tile)
    readonly property int columns: Math.max(1, Math.ceil((width + 8) / 158))
    readonly property real tileSize: (width - (columns - 1) * 8) / columns

    spacing: 8

    Label {
        text: root.section.title || ""
        font.pixelSize: 14
        font.weight: Font.DemiBold
        color: Theme.onSurface
    }
    Flow {
        width: root.width
        spacing: 8
        Repeater {
            model: root.section.tiles || []
            delegate: Item {
                id: tile
                required property var modelData
                objectName: "gallery-tile-" + modelData.recordId + "-" + modelData.fileName
                width: root.tileSize // qmllint disable unqualified
                height: width
                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    color: Theme.nestedSurfaceColor
                    clip: true
                    AttachmentImageBox {
                        anchors.fill: parent
                        fileName: tile.modelData.fileName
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
                            text: tile.modelData.amountText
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
