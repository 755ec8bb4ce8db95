import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// A settings row that runs an action on tap, with an optional trailing item
// (no wider than 48 % of the row, at least 48).
ItemDelegate {
    id: row
    property string title
    property string subtitle
    property Item trailing: null
    signal tapped()

    width: parent ? parent.width : implicitWidth
    implicitHeight: Math.max(48, content.implicitHeight + topPadding + bottomPadding)
    leftPadding: 16
    rightPadding: trailing ? 12 : 16
    topPadding: subtitle !== "" ? 8 : 10
    bottomPadding: subtitle !== "" ? 8 : 10
    hoverEnabled: enabled
    // Tab stops on the row (Space runs it); a click leaves the focus where it is.
    focusPolicy: Qt.TabFocus
    background: Rectangle {
        color: row.hovered ? Theme.alpha(Theme.onSurface, 0.04) : "transparent"
        ZorvelFocusIndicator { target: row; radius: 0; inset: true }
    }
    onClicked: row.tapped()

    contentItem: Item { // qmllint disable deferred-property-id
        id: content
        implicitHeight: Math.max(titleCol.implicitHeight, slot.height)
        SettingsRowTitle {
            id: titleCol
            anchors.left: parent.left
            anchors.right: slot.left
            anchors.rightMargin: row.trailing ? 12 : 0
            anchors.verticalCenter: parent.verticalCenter
            title: row.title
            subtitle: row.subtitle
            rowEnabled: row.enabled
        }
        Item {
            id: slot
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: row.trailing ? Math.max(48, Math.min(row.trailing.implicitWidth, content.width * 0.48)) : 0
            height: row.trailing ? row.trailing.implicitHeight : 0
        }
    }
    function placeTrailing() {
        if (trailing) {
            trailing.parent = slot
            trailing.anchors.right = slot.right
            trailing.anchors.verticalCenter = slot.verticalCenter
        }
    }
    onTrailingChanged: placeTrailing()
    Component.onCompleted: placeTrailing()
}
