import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// A pop-up with the kit's transitions instead of the style's: a short fade
// in and out at Motion.factor's pace (instant in screen tests), counted as
// a running transition while it runs. A pop-up that takes the focus gives
// it back on close to what had it when it opened.
Popup {
    id: popup

    property Item _focusBefore: null
    onAboutToShow: _focusBefore = parent ? parent.Window.activeFocusItem : null
    onClosed: {
        const before = _focusBefore
        _focusBefore = null
        if (popup.focus && before && before.visible && before.enabled)
            before.forceActiveFocus()
    }

    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 120 * Motion.factor } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 90 * Motion.factor } }

    readonly property RunningMotion motion: RunningMotion { running: popup.visible && !popup.opened }
}
