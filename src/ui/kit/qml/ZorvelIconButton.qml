import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// A round icon button drawn with a kit glyph; `size` is the square it takes
// (38 for app bars, 36 for back buttons, 28 for clear buttons); a
// highlighted button (a switch that is on) draws in the primary colour.
AbstractButton {
    id: control
    property string iconName: "close"
    property real size: 38
    property real glyphSize: 22
    property color iconColor: Theme.onSurfaceVariant
    property string tip: ""
    property bool highlighted: false

    implicitWidth: size
    implicitHeight: size
    hoverEnabled: true
    focusPolicy: Qt.NoFocus

    ToolTip.visible: tip !== "" && hovered
    ToolTip.text: tip
    ToolTip.delay: 600

    contentItem: Item {
        ZorvelIcon {
            anchors.centerIn: parent
            name: control.iconName
            implicitWidth: control.glyphSize
            implicitHeight: control.glyphSize
            color: control.enabled ? (control.highlighted ? Theme.primary : control.iconColor)
                                   : Theme.alpha(Theme.onSurface, 0.38)
        }
    }
    background: Rectangle {
        radius: width / 2
        color: control.highlighted ? Theme.alpha(Theme.primary, 0.12)
             : control.down ? Theme.alpha(Theme.onSurface, 0.12)
             : control.hovered && control.enabled ? Theme.alpha(Theme.onSurface, 0.07) : "transparent"
        ZorvelFocusIndicator { target: control; radius: width / 2; layerColor: control.iconColor }
    }
}
