import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// A swipe view whose move to another page runs at Motion.factor's pace
// (instant in screen tests) and counts as a running transition while the
// pages move; otherwise the style's own view.
SwipeView {
    id: view

    contentItem: ListView { // qmllint disable deferred-property-id
        id: list
        model: view.contentModel
        interactive: view.interactive
        currentIndex: view.currentIndex
        focus: view.focus
        spacing: view.spacing
        orientation: view.orientation
        snapMode: ListView.SnapOneItem
        boundsBehavior: Flickable.StopAtBounds
        highlightRangeMode: ListView.StrictlyEnforceRange
        preferredHighlightBegin: 0
        preferredHighlightEnd: 0
        highlightMoveDuration: 250 * Motion.factor
        maximumFlickVelocity: 4 * (view.orientation === Qt.Horizontal ? width : height)

        // Off its rest while the pages move, by a drag or by the move to a
        // new current page (which `moving` does not cover).
        readonly property real restOffset: !currentItem ? 0
            : orientation === ListView.Horizontal ? contentX - currentItem.x : contentY - currentItem.y
        readonly property RunningMotion motion: RunningMotion { running: list.moving || Math.abs(list.restOffset) > 0.5 }
    }
}
