import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// A sheet or dialog that a later part of the application builds: the shared
// placeholder with the sheet's title, in the sheet's own adaptive form (a
// centred dialog with a close button, or a bottom sheet). `open()` shows it;
// `finished()` comes after it has gone.
Item {
    id: root
    property string title
    // objectName of the body while it is shown (the sheet's key).
    property string bodyObjectName: ""
    property string dialogObjectName: ""
    property real maxDialogWidth: 480

    readonly property bool isOpen: modal.isOpen
    signal finished()

    function open() {
        modal.open({})
    }

    AdaptiveSheetOrDialog {
        id: modal
        maxDialogWidth: root.maxDialogWidth
        dialogObjectName: root.dialogObjectName
        content: Component {
            ZorvelModalScaffold {
                objectName: root.bodyObjectName // qmllint disable unqualified
                PlaceholderBody {
                    width: parent.width
                    height: implicitHeight
                    title: root.title // qmllint disable unqualified
                }
            }
        }
        onFinished: root.finished()
    }
}
