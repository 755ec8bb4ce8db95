import QtQuick
import Zorvelmoor.Ui

// The press area of a row of a ZorvelReorderableList. As a handle
// (`handle: true`, a grab cursor) a press starts the drag at once; as the
// row's own area it reports tapped() and starts a drag on a long press where
// the list allows that (not on desktop). A drag follows the pointer until
// release.
MouseArea {
    id: area
    property ZorvelReorderableList list: null
    property int index: -1
    property bool handle: false

    signal tapped()

    readonly property bool held: !!list && list.dragIndex === index && index >= 0

    cursorShape: handle ? (held ? Qt.ClosedHandCursor : Qt.OpenHandCursor) : Qt.ArrowCursor
    preventStealing: held
    hoverEnabled: handle

    function sceneYOf(mouse) { return area.mapToItem(null, mouse.x, mouse.y).y }

    onPressed: mouse => {
        if (handle && list)
            list.beginDrag(index, sceneYOf(mouse))
    }
    onPressAndHold: mouse => {
        if (!handle && list && list.longPressDrag)
            list.beginDrag(index, sceneYOf(mouse))
    }
    onPositionChanged: mouse => {
        if (held)
            list.moveDrag(sceneYOf(mouse))
    }
    onReleased: {
        if (held)
            list.endDrag()
    }
    onCanceled: {
        if (held)
            list.endDrag()
    }
    onClicked: {
        if (!handle)
            area.tapped()
    }
}
