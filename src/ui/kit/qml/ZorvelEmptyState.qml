import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// Placeholder of empty lists: a round badge with an icon, the title, an
// optional description (at most 320 wide) and an optional action.
Item {
    id: root
    property string iconName: "inbox"
    property string title
    property string titleObjectName: "zorvel-empty-title"
    property string description
    property Item action: null
    property real iconSize: 26
    property real badgeSize: 56
    property real horizontalPadding: 24
    property real verticalPadding: 36

    implicitWidth: col.implicitWidth + 2 * horizontalPadding
    implicitHeight: col.implicitHeight + 2 * verticalPadding

    Column {
        id: col
        anchors.centerIn: parent
        width: Math.min(Math.max(implicitWidth, 0), root.width - 2 * root.horizontalPadding)
        spacing: 0
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: root.badgeSize
            height: root.badgeSize
            radius: width / 2
            color: Theme.alpha(Theme.primaryContainer, Theme.dark ? 0.32 : 0.48)
            ZorvelIcon {
                anchors.centerIn: parent
                name: root.iconName
                implicitWidth: root.iconSize
                implicitHeight: root.iconSize
                color: Theme.primary
            }
        }
        Item { width: 1; height: 14 }
        Label {
            objectName: root.titleObjectName
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.PlainText
            text: root.title
            font.pixelSize: 16
            font.weight: Font.DemiBold
            color: Theme.onSurface
            horizontalAlignment: Text.AlignHCenter
        }
        Item { width: 1; height: 6; visible: root.description !== "" }
        Label {
            objectName: "zorvel-empty-description"
            visible: root.description !== ""
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, 320)
            textFormat: Text.PlainText
            text: root.description
            font.pixelSize: 12
            lineHeight: 1.4
            color: Theme.onSurfaceVariant
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 16; visible: root.action !== null }
        Item {
            id: actionSlot
            visible: root.action !== null
            anchors.horizontalCenter: parent.horizontalCenter
            width: root.action ? root.action.implicitWidth : 0
            height: root.action ? root.action.implicitHeight : 0
        }
    }
    onActionChanged: if (action) action.parent = actionSlot
    Component.onCompleted: if (action) action.parent = actionSlot
}
