import QtQuick
import Zorvelmoor
import Zorvelmoor.Features
import Zorvelmoor.Ui
import QtQuick.Controls

// The compact add-record button of the rail and the bottom bar.
AbstractButton {
    id: add
    property string tip: "记一笔"
    // While the button's long press speaks, the tip shows only on request
    // (keyboard focus), so that the hold does not pop it up.
    property bool tipOnRequestOnly: false
    implicitWidth: 46
    implicitHeight: 40
    hoverEnabled: true
    scale: down ? 0.92 : 1.0
    Behavior on scale { NumberAnimation { duration: 110 * Motion.factor; easing.type: Easing.OutCubic } }
    ToolTip.visible: tipOnRequestOnly ? visualFocus : hovered
    ToolTip.delay: 600
    ToolTip.text: tip
    Accessible.role: Accessible.Button
    Accessible.name: "记一笔"
    background: Rectangle {
        radius: 14
        color: add.down ? Qt.lighter(Theme.primary, 1.14) : add.hovered ? Qt.lighter(Theme.primary, 1.06) : Theme.primary
    }
    contentItem: Item {
        ZorvelIcon { anchors.centerIn: parent; name: "add_rounded"; width: 24; height: 24; color: Theme.onPrimary }
    }
}
