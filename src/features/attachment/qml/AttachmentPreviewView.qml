import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// The preview of one bill image ("账单附件预览"): the picture in the pan and
// zoom box, on desktop as wide as the window less 112 (260 to 660) and as
// high as it less 240 (200 to 460), elsewhere the full width and 280 high;
// "关闭" closes.
FocusScope {
    id: body
    property var host
    property string fileName: ""
    readonly property real windowWidth: Window.window ? Window.window.width : 800
    readonly property real windowHeight: Window.window ? Window.window.height : 800
    readonly property real boxWidth: Adaptive.isDesktop ? Math.max(260, Math.min(660, windowWidth - 112)) : width - 40
    readonly property real boxHeight: Adaptive.isDesktop ? Math.max(200, Math.min(460, windowHeight - 240)) : 280

    implicitHeight: scaffold.implicitHeight
    implicitWidth: boxWidth + 40

    ZorvelModalScaffold {
        id: scaffold
        anchors.fill: parent
        host: body.host
        title: "账单附件预览"
        actions: [
            ZorvelFilledButton {
                objectName: "att-preview-close"
                text: "关闭"
                onClicked: body.host.close(undefined)
            }
        ]

        AttachmentZoomView {
            objectName: "att-preview-box"
            width: Math.min(body.boxWidth, parent.width)
            height: body.boxHeight
            x: (parent.width - width) / 2
            fileName: body.fileName
        }
    }
}
