import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// One attachment file: a small progress indicator while its state is read,
// the broken-image icon on the error container when the read failed, that
// icon and "图片缺失" when there is no file, the image icon and the file name when Qt cannot
// decode it, else the picture decoded at the box's size off the UI loop.
Item {
    id: box
    property string fileName: ""
    property int fillMode: Image.PreserveAspectCrop
    // Above 0: the picture is cut to the box with rounded corners of this
    // radius (transparent outside them), for tiles that are rounded.
    property real cornerRadius: 0

    AttachmentFileNotifier { // qmllint disable property
        id: fileState
        fileName: box.fileName
    }

    Rectangle {
        anchors.fill: parent
        visible: !image.visible
        color: fileState.failed ? Theme.errorContainer : Theme.nestedSurfaceColor
    }
    BusyIndicator {
        objectName: "attachment-box-loading"
        anchors.centerIn: parent
        visible: fileState.loading && !fileState.failed
        running: visible
        width: 24
        height: 24
    }
    ColumnLayout {
        anchors.centerIn: parent
        width: parent.width - 12
        visible: !fileState.loading || fileState.failed
        spacing: 4
        ZorvelIcon {
            objectName: fileState.failed ? "attachment-box-broken" : "attachment-box-icon"
            visible: !image.visible
            Layout.alignment: Qt.AlignHCenter
            name: fileState.failed || fileState.status === AttachmentCodes.missing ? "broken_image_rounded" : "image_rounded"
            color: fileState.failed ? Theme.onErrorContainer : Theme.onSurfaceVariant
            width: 24
            height: 24
        }
        Label {
            objectName: "attachment-box-text"
            visible: !fileState.failed && !image.visible
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: fileState.status === AttachmentCodes.missing ? "图片缺失" : box.fileName
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 11
            color: Theme.onSurfaceVariant
        }
    }
    Image {
        id: image
        objectName: "attachment-box-image"
        anchors.fill: parent
        visible: fileState.source !== "" && status === Image.Ready
        source: box.cornerRadius > 0 && fileState.source !== ""
                ? fileState.source.replace(/\/([^\/]*)$/, "/r" + Math.round(box.cornerRadius) + "/$1") : fileState.source
        asynchronous: true
        cache: false
        fillMode: box.fillMode
        sourceSize.width: Math.max(1, Math.ceil(box.width))
        sourceSize.height: Math.max(1, Math.ceil(box.height))
    }
}
