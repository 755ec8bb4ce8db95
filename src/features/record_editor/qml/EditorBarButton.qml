import QtQuick
import QtQuick.Controls
import Zorvelmoor.Features
import Zorvelmoor.Ui

// A 38-pixel round app-bar action drawn with a Material glyph.
AbstractButton {
    id: b
    property string iconName
    property string tip: ""
    property color iconColor: Theme.onSurfaceVariant
    implicitWidth: 38
    implicitHeight: 38
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    ToolTip.visible: tip !== "" && hovered
    ToolTip.text: tip
    ToolTip.delay: 600
    background: Rectangle {
        radius: width / 2
        color: b.down ? Theme.alpha(Theme.onSurface, 0.12)
             : b.hovered && b.enabled ? Theme.alpha(Theme.onSurface, 0.07) : "transparent"
    }
    contentItem: Item {
        ZorvelIcon {
            anchors.centerIn: parent
            width: 21; height: 21
            name: b.iconName
            color: b.enabled ? b.iconColor : Theme.alpha(Theme.onSurface, 0.38)
        }
    }
}
