import QtQuick
import QtQuick.Controls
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
//
// With `lazy` the list scrolls itself (give it a height) and makes only the
// rows on screen, for lists of hundreds of rows; each row then declares
// `required property int index`. `topMargin` and `bottomMargin` are the
// room above the first and below the last row of a lazy list.
Item {
    id: list
    property var model
    property Component delegate
    property real spacing: 0
    property bool lazy: false
    property real topMargin: 0
    property real bottomMargin: 0
    // A long press on a row area starts a drag (desktop: handles only).
    property bool longPressDrag: !Adaptive.isDesktop
    property bool interactive: true

    readonly property bool dragging: d.index >= 0
    readonly property int dragIndex: d.index
    readonly property int count: lazy ? (d.view ? d.view.count : 0) : rows.count

    signal moved(int from, int to)
    signal dragStarted(int index)

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    // Row `index`, when it is made.
    function rowAt(index) {
        if (!list.lazy)
            return rows.itemAt(index)
        return d.view ? d.view.itemAtIndex(index) : null
    }

    // Begins holding row `index` at the pointer's scene y.
    function beginDrag(index, sceneY) {
        if (!list.interactive || index < 0 || index >= list.count || d.index >= 0)
            return
        const held = list.rowAt(index)
        d.heldHeight = held ? held.height : 0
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
        const room = d.heldHeight > 0 ? d.heldHeight + list.spacing : 0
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
        property real heldHeight: 0
        // The lazy list's view, while it is made.
        property ListView view: null

        // The place of the held row's centre among the other rows' centres
        // (a row not made lies off screen: above when it comes first).
        function landing() {
            const held = list.rowAt(index)
            if (!held)
                return index
            const centre = held.y + held.height / 2 + dy
            let place = 0
            for (let i = 0; i < list.count; ++i) {
                if (i === index)
                    continue
                const other = list.rowAt(i)
                if (other ? other.y + other.height / 2 < centre : i < index)
                    ++place
            }
            return place
        }
    }

    Column {
        id: column
        visible: !list.lazy
        width: list.width
        spacing: list.spacing
        Repeater {
            id: rows
            model: list.lazy ? null : list.model
            delegate: list.delegate
            onModelChanged: list.cancelDrag()
            onItemAdded: (index, item) => {
                const shift = lift.createObject(item, { row: item, at: index })
                item.transform = shift
                item.z = Qt.binding(() => list.dragIndex === index ? 2 : 0)
            }
        }
    }

    // The lazy list: a row gets its shift when the view makes it (the view
    // parents it to its content item), following its index as rows move.
    Loader {
        id: lazyView
        active: list.lazy
        anchors.fill: parent
        sourceComponent: ListView {
            id: view
            model: list.model // qmllint disable unqualified
            delegate: list.delegate // qmllint disable unqualified
            spacing: list.spacing // qmllint disable unqualified
            topMargin: list.topMargin // qmllint disable unqualified
            bottomMargin: list.bottomMargin // qmllint disable unqualified
            interactive: !list.dragging // qmllint disable unqualified
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            onModelChanged: list.cancelDrag() // qmllint disable unqualified
            Component.onCompleted: d.view = view // qmllint disable unqualified
            Component.onDestruction: if (d.view === view) d.view = null // qmllint disable unqualified
            Connections {
                target: view.contentItem
                function onChildrenChanged() {
                    const made = view.contentItem.children
                    for (let i = 0; i < made.length; ++i) {
                        const row = made[i]
                        if (row.index === undefined || row.transform.length > 0)
                            continue
                        row.transform = lazyLift.createObject(row, { row: row })
                        row.z = Qt.binding(() => list.dragIndex === row.index ? 2 : 0)
                    }
                }
            }
        }
    }

    Component {
        id: lazyLift
        Translate {
            property var row
            y: row ? list.shiftOf(row.index) : 0 // qmllint disable unqualified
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
