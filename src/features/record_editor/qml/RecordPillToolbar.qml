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

    function accountOf(id) {
        const list = model.lists.accounts
        for (let i = 0; i < list.length; ++i)
            if (list[i].id === id)
                return list[i]
        return null
    }
    function chosenTagNames() {
        const chosen = model.entry.tagIds
        const names = []
        for (let i = 0; i < model.lists.tags.length; ++i)
            if (chosen.indexOf(String(model.lists.tags[i].tagId)) >= 0)
                names.push(model.lists.tags[i].name)
        return names
    }
    readonly property var pillList: {
        const account = accountOf(model.entry.assetId)
        const location = model.location
        return EditorScreen.toolbarPills({
            type: model.entry.type,
            items: preferences ? preferences.items : [],
            accountName: account ? account.name : null,
            recordTime: model.recordTime,
            chosenTagNames: chosenTagNames(),
            hasTagIds: model.entry.tagIds.length > 0,
            imageCount: model.entry.images.length,
            showImages: model.showImages,
            discountText: model.amounts.discountText,
            amountCurrencySymbol: model.amounts.sourceSymbol,
            locationLabel: location && location.label ? location.label : "",
            excludeBudget: model.excludeBudget,
            excludeExIn: model.excludeExIn,
            currencyCount: model.currencies.length,
            amountCurrency: model.sourceCurrency,
            accountCurrency: model.targetCurrency
        })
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
