import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// A small rounded status badge: a pale fill with its ink colour.
Rectangle {
    id: badge
    property string text
    property color fill: Theme.surfaceContainerHighest
    property color ink: Theme.onSurfaceVariant

    implicitWidth: label.implicitWidth + 16
    implicitHeight: label.implicitHeight + 6
    radius: height / 2
    color: badge.fill
    Label {
        id: label
        anchors.centerIn: parent
        text: badge.text
        textFormat: Text.PlainText
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: badge.ink
    }
}
