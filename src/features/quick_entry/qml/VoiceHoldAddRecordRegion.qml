import QtQuick
import Zorvelmoor.Features
import Zorvelmoor.Ui

// Wraps an add button: a tap still reaches the button (the handlers only
// watch the pointer), a press held for the platform's press-and-hold delay
// without moving starts voice bookkeeping. In hold-to-talk mode the hold's
// controller follows the finger (moves, release, an abandoned press); in
// open-sheet-first mode the idle voice sheet opens and the release does
// nothing. While speech input cannot be used (no engine), a long press
// shows a short notice that leads to the engine settings instead. The
// button asks `takeTap()` on its click: false right after a long press, so
// the hold does not also open the record editor.
Item {
    id: region

    // Whether the long press is handled at all.
    property bool voiceEnabled: false
    property bool openSheetFirst: false
    // The long press is switched on but speech input cannot be used.
    readonly property bool explainsUnavailable: !voiceEnabled && VoiceEntryOpener.longPressQuickRecord
                                                && !VoiceEntryOpener.speechInputAvailable
    default property alias content: holder.data

    // The hold of the current long press (none between presses).
    property VoiceHoldSessionController controller: null
    property bool heldThisPress: false
    property point pressOrigin: Qt.point(0, 0)

    implicitWidth: holder.children.length > 0 ? holder.children[0].implicitWidth : 0
    implicitHeight: holder.children.length > 0 ? holder.children[0].implicitHeight : 0

    // The click of the wrapped button: true for a real tap.
    function takeTap() {
        const held = region.heldThisPress
        region.heldThisPress = false
        return !held
    }

    function startLongPress() {
        if (VoiceEntryOpener.lockedNow())
            return
        if (!region.voiceEnabled) {
            if (region.explainsUnavailable) {
                region.heldThisPress = true
                VoiceEntryOpener.explainVoiceUnavailable()
            }
            return
        }
        region.heldThisPress = true
        if (region.openSheetFirst) {
            if (region.controller) {
                region.controller.cancelHold()
                region.controller = null
            }
            VoiceEntryOpener.openIdleSheet()
            return
        }
        if (region.controller)
            region.controller.cancelHold()
        const origin = region.mapToGlobal(0, 0)
        const anchor = region.width > 0 && region.height > 0
            ? Qt.rect(origin.x, origin.y, region.width, region.height)
            : Qt.rect(region.pressOrigin.x - 28, region.pressOrigin.y - 28, 56, 56)
        const made = VoiceEntryOpener.beginHold(anchor)
        region.controller = made && !made.disposed ? made : null
    }

    function dropController() {
        if (!region.controller)
            return
        VoiceEntryOpener.cancelHoldSoon(region.controller)
        region.controller = null
    }

    onVoiceEnabledChanged: if (!voiceEnabled) dropController()
    onOpenSheetFirstChanged: if (openSheetFirst) dropController()
    Component.onDestruction: dropController()

    Connections {
        target: VoiceEntryOpener
        function onHoldReleased(released) {
            if (region.controller === released)
                region.controller = null
        }
    }

    Item {
        id: holder
        anchors.fill: parent
    }

    Timer {
        id: holdTimer
        interval: Application.styleHints.mousePressAndHoldInterval
        onTriggered: region.startLongPress()
    }

    // Above the button, so that it sees the press before the button takes
    // it; a PointHandler only watches (passive grab), the press goes on.
    Item {
        id: watchLayer
        anchors.fill: parent
        z: 1

        PointHandler {
            id: watcher
            enabled: region.voiceEnabled || region.explainsUnavailable
            acceptedButtons: Qt.LeftButton
            onActiveChanged: {
                if (active) {
                    region.heldThisPress = false
                    region.pressOrigin = watcher.point.scenePressPosition
                    holdTimer.restart()
                    return
                }
                holdTimer.stop()
                if (region.controller)
                    region.controller.endHold()
            }
            onPointChanged: {
                if (!active)
                    return
                const dx = watcher.point.scenePosition.x - watcher.point.scenePressPosition.x
                const dy = watcher.point.scenePosition.y - watcher.point.scenePressPosition.y
                if (holdTimer.running && Math.abs(dx) + Math.abs(dy) > Application.styleHints.startDragDistance)
                    holdTimer.stop()
                if (region.controller)
                    region.controller.updateVerticalOffset(dy)
            }
            onGrabChanged: (transition, point) => {
                if (transition === PointerDevice.CancelGrabPassive || transition === PointerDevice.CancelGrabExclusive) {
                    holdTimer.stop()
                    if (region.controller)
                        region.controller.cancelHold()
                }
            }
        }
    }
}
