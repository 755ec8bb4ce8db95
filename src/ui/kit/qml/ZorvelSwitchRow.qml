import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// A settings row with a switch; a tap anywhere on the enabled row toggles.
// `switched(value)` carries the new value; the owner stores it and sets
// `isOn`.
ItemDelegate {
    id: row
    property string title
    property string subtitle
    property bool isOn: false
    property string switchObjectName: ""
    signal switched(bool value)

    width: parent ? parent.width : implicitWidth
    implicitHeight: Math.max(48, content.implicitHeight + topPadding + bottomPadding)
    leftPadding: 16
    rightPadding: 12
    topPadding: subtitle !== "" ? 8 : 6
    bottomPadding: subtitle !== "" ? 8 : 6
    hoverEnabled: enabled
    background: Rectangle { color: row.hovered ? Theme.alpha(Theme.onSurface, 0.04) : "transparent" }
    onClicked: row.switched(!row.isOn)

    contentItem: Item { // qmllint disable deferred-property-id
        id: content
        implicitHeight: Math.max(titleCol.implicitHeight, sw.implicitHeight)
        SettingsRowTitle {
            id: titleCol
            anchors.left: parent.left
            anchors.right: sw.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            title: row.title
            subtitle: row.subtitle
            rowEnabled: row.enabled
        }
        Switch {
            id: sw
            objectName: row.switchObjectName
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            padding: 0
            checked: row.isOn
            enabled: row.enabled
            onToggled: {
                const v = checked
                checked = Qt.binding(() => row.isOn)
                row.switched(v)
            }
        }
    }
}
