import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// The hour or minute tab above the dial: large digits, tinted while active.
AbstractButton {
    id: tab
    property bool active: false
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    implicitWidth: 72
    implicitHeight: 52
    background: Rectangle {
        radius: 12
        color: tab.active ? Theme.primaryContainer
             : tab.hovered ? Theme.alpha(Theme.onSurface, 0.07) : Theme.alpha(Theme.onSurface, 0.04)
    }
    contentItem: Label {
        textFormat: Text.PlainText
        text: tab.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: 30
        font.weight: Font.Bold
        color: tab.active ? Theme.onPrimaryContainer : Theme.onSurface
    }
}
