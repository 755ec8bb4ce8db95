import QtQuick
import QtQuick.Controls
import Zorvelmoor.Features
import Zorvelmoor.Ui

// A round icon button showing a Material glyph (ZorvelIcon) with a tooltip;
// used by the record lists and the hub.
AbstractButton {
    id: control
    property string glyph: "close_rounded"
    property real size: 38
    property real glyphSize: 22
    property color glyphColor: Theme.onSurfaceVariant
    property string tip: ""
    property bool highlighted: false

    implicitWidth: size
    implicitHeight: size
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    ToolTip.visible: tip !== "" && hovered
    ToolTip.text: tip
    ToolTip.delay: 500

    contentItem: Item {
        ZorvelIcon {
            anchors.centerIn: parent
            width: control.glyphSize
            height: control.glyphSize
            name: control.glyph
            color: control.enabled ? (control.highlighted ? Theme.primary : control.glyphColor)
                                   : Theme.alpha(Theme.onSurface, 0.38)
        }
    }
    background: Rectangle {
        radius: width / 2
        color: control.highlighted ? Theme.alpha(Theme.primary, 0.12)
             : control.down ? Theme.alpha(Theme.onSurface, 0.12)
             : control.hovered && control.enabled ? Theme.alpha(Theme.onSurface, 0.07) : "transparent"
    }
}
