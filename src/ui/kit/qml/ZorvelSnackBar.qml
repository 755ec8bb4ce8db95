import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// A transient message bar at the bottom of a screen: show(message) shows
// it for 4 s.
Rectangle {
    id: snack
    objectName: "snack-bar"
    property alias text: label.text
    function show(message) {
        label.text = message
        snack.visible = true
        timer.restart()
    }
    visible: false
    z: 100
    anchors.horizontalCenter: parent.horizontalCenter
    anchors.bottom: parent.bottom
    anchors.bottomMargin: 24
    width: Math.min(parent.width - 32, label.implicitWidth + 40)
    height: label.implicitHeight + 24
    radius: 12
    color: Theme.dark ? "#E6E1E5" : "#313033"
    Label {
        textFormat: Text.PlainText
        id: label
        objectName: "snack-bar-text"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, snack.parent ? snack.parent.width - 72 : 400)
        wrapMode: Text.Wrap
        color: Theme.dark ? "#313033" : "#F4EFF4"
        font.pixelSize: 14
    }
    Timer { id: timer; interval: 4000; onTriggered: snack.visible = false }
}
