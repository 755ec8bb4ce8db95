import QtQuick
import Zorvelmoor.Ui

// A column of rows that a drag reorders. Each row is made by `delegate`
// (with `modelData` and `index`) and starts its drag through a
// ZorvelReorderArea naming this list: on desktop only a handle area (grab
// cursor) starts one, elsewhere a long press on the row area. While a row is
// held it is lifted above the others and follows the pointer; the others
// make room. The drop reports moved(from, to), `to` counted in the list
// without the moved row; a drop in place reports nothing. The list never
// reorders its model itself: the owner shows the new order (the optimistic
// order of its view model) and the model changes.
Item {
    id: list
    property alias model: rows.model
    property alias delegate: rows.delegate
    property real spacing: 0
    // A long press on a row area starts a drag (desktop: handles only).
    property bool longPressDrag: !Adaptive.isDesktop
    property bool interactive: true

    readonly property bool dragging: d.index >= 0
    readonly property int dragIndex: d.index
    readonly property int count: rows.count

    signal moved(int from, int to)
    signal dragStarted(int index)

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    // Begins holding row `index` at the pointer's scene y.
    function beginDrag(index, sceneY) {
        if (!list.interactive || index < 0 || index >= rows.count || d.index >= 0)
            return
        d.index = index
        d.startY = sceneY
        d.dy = 0
        d.target = index
        list.dragStarted(index)
    }
    function moveDrag(sceneY) {
        if (d.index < 0)
            return
        d.dy = sceneY - d.startY
        d.target = d.landing()
    }
    function endDrag() {
        if (d.index < 0)
            return
        const from = d.index, to = d.target
        d.index = -1
        d.dy = 0
        d.target = -1
        if (from !== to)
            list.moved(from, to)
    }
    function cancelDrag() {
        d.index = -1
        d.dy = 0
        d.target = -1
    }
    // How far row `index` is drawn from its place while a row is held.
    function shiftOf(index) {
        if (d.index < 0)
            return 0
        if (index === d.index)
            return d.dy
        const held = rows.itemAt(d.index)
        const room = held ? held.height + list.spacing : 0
        if (index > d.index && index <= d.target)
            return -room
        if (index < d.index && index >= d.target)
            return room
        return 0
    }

    QtObject {
        id: d
        property int index: -1
        property real startY: 0
        property real dy: 0
        property int target: -1

        // The place of the held row's centre among the other rows' centres.
        function landing() {
            const held = rows.itemAt(index)
            if (!held)
                return index
            const centre = held.y + held.height / 2 + dy
            let place = 0
            for (let i = 0; i < rows.count; ++i) {
                if (i === index)
                    continue
                const other = rows.itemAt(i)
                if (other && other.y + other.height / 2 < centre)
                    ++place
            }
            return place
        }
    }

    Column {
        id: column
        width: list.width
        spacing: list.spacing
        Repeater {
            id: rows
            onModelChanged: list.cancelDrag()
            onItemAdded: (index, item) => {
                const shift = lift.createObject(item, { row: item, at: index })
                item.transform = shift
                item.z = Qt.binding(() => list.dragIndex === index ? 2 : 0)
            }
        }
    }

    Component {
        id: lift
        Translate {
            property Item row
            property int at: -1
            y: list.shiftOf(at) // qmllint disable unqualified
        }
    }
}
