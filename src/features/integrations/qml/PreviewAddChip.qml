import QtQuick
import QtQuick.Controls

// The "+ 记一笔" chip of the widget previews.
Rectangle {
    id: chip
    property var colors
    implicitWidth: chipLabel.implicitWidth + 16
    implicitHeight: chipLabel.implicitHeight + 8
    radius: height / 2
    color: chip.colors.softFill
    Label {
        id: chipLabel
        anchors.centerIn: parent
        text: "+ 记一笔"
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: chip.colors.accent
    }
}
