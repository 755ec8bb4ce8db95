import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The message host's bar at the bottom of the window: the text, the action
// when there is one, and a close button for persistent messages. It lives in
// the popup layer above every popup and its scrim, so a message a dialog or
// sheet sends is not dimmed behind that dialog's own barrier.
Rectangle {
    id: bar
    objectName: ShellMessages.key !== "" ? ShellMessages.key : "shell-message"
    parent: Overlay.overlay
    visible: ShellMessages.shown
    anchors.horizontalCenter: parent.horizontalCenter
    anchors.bottom: parent.bottom
    anchors.bottomMargin: 24
    width: Math.min(parent.width - 32, Math.max(320, row.implicitWidth + 32))
    height: Math.max(48, row.implicitHeight + 16)
    radius: 8
    color: Theme.dark ? "#E6E1E5" : "#313033"
    z: 1000

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        spacing: 8

        Label {
            objectName: "shell-message-text"
            Layout.fillWidth: true
            text: ShellMessages.text
            // A message may quote a failure's reason; never markup.
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.dark ? "#313033" : "#F4EFF4"
            font.pixelSize: 14
        }
        AbstractButton {
            id: action
            objectName: "shell-message-action"
            visible: ShellMessages.actionLabel !== ""
            hoverEnabled: true
            implicitHeight: 36
            implicitWidth: actionLabel.implicitWidth + 24
            contentItem: Label { // qmllint disable deferred-property-id
                id: actionLabel
                textFormat: Text.PlainText
                text: ShellMessages.actionLabel
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 14
                font.weight: Font.Medium
                color: Theme.dark ? Theme.primary : Qt.lighter(Theme.primary, 1.7)
            }
            background: Rectangle {
                radius: 18
                color: action.hovered ? Qt.rgba(1, 1, 1, Theme.dark ? 0.0 : 0.08) : "transparent"
            }
            onClicked: ShellMessages.triggerAction()
        }
        ZorvelIconButton {
            objectName: "shell-message-close"
            visible: ShellMessages.persistent
            size: 32
            glyphSize: 18
            iconName: "close"
            iconColor: Theme.dark ? "#313033" : "#F4EFF4"
            tip: "关闭"
            onClicked: ShellMessages.clearAll()
        }
    }
}
