import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// A small rounded label in a small bold font; colours from the caller.
Rectangle {
    id: pill
    property string text
    property color textColor: Theme.onSurfaceVariant
    radius: height / 2
    implicitHeight: 22
    implicitWidth: label.implicitWidth + 16
    color: Theme.surfaceContainerHigh
    Label {
        id: label
        anchors.centerIn: parent
        textFormat: Text.PlainText
        text: pill.text
        font.pixelSize: 11
        font.weight: Font.Bold
        color: pill.textColor
    }
}
