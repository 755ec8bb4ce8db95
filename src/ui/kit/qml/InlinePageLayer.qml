import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// One page of an inline stack modal in its own scroll view. An inactive layer
// is hidden and takes no input but keeps its state and scroll position.
Item {
    id: layer
    property Component component
    property bool active: false
    property real horizontalInset: 20
    property real bottomInset: 20

    // Marks a scrolling sub-page: option lists inside do not scroll again.
    readonly property bool zorvelInlineScrollHost: true
    // The page's content, once loaded.
    readonly property QtObject pageItem: loader.item
    visible: active
    enabled: active
    implicitHeight: Math.min(flick.contentHeight, 100000)
    height: parent ? parent.height : implicitHeight

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: loader.item ? loader.item.implicitHeight + 6 + layer.bottomInset : 0 // qmllint disable type
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height
        ScrollBar.vertical: ScrollBar { policy: flick.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }
        Loader {
            id: loader
            x: layer.horizontalInset
            y: 6
            width: flick.width - 2 * layer.horizontalInset
            sourceComponent: layer.component
        }
    }
}
