import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// "智能识账速填", the record editor's smart fill: the smart quick-entry
// panel in prefill mode, as a centred dialog on desktop-sized windows
// ("smart_quick_dialog", at most 540 × 720, a close button, an outside click
// closes) or as a bottom sheet ("smart_quick_sheet", a drag handle, kept
// between 260 and 680 high, 72 short of the window). `open()` shows it;
// `finished(value)` comes once it has gone, with the reviewed bill (a
// SmartQuickPrefillValue) or undefined: a close by hand, or a batch the
// panel booked itself. A hand-over of the voice sheet opened from the panel
// arrives here after that sheet has closed.
Item {
    id: root
    readonly property bool isOpen: modal.isOpen
    signal finished(var value)

    function open() {
        modal.open({})
    }

    AdaptiveSheetOrDialog {
        id: modal
        maxDialogWidth: 540
        maxDialogHeight: 720
        sheetMaxHeightRatio: 1
        dialogObjectName: "smart_quick_dialog"
        sheetObjectName: "smart_quick_sheet_frame"
        content: Component {
            Item {
                id: body
                objectName: body.host && body.host.isDialog ? "smart_quick_dialog_body" : "smart_quick_sheet"
                property var host
                readonly property bool isDialog: body.host ? body.host.isDialog : true
                readonly property real windowHeight: body.Window.window ? body.Window.window.height : 800
                implicitHeight: body.isDialog ? 720 : Math.max(260, Math.min(680, body.windowHeight - 72))

                RowLayout {
                    id: titleRow
                    anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 20; rightMargin: 12; topMargin: 14 }
                    height: 40
                    spacing: 10
                    ZorvelIcon { name: "auto_awesome_rounded"; Layout.preferredWidth: 22; Layout.preferredHeight: 22; color: Theme.primary }
                    Label {
                        objectName: "smart_quick_dialog_title"
                        Layout.fillWidth: true
                        text: "智能识账速填"
                        font.pixelSize: 18
                        font.weight: Font.DemiBold
                        color: Theme.onSurface
                    }
                    ZorvelCloseButton {
                        objectName: "smart_quick_dialog_close_button"
                        visible: body.isDialog
                        onClicked: body.host.close(undefined)
                    }
                }
                SmartQuickContent {
                    anchors { left: parent.left; right: parent.right; top: titleRow.bottom; bottom: parent.bottom; topMargin: 4 }
                    prefillMode: true
                    embedded: true
                    completesHost: true
                    onPrefilled: value => body.host.close(value)
                    onCompleted: body.host.close(undefined)
                }
            }
        }
        onFinished: result => root.finished(result)
    }
}
