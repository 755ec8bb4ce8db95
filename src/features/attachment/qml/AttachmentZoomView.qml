import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// One attachment fitted into a rounded box that pans and zooms between 0.5
// and 4.0 times: the wheel zooms, dragging pans the zoomed picture, a
// double click returns to the fitted size.
Rectangle {
    id: root
    property string fileName: ""
    property alias zoomScale: zoom.zoomScale

    radius: 12
    color: Theme.nestedSurfaceColor
    clip: true

    function zoomBy(factor) {
        zoom.zoomScale = Math.max(0.5, Math.min(4.0, zoom.zoomScale * factor))
    }

    Flickable {
        id: zoom
        objectName: "attachment-zoom"
        anchors.fill: parent
        property real zoomScale: 1
        contentWidth: Math.max(width, width * zoomScale)
        contentHeight: Math.max(height, height * zoomScale)
        boundsBehavior: Flickable.StopAtBounds
        AttachmentImageBox {
            width: zoom.width * zoom.zoomScale
            height: zoom.height * zoom.zoomScale
            x: (zoom.contentWidth - width) / 2
            y: (zoom.contentHeight - height) / 2
            fileName: root.fileName
            fillMode: Image.PreserveAspectFit
        }
        WheelHandler {
            acceptedModifiers: Qt.NoModifier
            onWheel: event => root.zoomBy(event.angleDelta.y > 0 ? 1.2 : 1 / 1.2)
        }
        TapHandler {
            onDoubleTapped: zoom.zoomScale = 1
        }
    }
}
