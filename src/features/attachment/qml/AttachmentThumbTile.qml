import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// A 72 x 72 rounded thumbnail of one attachment; a tap calls `tapped`. With
// `removable` a small dark round button with a white cross on the top-right
// corner ("att-remove-" + file name) calls `removeRequested`.
Item {
    id: tile
    property string fileName: ""
    property bool removable: false
    signal tapped()
    signal removeRequested()

    implicitWidth: 72
    implicitHeight: 72

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Theme.nestedSurfaceColor
        border.color: Theme.outlineVariant
        border.width: 1
        clip: true
        AttachmentImageBox {
            anchors.fill: parent
            anchors.margins: 1
            fileName: tile.fileName
            cornerRadius: 9
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: tile.tapped()
    }
    Rectangle {
        objectName: "att-remove-" + tile.fileName
        visible: tile.removable
        width: 22
        height: 22
        radius: 11
        x: parent.width - width + 5
        y: -5
        color: "#CC202124"
        ZorvelIcon {
            anchors.centerIn: parent
            name: "close_rounded"
            color: "white"
            width: 14
            height: 14
        }
        MouseArea {
            anchors.fill: parent
            anchors.margins: -4
            cursorShape: Qt.PointingHandCursor
            onClicked: tile.removeRequested()
        }
    }
}
