import QtQuick
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The sync conflict dialog, loaded at its first opening:
// showCloudSyncConflictResolutionDialog(input) shows the comparison for a
// ConflictDialogInput (a dialog at most 520 wide on desktop windows, a bottom
// sheet otherwise) and ends with one of the three signals; every dismissal
// (close button, Escape, a tap outside, a drag) is `postponed`.
Item {
    id: host

    signal useLocalChosen()
    signal useRemoteChosen()
    signal postponed()

    readonly property bool isOpen: modalLoader.item ? modalLoader.item.isOpen : false // qmllint disable type

    function showCloudSyncConflictResolutionDialog(input) {
        modalLoader.active = true
        modalLoader.item.open({ input: input }) // qmllint disable type
    }

    Loader {
        id: modalLoader
        active: false
        sourceComponent: AdaptiveSheetOrDialog {
            maxDialogWidth: 520
            dialogObjectName: "cloud_sync_conflict_dialog"
            content: Component { CloudSyncConflictBody {} }
            onFinished: result => {
                if (result === "useLocal") host.useLocalChosen()
                else if (result === "useRemote") host.useRemoteChosen()
                else host.postponed()
            }
        }
    }
}
