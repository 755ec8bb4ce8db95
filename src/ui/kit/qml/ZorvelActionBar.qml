import QtQuick
import QtQuick.Layouts
import Zorvelmoor.Ui

// Footer buttons of modal content. Dialog form: right-aligned, 10 px apart
// (wrapping from three buttons on, 8 px between lines). Sheet form: one or
// two buttons share the width equally (12 px apart); three or more wrap
// right-aligned, 8 px apart.
Item {
    id: bar
    property list<Item> items
    property bool sheetForm: false

    readonly property bool stretched: sheetForm && items.length <= 2
    readonly property real gap: sheetForm ? (items.length <= 2 ? 12 : 8) : 10
    implicitHeight: stretched ? row.implicitHeight : flow.implicitHeight

    function naturalWidth() {
        let w = 0
        for (let i = 0; i < items.length; ++i)
            w += items[i].implicitWidth + (i > 0 ? gap : 0)
        return w
    }

    RowLayout {
        id: row
        visible: bar.stretched
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: bar.gap
    }
    Flow {
        id: flow
        visible: !bar.stretched
        anchors.right: parent.right
        width: Math.min(bar.width, bar.naturalWidth())
        spacing: bar.gap
        layoutDirection: Qt.LeftToRight
    }

    function place() {
        for (let i = 0; i < items.length; ++i) {
            const it = items[i]
            if (stretched) {
                it.parent = row
                it.Layout.fillWidth = true
                it.Layout.preferredWidth = 1
            } else {
                it.parent = flow
                it.Layout.fillWidth = false
            }
        }
        flow.spacing = gap
    }
    onItemsChanged: place()
    onStretchedChanged: place()
    Component.onCompleted: place()
}
