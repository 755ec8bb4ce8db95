import QtQuick
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The backup history dialog, loaded at its first opening:
// showBackupHistoryManagementDialog(source) lists the archives of the local
// target or of the selected cloud store (BackupHistoryCodes.local / .cloud)
// in a dialog at most 640 × 700 on desktop windows, else in a bottom sheet of
// 90 % of the window. It ends with `closed(outcome)`: the
// BackupHistoryDialogOutcome of a restore or of the close button, the one
// of a dismissal after local deletions, or null for any other dismissal.
Item {
    id: host

    signal closed(var outcome)

    readonly property bool isOpen: loader.item ? loader.item.modalOpen : false // qmllint disable type
    // The shown body (tests).
    readonly property Item body: loader.item ? loader.item.modalBody : null // qmllint disable type

    function showBackupHistoryManagementDialog(source) {
        if (loader.item && loader.item.modalOpen) // qmllint disable type
            return
        // A new opening starts afresh (a closed one may still be loaded).
        loader.active = false
        loader.pendingSource = source
        loader.active = true
        loader.item.start() // qmllint disable type
    }

    // Closes the shown dialog as its close button does.
    function closeDialog() {
        if (loader.item)
            loader.item.closeModal() // qmllint disable type
    }

    Loader {
        id: loader
        active: false
        property int pendingSource: BackupHistoryCodes.local
        sourceComponent: Item {
            id: opening
            readonly property bool modalOpen: modal.isOpen
            readonly property Item modalBody: modal.contentObject

            function start() { modal.open({ vm: vm }) }
            function closeModal() { modal.close(vm.closingOutcome()) }

            BackupHistoryNotifier { // qmllint disable property
                id: vm
                source: loader.pendingSource // qmllint disable unqualified
            }

            AdaptiveSheetOrDialog {
                id: modal
                maxDialogWidth: 640
                maxDialogHeight: 700
                dialogInset: 20
                dialogRadius: 20
                sheetMaxHeightRatio: 0.9
                sheetDragHandle: false
                dismissible: !vm.busyState.busy
                dialogObjectName: "backup_history_management_dialog"
                content: Component { BackupHistoryBody {} }
                onFinished: result => {
                    const outcome = result !== undefined ? result
                                  : vm.hasDismissalOutcome() ? vm.closingOutcome() : null
                    Qt.callLater(() => {
                        if (!loader.item || !loader.item.modalOpen) // qmllint disable type
                            loader.active = false
                    })
                    host.closed(outcome)
                }
            }
        }
    }
}
