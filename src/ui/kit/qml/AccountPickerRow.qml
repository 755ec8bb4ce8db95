import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// One row of the account picker: avatar, name with the "默认" pill, the
// currency and amount line, and a check mark or a trailing item.
ItemDelegate {
    id: row
    property var account: null
    property bool noneRow: false
    property string title
    property string subtitle
    property bool defaultBadge: false
    property bool selected: false
    property bool rounded: false
    property bool lifted: false
    property real avatarSize: 34
    property Item trailing: null

    hoverEnabled: true
    leftPadding: 12
    rightPadding: 12
    background: Rectangle {
        radius: row.rounded || row.lifted ? (row.lifted ? 12 : 10) : 0
        color: row.lifted ? Theme.surface
             : row.hovered && !row.trailing ? Theme.alpha(Theme.onSurface, 0.05) : "transparent"
        border.width: row.lifted ? 1 : 0
        border.color: Theme.outlineVariant
    }
    contentItem: Item { // qmllint disable deferred-property-id
        Item {
            id: avatarSlot
            width: row.avatarSize
            height: row.avatarSize
            anchors.verticalCenter: parent.verticalCenter
            Rectangle {
                visible: row.noneRow
                anchors.fill: parent
                radius: width / 2
                color: Theme.surfaceContainerHighest
                ZorvelIcon {
                    anchors.centerIn: parent
                    name: "remove_circle_outline"
                    implicitWidth: 18
                    implicitHeight: 18
                    color: Theme.onSurfaceVariant
                }
            }
            ZorvelMonogramAvatar {
                visible: !row.noneRow
                size: row.avatarSize
                text: row.title
                colorText: row.account && row.account.color ? row.account.color : ""
                selected: row.selected
            }
        }
        Column {
            anchors.left: avatarSlot.right
            anchors.leftMargin: 12
            anchors.right: trailSlot.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Row {
                width: parent.width
                spacing: 6
                Label {
                    id: nameLabel
                    width: Math.min(implicitWidth, parent.width - (badge.visible ? badge.width + 6 : 0))
                    textFormat: Text.PlainText
                    text: row.title
                    font.pixelSize: 15
                    font.weight: row.selected ? Font.DemiBold : Font.Medium
                    color: Theme.onSurface
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Rectangle {
                    id: badge
                    objectName: row.account ? "account-default-badge-" + row.account.id : ""
                    visible: row.defaultBadge
                    anchors.verticalCenter: nameLabel.verticalCenter
                    width: badgeText.implicitWidth + 12
                    height: badgeText.implicitHeight + 4
                    radius: height / 2
                    color: Theme.secondaryContainer
                    Label {
                        id: badgeText
                        anchors.centerIn: parent
                        text: "默认"
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        color: Theme.onSecondaryContainer
                    }
                }
            }
            Label {
                visible: row.subtitle !== ""
                width: parent.width
                textFormat: Text.PlainText
                text: row.subtitle
                font.pixelSize: 12
                color: Theme.onSurfaceVariant
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        Item {
            id: trailSlot
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: row.trailing ? row.trailing.implicitWidth : 22
            height: row.trailing ? row.trailing.implicitHeight : 22
            ZorvelIcon {
                visible: !row.trailing && row.selected
                anchors.centerIn: parent
                name: "check"
                implicitWidth: 22
                implicitHeight: 22
                color: Theme.primary
            }
        }
    }
    function placeTrailing() {
        if (trailing) {
            trailing.parent = trailSlot
            trailing.anchors.fill = trailSlot
        }
    }
    onTrailingChanged: placeTrailing()
    Component.onCompleted: placeTrailing()
}
