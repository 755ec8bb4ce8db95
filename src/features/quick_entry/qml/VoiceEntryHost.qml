import QtQuick
import Zorvelmoor.Features
import Zorvelmoor.Ui

// Where the shell shows voice bookkeeping, over the route layers: the inline
// overlay of a hold and the voice sheet, each loaded while the opener has
// one. A sheet the notifier closed itself (a booking, a cancelled hold)
// closes its dialog or bottom sheet first and unloads when that has gone.
Item {
    id: host
    anchors.fill: parent

    // The item under the host that the overlay dims (the shell's content).
    property Item dimmedContent: null

    Loader {
        id: overlayLoader
        anchors.fill: parent
        active: VoiceEntryOpener.overlay !== null
        z: 2
        sourceComponent: Component {
            VoiceHoldInlineOverlay {
                notifier: VoiceEntryOpener.overlay
                content: host.dimmedContent // qmllint disable unqualified
            }
        }
    }

    Loader {
        id: sheetLoader
        property VoiceRecordSheetNotifier shownSheet: null
        anchors.fill: parent
        active: false
        sourceComponent: Component {
            VoiceRecordSheet {
                notifier: sheetLoader.shownSheet // qmllint disable unqualified
                onDone: sheetLoader.unload() // qmllint disable unqualified
            }
        }

        function unload() {
            active = false
            shownSheet = null
            host.follow()
        }
    }

    function follow() {
        const sheet = VoiceEntryOpener.sheet
        if (sheet && !sheetLoader.active) {
            sheetLoader.shownSheet = sheet
            sheetLoader.active = true
        } else if (sheetLoader.active && sheetLoader.item && sheet !== sheetLoader.shownSheet) {
            sheetLoader.item.closeNow()
        }
    }

    Connections {
        target: VoiceEntryOpener
        function onPresentationChanged() { host.follow() }
    }
    Component.onCompleted: host.follow()
}
