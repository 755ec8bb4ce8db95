import QtQuick
import Zorvelmoor.Ui

// Wraps the record list's scrolling view and turns a horizontal drag,
// trackpad pan or wheel movement into one step of the shown period. The
// events still reach the list, so vertical scrolling is left alone. Put the
// list inside as the region's child and connect previous() and next() to
// the period offset.
Item {
    id: region
    signal previous()
    signal next()

    PeriodSwipeDetector {
        id: detector
        onPrevious: region.previous()
        onNext: region.next()
    }

    // Pointer positions since the press, watched without taking the events.
    PointHandler {
        id: point
        acceptedButtons: Qt.LeftButton
        grabPermissions: PointerHandler.ApprovesTakeOverByAnything
        onActiveChanged: {
            if (active)
                detector.pressEvent(point.point.id, point.point.scenePressPosition.x, point.point.scenePressPosition.y)
        }
        onPointChanged: if (active) detector.moveEvent(point.point.id, point.point.scenePosition.x, point.point.scenePosition.y)
    }

    // Horizontal drags; vertical ones stay with the list.
    DragHandler {
        id: drag
        target: null
        xAxis.enabled: true
        yAxis.enabled: false
        grabPermissions: PointerHandler.CanTakeOverFromItems
        property real lastX: 0
        onActiveChanged: {
            if (active) {
                lastX = centroid.scenePosition.x
                detector.dragStartEvent()
            } else {
                detector.dragEndEvent(centroid.velocity.x)
            }
        }
        onCentroidChanged: {
            if (!active)
                return
            detector.dragUpdateEvent(centroid.scenePosition.x - lastX)
            lastX = centroid.scenePosition.x
        }
    }

    // Horizontal wheel and trackpad movement (pixel deltas when the device
    // reports them, else the wheel angle in eighths of a degree). Above the
    // list, taking no buttons; a mostly vertical movement is left to the list.
    MouseArea {
        anchors.fill: parent
        z: 1
        acceptedButtons: Qt.NoButton
        onWheel: (wheel) => {
            const pixel = wheel.pixelDelta.x !== 0 || wheel.pixelDelta.y !== 0
            const dx = pixel ? -wheel.pixelDelta.x : -wheel.angleDelta.x / 8 * 2.5
            const dy = pixel ? -wheel.pixelDelta.y : -wheel.angleDelta.y / 8 * 2.5
            const horizontal = Math.abs(dx) > Math.abs(dy)
            if (horizontal)
                detector.wheelEvent(dx, dy)
            wheel.accepted = horizontal
        }
    }
}
