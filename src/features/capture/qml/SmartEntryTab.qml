import QtQuick
import QtQuick.Controls
import Zorvelmoor.Features
import Zorvelmoor.Ui

// Tab 0 of the auto-bill page, "智能识账": the smart quick-entry content in
// its embedded form (it books by itself, draws its own cards, reads no
// clipboard at start and takes no shared payloads) with the recognition
// status card in its status slot. The card's button opens the engine
// settings (`configureRequested`).
Item {
    id: tab
    objectName: "auto_bill_smart_tab"
    property AutoBillPageNotifier notifier // qmllint disable property
    signal configureRequested()

    SmartQuickContent {
        anchors.fill: parent
        embedded: true
        prefillMode: false
        autoPasteClipboard: false
        consumePendingSharedPayload: false
        completesHost: false
        statusCard: Component {
            OcrProviderStatusCard {
                view: tab.notifier.ocrCard // qmllint disable unqualified
                onConfigure: tab.configureRequested() // qmllint disable unqualified
            }
        }
    }
}
