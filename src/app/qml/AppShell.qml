import QtQuick
import Zorvelmoor
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The shell with its branches, and above it the routes of the root stack.
// The shell hides while a root route shows as a page. Without the adaptive
// workspace (a phone-sized window that is not a desktop) a window wider
// than 960 shows everything in a 960-wide frame at the top centre.
Item {
    id: shellRoot

    readonly property bool widescreenFramed: !Adaptive.useAdaptiveWorkspace && width > 960

    // What the voice overlay dims.
    Item {
        id: shellContent
        objectName: "shell_content"
        anchors.fill: parent

        Rectangle {
            objectName: shellRoot.widescreenFramed ? "desktop_widescreen_shell" : ""
            anchors.fill: parent
            visible: shellRoot.widescreenFramed
            color: Theme.surfaceContainerLowest
        }

        Item {
            id: frame
            objectName: shellRoot.widescreenFramed ? "desktop_widescreen_frame" : ""
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            width: shellRoot.widescreenFramed ? 960 : parent.width
            clip: shellRoot.widescreenFramed

            Shell {
                id: shell
                anchors.fill: parent
                visible: Router.rootStack.topOpaqueRow < 0 // qmllint disable type
                focus: Router.rootStack.count === 0 // qmllint disable type
            }

            RouteStack {
                anchors.fill: parent
                model: Router.rootStack // qmllint disable type
                focus: Router.rootStack.count > 0 // qmllint disable type
            }
        }
    }

    // Voice bookkeeping: the hold's overlay and the voice sheet.
    VoiceEntryHost {
        dimmedContent: shellContent
    }

    ShellMessageBar {}

    // The system file dialogs, loaded at the first question.
    Loader {
        id: fileDialogHost
        active: false
        source: "FileDialogHost.qml"
        onLoaded: item.chooser = ShellRequests.fileDialogs // qmllint disable type
    }
    Connections {
        target: ShellRequests.fileDialogs
        function onSaveRequested(nameFilters, suggestedFile) {
            fileDialogHost.active = true
            fileDialogHost.item.showSave(nameFilters, suggestedFile) // qmllint disable type
        }
        function onOpenRequested(nameFilters, folder) {
            fileDialogHost.active = true
            fileDialogHost.item.showOpen(nameFilters, folder) // qmllint disable type
        }
        function onDirectoryRequested(initialFolder) {
            fileDialogHost.active = true
            fileDialogHost.item.showFolder(initialFolder) // qmllint disable type
        }
    }
    Component.onCompleted: ShellRequests.setFileDialogHostAttached(true)
    Component.onDestruction: ShellRequests.setFileDialogHostAttached(false)
}
