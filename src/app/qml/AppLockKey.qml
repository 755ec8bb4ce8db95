import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// One digit key of the lock screen's keypad (key "app_lock_key_" + digit):
// rounded, at least 64 x 54, reachable with Tab.
Button {
    id: key
    property string digit
    signal pressedDigit(string digit)

    objectName: "app_lock_key_" + digit
    Layout.preferredWidth: 72
    Layout.preferredHeight: 56
    text: digit
    font.pixelSize: 22
    focusPolicy: Qt.TabFocus
    background: Rectangle {
        radius: 14
        color: key.down ? Theme.secondaryContainer : Theme.nestedSurfaceColor
        border.width: key.visualFocus ? 2 : 0
        border.color: Theme.primary
    }
    onClicked: key.pressedDigit(digit)
}
