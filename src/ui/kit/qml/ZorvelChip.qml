import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// A filter or choice chip: nested-surface fill, the soft button fill when
// selected, no check mark, radius 10, no border. Padding 10 × 4 on desktop,
// 8 × 2 otherwise; the label is label-large (14 px, weight 500).
//
// With `removable` the chip ends in a small close button (objectName
// `removeObjectName`) that emits removeRequested(); the chip's own tap is
// unchanged.
AbstractButton {
    id: control
    property string iconName: ""
    property bool removable: false
    property string removeObjectName: ""
    signal removeRequested()
    checkable: true
    hoverEnabled: true
    focusPolicy: Qt.TabFocus

    readonly property var style: Theme.chipStyle(enabled, checked)

    leftPadding: Theme.chipHorizontalPadding + 4
    rightPadding: Theme.chipHorizontalPadding + 4
    topPadding: Theme.chipVerticalPadding + 4
    bottomPadding: Theme.chipVerticalPadding + 4
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: Math.max(32, implicitContentHeight + topPadding + bottomPadding)
    font.pixelSize: 14
    font.weight: Font.Medium

    Accessible.role: Accessible.CheckBox
    Accessible.name: text
    Accessible.checked: checked

    contentItem: Row {
        spacing: 6
        ZorvelIcon {
            visible: control.iconName !== ""
            anchors.verticalCenter: parent.verticalCenter
            name: control.iconName
            width: 18; height: 18
            color: control.style.icon
        }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            textFormat: Text.PlainText
            font: control.font
            color: control.style.foreground
        }
        ZorvelIconButton {
            objectName: control.removeObjectName
            visible: control.removable
            anchors.verticalCenter: parent.verticalCenter
            size: 22
            glyphSize: 16
            iconName: "close"
            iconColor: control.style.foreground
            tip: "移除"
            Accessible.name: "移除 " + control.text
            onClicked: control.removeRequested()
        }
    }
    background: Rectangle {
        radius: 10
        color: control.style.background
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: Theme.onSurface
            opacity: !control.enabled ? 0 : control.down ? 0.10 : control.hovered ? 0.05 : 0
        }
        ZorvelFocusIndicator { target: control; radius: 10; layerColor: control.style.foreground }
    }
}
