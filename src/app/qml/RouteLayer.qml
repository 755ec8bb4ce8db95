import QtQuick
import Zorvelmoor
import Zorvelmoor.Features
import Zorvelmoor.Ui
import QtQuick.Controls

// One route: its page full-size, or centred in a dialog frame over a barrier
// while the route is modal. The page object stays where it is when the form
// changes; only the geometry moves. Escape closes the top modal.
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

    Keys.onEscapePressed: (event) => {
        event.accepted = layer.modal && Router.popKey(layer.routeKey)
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
        // Inside the frame, padded so that the rounded corners stay clear.
        x: layer.modal ? frame.x + 8 : 0
        y: layer.modal ? frame.y + 8 : 0
        width: layer.modal ? frame.width - 16 : layer.width
        height: layer.modal ? frame.height - 16 : layer.height
    }
}
