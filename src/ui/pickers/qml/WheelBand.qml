import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// Wheels side by side under their column labels, over a 40-pixel highlight
// strip across the middle; `separator` stands between neighbouring wheels.
Item {
    id: band
    property var columns: []
    property string separator: ""
    default property alias wheels: wheelRow.data

    ColumnLayout {
        anchors.fill: parent
        spacing: 4
        Row {
            Layout.alignment: Qt.AlignHCenter
            spacing: wheelRow.spacing
            Repeater {
                model: band.columns
                Label {
                    required property string modelData
                    width: 72
                    horizontalAlignment: Text.AlignHCenter
                    textFormat: Text.PlainText
                    text: modelData
                    font.pixelSize: 12
                    color: Theme.onSurfaceVariant
                }
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 200
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                x: 8
                width: parent.width - 16
                height: 40
                radius: 12
                color: Theme.alpha(Theme.primary, Theme.dark ? 0.16 : 0.09)
                enabled: false
            }
            Label {
                visible: band.separator !== ""
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: band.separator
                font.pixelSize: 20
                font.weight: Font.Bold
                color: Theme.onSurface
            }
            Row {
                id: wheelRow
                anchors.centerIn: parent
                spacing: band.separator !== "" ? 24 : 8
                height: 200
            }
        }
    }
    Component.onCompleted: {
        for (let i = 0; i < wheelRow.children.length; ++i) {
            wheelRow.children[i].width = 72
            wheelRow.children[i].height = 200
        }
    }
}
