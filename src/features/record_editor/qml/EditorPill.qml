import QtQuick
import QtQuick.Controls
import Zorvelmoor.Features
import Zorvelmoor.Ui

// One capsule of the pill toolbar: an icon and a short label; `active` when
// the record carries a value for it.
AbstractButton {
    id: pill
    property string iconName: ""
    property bool active: false
    property bool compact: Adaptive.isDesktop
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    leftPadding: compact ? 8 : 10
    rightPadding: compact ? 10 : 12
    topPadding: compact ? 3.5 : 5
    bottomPadding: compact ? 3.5 : 5
    implicitHeight: Math.max(compact ? 26 : 30, implicitContentHeight + topPadding + bottomPadding)
    background: Rectangle {
        radius: height / 2
        color: pill.active ? Theme.alpha(Theme.primary, Theme.dark ? 0.22 : 0.12)
             : pill.hovered && pill.enabled ? Theme.mix(Theme.surfaceContainerHigh, Theme.onSurface, 0.05)
             : Theme.surfaceContainerHigh
        border.width: pill.active ? 1 : 0
        border.color: Theme.alpha(Theme.primary, 0.35)
    }
    contentItem: Row {
        spacing: 4
        ZorvelIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 15; height: 15
            name: pill.iconName
            color: pill.active ? Theme.primary : Theme.onSurfaceVariant
        }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: pill.text
            font.pixelSize: 12
            font.weight: pill.active ? Font.DemiBold : Font.Medium
            color: pill.active ? Theme.primary : Theme.onSurfaceVariant
            elide: Text.ElideRight
        }
    }
}
