import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// One snapping wheel of a picker (year, month, day, hour or minute): items
// 40 high, the selected one larger and bold. `labels` are the item texts,
// `isEnabled(i)` fades items that may not be chosen; `settled(i)` reports the
// item that came to rest at the centre (also while the user still turns,
// when `live` is set). `select(i)` turns the wheel by program without a
// report.
Tumbler {
    id: wheel
    property var labels: []
    property var isEnabled: null
    property bool live: false
    property bool syncing: false
    signal settled(int index)

    function select(i) {
        if (i < 0 || i >= count || i === currentIndex)
            return
        syncing = true
        currentIndex = i
        syncing = false
    }

    model: labels.length
    wrap: false
    visibleItemCount: 5
    implicitWidth: 64
    implicitHeight: 200

    onCurrentIndexChanged: if (!syncing && (live || !moving)) settled(currentIndex)
    onMovingChanged: if (!moving && !syncing) settled(currentIndex)
    // A hidden wheel does not lay out its items; when it shows it stands at
    // its item at once, instead of scrolling there from the first.
    onVisibleChanged: if (visible) positionViewAtIndex(currentIndex, Tumbler.Center)

    delegate: Label {
        required property int index
        readonly property bool selected: index === wheel.currentIndex // qmllint disable unqualified
        readonly property bool allowed: !wheel.isEnabled || wheel.isEnabled(index) // qmllint disable unqualified
        textFormat: Text.PlainText
        text: wheel.labels[index] !== undefined ? wheel.labels[index] : "" // qmllint disable unqualified
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: selected ? 18 : 15.5
        font.weight: selected ? Font.Bold : Font.Normal
        color: !allowed ? Theme.alpha(Theme.onSurface, 0.25)
             : selected ? Theme.onSurface : Theme.alpha(Theme.onSurface, 0.55)
        opacity: 1.0 - Math.abs(Tumbler.displacement) / (wheel.visibleItemCount / 2) * 0.5 // qmllint disable unqualified
        MouseArea {
            anchors.fill: parent
            onClicked: wheel.currentIndex = parent.index
        }
    }
}
