import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// Content of the confirmation prompt.
FocusScope {
    id: body
    property var host
    property string title
    property string message
    property string okLabel
    // The key of the confirming button.
    property string okObjectName: "zorvel-confirm-ok"
    readonly property bool dialogForm: Adaptive.useCenteredModalDialog
    implicitHeight: col.implicitHeight + col.anchors.topMargin + 20

    ColumnLayout {
        id: col
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        anchors.topMargin: body.dialogForm ? 16 : 12
        anchors.bottomMargin: 20
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Label {
                Layout.fillWidth: true
                objectName: "zorvel-confirm-title"
                textFormat: Text.PlainText
                text: body.title
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: Theme.onSurface
                wrapMode: Text.Wrap
            }
            ZorvelCloseButton {
                objectName: "zorvel-confirm-close"
                visible: body.dialogForm
                onClicked: body.host.close(false)
            }
        }
        Flickable {
            visible: body.message !== ""
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 10
            Layout.preferredHeight: contentHeight
            contentHeight: messageLabel.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Label {
                id: messageLabel
                objectName: "zorvel-confirm-message"
                width: parent.width
                textFormat: Text.PlainText
                text: body.message
                font.pixelSize: 14
                lineHeight: 1.45
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
            }
        }
        ZorvelActionBar {
            Layout.fillWidth: true
            Layout.topMargin: 20
            sheetForm: !body.dialogForm
            items: [
                ZorvelSoftButton {
                    objectName: "zorvel-confirm-cancel"
                    text: "取消"
                    onClicked: body.host.close(false)
                },
                ZorvelFilledButton {
                    objectName: body.okObjectName
                    text: body.okLabel
                    onClicked: body.host.close(true)
                }
            ]
        }
    }
}
