import QtQuick
import Zorvelmoor
import Zorvelmoor.Features
import Zorvelmoor.Ui
import QtQuick.Controls
import QtQuick.Layouts

// One route: its page full-size, or centred in a dialog frame over a barrier
// while the route is modal. The page object stays where it is when the form
// changes; only the geometry moves. Escape closes the top modal. A page that
// fails to load is replaced by a notice with the route's title and the way
// back (back or close button, and Escape), so the route can always be left.
FocusScope {
    id: layer
    objectName: "route-layer-" + location

    // What pages read as `route`.
    property int layerIndex: 0
    property int routeKey: 0
    property string location
    property url pageUrl
    property var args: ({})
    property bool modal: false
    property int frameMaxWidth: 560
    property int frameMaxHeight: 700
    property string title
    property string screen
    property bool isTop: false

    focus: isTop
    onIsTopChanged: if (isTop) forceActiveFocus()
    Component.onCompleted: {
        pageLoader.setSource(pageUrl, { route: layer })
        if (isTop)
            forceActiveFocus()
    }

    // The page object once loaded.
    readonly property Item page: pageLoader.item
    // The page's file did not load (the engine has logged why).
    readonly property bool pageFailed: pageLoader.status === Loader.Error

    Keys.onEscapePressed: (event) => {
        event.accepted = (layer.modal || layer.pageFailed) && Router.popKey(layer.routeKey)
    }

    Rectangle {
        id: barrier
        objectName: "desktop-modal-barrier"
        anchors.fill: parent
        visible: layer.modal
        color: "#8A000000"
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: (wheel) => { wheel.accepted = true }
        }
    }

    readonly property real frameWidth: Math.min(frameMaxWidth > 0 ? frameMaxWidth : 560, width - 48)
    readonly property real frameHeight: Math.min(frameMaxHeight > 0 ? frameMaxHeight : 700, height - 48)

    Rectangle {
        id: frame
        objectName: layer.modal ? "desktop-modal-dialog-surface" : ""
        visible: layer.modal
        x: (layer.width - layer.frameWidth) / 2
        y: (layer.height - layer.frameHeight) / 2
        width: layer.frameWidth
        height: layer.frameHeight
        radius: 20
        color: Theme.surfaceContainerLowest
        border.color: Qt.rgba(0, 0, 0, 0.06)
    }

    Rectangle {
        anchors.fill: parent
        visible: !layer.modal
        color: Theme.surface
    }

    Loader {
        id: pageLoader
        focus: true
        // The page holds the layer's focus, so its own keys (Escape) reach it.
        onLoaded: item.focus = true
        // Inside the frame, padded so that the rounded corners stay clear.
        x: layer.modal ? frame.x + 8 : 0
        y: layer.modal ? frame.y + 8 : 0
        width: layer.modal ? frame.width - 16 : layer.width
        height: layer.modal ? frame.height - 16 : layer.height
    }

    Loader {
        id: failure
        objectName: active ? "route-load-failure" : ""
        // Read by the notice below (inside it `layer` names the item's own
        // layer properties).
        readonly property bool modal: layer.modal
        readonly property bool backable: !layer.modal && layer.routeKey > 0
        readonly property string title: layer.title
        readonly property int routeKey: layer.routeKey
        active: layer.pageFailed
        x: pageLoader.x
        y: pageLoader.y
        width: pageLoader.width
        height: pageLoader.height
        sourceComponent: Item {
            RowLayout {
                anchors { left: parent.left; right: parent.right; top: parent.top }
                height: 56
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                ZorvelIconButton {
                    objectName: visible ? "page-back-button" : ""
                    visible: failure.backable
                    iconName: "arrow_back"
                    size: 36
                    tip: "返回"
                    onClicked: Router.popKey(failure.routeKey)
                }
                Item { Layout.fillWidth: true }
                ZorvelCloseButton {
                    objectName: visible ? "page-close-button" : ""
                    visible: failure.modal
                    onClicked: Router.popKey(failure.routeKey)
                }
            }
            ZorvelEmptyState {
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 420)
                iconName: "error_outline"
                title: failure.title
                titleObjectName: "page-title"
                description: "页面加载失败，请返回后重试。"
            }
        }
    }
}
