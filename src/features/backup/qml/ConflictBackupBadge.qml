import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// The small "冲突保护" label before the name of a conflict archive.
Rectangle {
    implicitWidth: badgeLabel.implicitWidth + 12
    implicitHeight: badgeLabel.implicitHeight + 4
    radius: 6
    color: Theme.errorContainer

    Label {
        id: badgeLabel
        anchors.centerIn: parent
        text: "冲突保护"
        font.pixelSize: 11
        font.weight: Font.DemiBold
        lineHeight: 1.15
        maximumLineCount: 1
        wrapMode: Text.NoWrap
        color: Theme.onErrorContainer
    }
}
