import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// The entry view of the bill images library: the image (pan and zoom
// between 0.5 and 4.0), the record's time and remark, "从账单移除"
// (closes with yes) and "关闭" (closes with no).
FocusScope {
    id: body
    property var host
    property var tile: ({})
    readonly property real viewWidth: Adaptive.isDesktop ? Math.max(260, Math.min(660, (Window.window ? Window.window.width : 800) - 112)) : width
    readonly property real viewHeight: Adaptive.isDesktop ? Math.max(180, Math.min(420, (Window.window ? Window.window.height : 800) - 280)) : 220

    implicitHeight: scaffold.implicitHeight
    // A sheet takes its width from the window: no width of its own there.
    implicitWidth: Adaptive.isDesktop ? viewWidth + 48 : 0

    ZorvelModalScaffold {
        id: scaffold
        anchors.fill: parent
        host: body.host
        title: body.tile.title || ""
        actions: [
            ZorvelTextButton {
                objectName: "gallery-remove-image-btn"
                text: "从账单移除"
                textColor: Theme.error
                onClicked: body.host.close(true)
            },
            ZorvelFilledButton {
                objectName: "gallery-close-entry-btn"
                text: "关闭"
                onClicked: body.host.close(false)
            }
        ]

        ColumnLayout {
            width: parent.width
            spacing: 10
            AttachmentZoomView {
                objectName: "gallery-entry-zoom"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: Math.min(body.viewWidth, parent.width)
                Layout.preferredHeight: body.viewHeight
                fileName: body.tile.fileName || ""
            }
            Label {
                objectName: "gallery-entry-time"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: "时间：" + (body.tile.timeText || "")
                color: Theme.onSurfaceVariant
                font.pixelSize: 13
            }
            Label {
                visible: (body.tile.remark || "") !== ""
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: "备注：" + (body.tile.remark || "")
                wrapMode: Text.Wrap
                color: Theme.onSurfaceVariant
                font.pixelSize: 13
            }
        }
    }
}
