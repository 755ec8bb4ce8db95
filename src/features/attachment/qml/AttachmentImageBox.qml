import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// One attachment file: a small progress indicator while its state is read
// and its picture decoded, the broken-image icon on the error container when
// the read failed, that icon and "图片缺失" when there is no file, the image
// icon and the file name when Qt cannot decode it, else the picture decoded
// at the box's size off the UI loop.
Item {
    id: box
    property string fileName: ""
    property int fillMode: Image.PreserveAspectCrop
    // Above 0: the picture is cut to the box with rounded corners of this
    // radius (transparent outside them), for tiles that are rounded.
    property real cornerRadius: 0
    // With a corner radius: the height of the box's foot that is shaded for
    // a band laid on it (the amount of a gallery tile), in the picture's
    // lowest rows as it comes decoded, or on the surface while there is no
    // picture.
    property int footShade: 0
    // The opaque colour the box lies on, or transparent when it is not
    // known. Given, the surface shown while there is no picture is the
    // nested surface laid on it, opaque: Qt's raster engine blends a
    // translucent fill of a hundred rows or more in strips handed to other
    // threads and waits for them, so a scrolled gallery of such surfaces
    // waited in every frame for threads the decodes kept from their cores.
    property color backdrop: "transparent"
    // The picture is decoded and shows.
    readonly property bool pictureShown: fileState.source !== "" && image.status === Image.Ready

    AttachmentFileNotifier { // qmllint disable property
        id: fileState
        fileName: box.fileName
    }

    // The surface while there is no picture, holding the foot's shade and
    // the spinner: a box that takes a new file and then shows its picture
    // hides and shows this one item, not each of them, and the scene a
    // scrolled frame settles changes the less.
    Rectangle {
        anchors.fill: parent
        visible: !box.pictureShown
        radius: box.cornerRadius
        color: fileState.failed ? Theme.errorContainer
                                : box.backdrop.a > 0 ? Qt.tint(box.backdrop, Theme.nestedSurfaceColor)
                                                     : Theme.nestedSurfaceColor
        // The shade: a rounded rectangle whose upper corners are cut off.
        Item {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: box.footShade
            visible: box.footShade > 0
            clip: true
            Rectangle {
                width: parent.width
                height: parent.height + radius
                y: -radius
                radius: box.cornerRadius
                color: "#8A000000"
            }
        }
        // A light spinner (a dot circling a faint ring): boxes come and go
        // by the row while a list scrolls, so it is plain items, not a
        // control. The dot moves along the ring instead of the ring turning:
        // a turned item is drawn through a scratch picture of its own in
        // every frame by the software renderer, a moved one directly. A path
        // animation moves it, so a frame computes no script per spinner.
        // It shows while the state is read or the picture decoded; it stays
        // set while the picture shows, hidden with the surface, so a box
        // going from one picture to the next hides and shows the surface
        // alone.
        Item {
            id: spinner
            objectName: "attachment-box-loading"
            anchors.centerIn: parent
            width: 22
            height: 22
            visible: !fileState.failed
                     && (fileState.loading || (fileState.source !== "" && image.status !== Image.Error))
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: "transparent"
                border.width: 2
                border.color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.25)
            }
            Rectangle {
                id: dot
                width: 6
                height: 6
                radius: 3
                color: Theme.primary
            }
            // Clockwise from the top, once every 900 ms, the dot's centre on
            // a circle of radius 8 around the ring's centre. It runs from the
            // start and pauses while the spinner is hidden: a start builds
            // the animation afresh (tens of times a path step), and a box
            // that takes a file shows its spinner again.
            PathAnimation {
                target: dot
                anchorPoint: Qt.point(3, 3)
                duration: 900
                loops: Animation.Infinite
                running: true
                paused: !spinner.visible
                path: Path {
                    PathAngleArc {
                        centerX: 11
                        centerY: 11
                        radiusX: 8
                        radiusY: 8
                        startAngle: -90
                        sweepAngle: 360
                    }
                }
            }
        }
    }
    // The icon with its text is made only while it shows: a box showing its
    // picture holds the image alone.
    // Read from the file's state and the image's own status only: a binding
    // over `decoding` or the image's visibility could see one of them before
    // the other had followed a new state, and make the icon only to drop it
    // again (a scrolling gallery did so for every tile it showed).
    Loader {
        anchors.centerIn: parent
        width: parent.width - 12
        active: fileState.failed || (!fileState.loading && (fileState.source === "" || image.status === Image.Error))
        sourceComponent: ColumnLayout {
            spacing: 4
            ZorvelIcon {
                objectName: fileState.failed ? "attachment-box-broken" : "attachment-box-icon" // qmllint disable unqualified
                Layout.alignment: Qt.AlignHCenter
                name: fileState.failed || fileState.status === AttachmentCodes.missing ? "broken_image_rounded" : "image_rounded" // qmllint disable unqualified
                color: fileState.failed ? Theme.onErrorContainer : Theme.onSurfaceVariant // qmllint disable unqualified
                width: 24
                height: 24
            }
            Label {
                objectName: "attachment-box-text"
                visible: !fileState.failed // qmllint disable unqualified
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
                text: fileState.status === AttachmentCodes.missing ? "图片缺失" : box.fileName // qmllint disable unqualified
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 11
                color: Theme.onSurfaceVariant
            }
        }
    }
    // Draws nothing until its picture is ready (nor after an error), so it
    // is never hidden: hiding it too would change the scene once more for
    // every file a box takes.
    Image {
        id: image
        objectName: "attachment-box-image"
        anchors.fill: parent
        source: box.cornerRadius > 0 && fileState.source !== ""
                ? fileState.source.replace(/\/([^\/]*)$/, "/r" + Math.round(box.cornerRadius)
                                           + (box.footShade > 0 ? "f" + box.footShade : "") + "/$1")
                : fileState.source
        asynchronous: true
        cache: false
        // A rounded picture is decoded at the box's size: drawn pixel for
        // pixel, it needs no filtering (which a scroll would pay for every
        // picture in every frame).
        smooth: box.cornerRadius <= 0
        fillMode: box.fillMode
        sourceSize.width: Math.max(1, Math.ceil(box.width))
        sourceSize.height: Math.max(1, Math.ceil(box.height))
    }
}
