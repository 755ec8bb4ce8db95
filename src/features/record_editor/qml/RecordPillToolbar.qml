pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The pills under the remark: account (not for transfers), date and time,
// then the optional pills in the order the record-entry preferences store
// (EditorScreen.toolbarPills decides which show and how they read). Each
// opens its picker or flips its flag through the editor model.
Flow {
    id: bar
    required property var model
    signal accountRequested()
    signal timeRequested()
    signal tagsRequested()
    signal discountRequested()
    signal locationRequested()
    signal currencyRequested()
    signal imagesRequested()

    // The record-entry preferences (EditorToolbarNotifier): pill order and switches.
    property var preferences: null

    readonly property bool transfer: model.entry.type === RecordTypes.transfer
    spacing: Adaptive.isDesktop ? 5 : 6

    readonly property var pillList: {
        // The groups the pills read: the form, the amounts and the lists.
        model.entry
        model.amounts
        model.lists
        return EditorScreen.toolbarPills(model, preferences ? preferences.items : [])
    }

    function tap(key) {
        if (model.saving)
            return
        switch (key) {
        case "asset": accountRequested(); break
        case "editor-date-pill": timeRequested(); break
        case "editor-tags-pill": tagsRequested(); break
        case "editor-images-pill": imagesRequested(); break
        case "editor-discount-pill": discountRequested(); break
        case "record-location-tile": locationRequested(); break
        case "editor-exclude-budget-pill": model.excludeBudget = !model.excludeBudget; break
        case "editor-exclude-exin-pill": model.excludeExIn = !model.excludeExIn; break
        case "editor-currency-pill": currencyRequested(); break
        }
    }

    Repeater {
        model: bar.pillList
        EditorPill {
            required property var modelData
            objectName: modelData.key
            iconName: modelData.icon
            text: modelData.label
            active: modelData.active
            enabled: !bar.model.saving
            onClicked: bar.tap(modelData.key)
        }
    }
}
