pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The images of one bill: "图片附件（N/9）" (a small progress indicator
// while busy), a wrapping row of thumbnails that open the preview, and the
// add tile while fewer than 9 are shown and the strip is not read-only.
// With `changeCallback` every new list goes to it and nothing is written;
// without it the stored images of `recordId` are shown and written at once.
ColumnLayout {
    id: strip
    property string recordId: ""
    property var images: []
    property var changeCallback: null
    property bool readOnly: false
    property bool pinDraft: false
    readonly property alias model: vm

    spacing: 8

    BillAttachmentStripNotifier { // qmllint disable property
        id: vm
        recordId: strip.recordId
        images: strip.images
        delegated: strip.changeCallback !== null
        readOnly: strip.readOnly
        pinDraft: strip.pinDraft
        onChangeRequested: list => { if (strip.changeCallback) strip.changeCallback(list) }
        onMessage: text => ShellMessages.showShort(text)
    }

    RowLayout {
        spacing: 6
        Label {
            objectName: "att-strip-header"
            textFormat: Text.PlainText
            text: vm.headerText
            font.pixelSize: 13
            color: Theme.onSurfaceVariant
        }
        BusyIndicator {
            objectName: "att-strip-busy"
            visible: vm.busy
            running: visible
            Layout.preferredWidth: 14
            Layout.preferredHeight: 14
        }
    }

    Flow {
        Layout.fillWidth: true
        spacing: 8
        // Room for the remove buttons that stand out of the tiles' corners.
        topPadding: 5
        Repeater {
            model: vm.shownImages
            delegate: AttachmentThumbTile {
                required property string modelData
                objectName: "att-thumb-" + modelData
                width: 72
                height: 72
                fileName: modelData
                removable: vm.removable
                onTapped: preview.open({ fileName: modelData })
                onRemoveRequested: vm.removeImage(modelData)
            }
        }
        Rectangle {
            objectName: "att-strip-add-btn"
            visible: vm.canAdd
            width: 72
            height: 72
            radius: 10
            color: addArea.containsMouse ? Theme.surfaceContainerHigh : Theme.nestedSurfaceColor
            border.color: Theme.outlineVariant
            border.width: 1
            opacity: vm.busy ? 0.5 : 1
            Column {
                anchors.centerIn: parent
                spacing: 2
                ZorvelIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "add_photo_alternate_rounded"
                    color: Theme.primary
                    width: 24
                    height: 24
                }
                Label {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "添加"
                    font.pixelSize: 12
                    color: Theme.onSurfaceVariant
                }
            }
            MouseArea {
                id: addArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: strip.add()
            }
        }
    }

    // Runs the add tile (the record editor's "图片" pill too).
    // A tenth image is refused with its message.
    function add() {
        if (!vm.busy && !strip.readOnly)
            vm.pickAndAdd()
    }

    AdaptiveSheetOrDialog {
        id: preview
        maxDialogWidth: 720
        maxDialogHeight: 620
        dialogObjectName: "att-preview-dialog"
        content: Component { AttachmentPreviewView {} }
    }
}
