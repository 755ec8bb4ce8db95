import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// A pop-up with the kit's transitions instead of the style's: a short fade
// in and out at Motion.factor's pace (instant in screen tests), counted as
// a running transition while it runs.
Popup {
    id: popup

    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 120 * Motion.factor } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 90 * Motion.factor } }

    readonly property RunningMotion motion: RunningMotion { running: popup.visible && !popup.opened }
}
