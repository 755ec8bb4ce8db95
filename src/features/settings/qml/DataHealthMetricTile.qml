import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// One metric of the data health page: the value in large bold type over its
// label, each on one line and scaled down to fit.
Rectangle {
    id: tile
    property string label: ""
    property string value: ""

    radius: 14
    color: Theme.cardColor
    implicitHeight: 76

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 2
        Label {
            Layout.fillWidth: true
            Layout.fillHeight: true
            textFormat: Text.PlainText
            text: tile.value
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 24
            font.weight: Font.Bold
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 10
            elide: Text.ElideNone
            color: Theme.onSurface
        }
        Label {
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: tile.label
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 12
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 8
            color: Theme.onSurfaceVariant
        }
    }
}
