import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// A pop-up menu with the kit's own background: a rounded surface with a thin
// outline instead of the style's shadowed panel. It grows and fades in as
// the style's menu does, at Motion.factor's pace (instant in screen tests),
// counted as a running transition while it opens or closes.
Menu {
    id: menu
    padding: 6

    enter: Transition {
        NumberAnimation { property: "scale"; from: 0.9; to: 1.0; easing.type: Easing.OutQuint; duration: 220 * Motion.factor }
        NumberAnimation { property: "opacity"; from: 0.0; to: 1.0; easing.type: Easing.OutCubic; duration: 150 * Motion.factor }
    }
    exit: Transition {
        NumberAnimation { property: "scale"; from: 1.0; to: 0.9; easing.type: Easing.OutQuint; duration: 220 * Motion.factor }
        NumberAnimation { property: "opacity"; from: 1.0; to: 0.0; easing.type: Easing.OutCubic; duration: 150 * Motion.factor }
    }
    readonly property RunningMotion motion: RunningMotion { running: menu.visible && !menu.opened }

    background: Rectangle {
        implicitWidth: 200
        radius: 10
        color: Theme.surfaceContainerLow
        border.width: 1
        border.color: Theme.outlineVariant
    }
}
