import QtQuick
import QtQuick.Controls
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The detail's "生成小票" control: a round button with the receipt glyph.
AbstractButton {
    id: control
    property real size: 38

    implicitWidth: size
    implicitHeight: size
    hoverEnabled: true
    focusPolicy: Qt.NoFocus

    ToolTip.visible: hovered
    ToolTip.text: "生成小票"
    ToolTip.delay: 600

    contentItem: Item {
        ZorvelIcon {
            anchors.centerIn: parent
            width: 22
            height: 22
            name: "receipt_long_outlined"
            color: control.enabled ? Theme.onSurfaceVariant : Theme.alpha(Theme.onSurface, 0.38)
        }
    }
    background: Rectangle {
        radius: width / 2
        color: control.down ? Theme.alpha(Theme.onSurface, 0.12)
             : control.hovered && control.enabled ? Theme.alpha(Theme.onSurface, 0.07) : "transparent"
    }
}
