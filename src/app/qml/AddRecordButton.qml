import QtQuick
import Zorvelmoor
import Zorvelmoor.Features
import QtQuick.Controls

// The compact add-record button of the rail and the bottom bar.
AbstractButton {
    id: add
    property string tip: "记一笔"
    implicitWidth: 46
    implicitHeight: 40
    hoverEnabled: true
    scale: down ? 0.92 : 1.0
    Behavior on scale { NumberAnimation { duration: 110; easing.type: Easing.OutCubic } }
    ToolTip.visible: hovered
    ToolTip.delay: 600
    ToolTip.text: tip
    Accessible.role: Accessible.Button
    Accessible.name: "记一笔"
    background: Rectangle {
        radius: 14
        color: add.down ? Qt.lighter(ShellColors.primary, 1.14) : add.hovered ? Qt.lighter(ShellColors.primary, 1.06) : ShellColors.primary
    }
    contentItem: Item {
        // The plus sign, drawn so that it needs no icon.
        Rectangle { anchors.centerIn: parent; width: 16; height: 2.5; radius: 1; color: ShellColors.primaryText }
        Rectangle { anchors.centerIn: parent; width: 2.5; height: 16; radius: 1; color: ShellColors.primaryText }
    }
}
