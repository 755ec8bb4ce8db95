import QtQuick
import QtQuick.Controls
import Zorvelmoor.Features

// The pills under the remark: account (not for transfers), date and time,
// then tags, discount, place, the budget exclusion and the bill currency.
// Each opens its picker or flips its flag through the editor model.
Flow {
    id: bar
    required property var model
    signal accountRequested()
    signal timeRequested()
    signal tagsRequested()
    signal discountRequested()
    signal locationRequested()
    signal currencyRequested()

    readonly property bool transfer: model.type === 2
    spacing: Adaptive.isDesktop ? 5 : 6

    function accountName() {
        const list = model.accounts
        for (let i = 0; i < list.length; ++i)
            if (list[i].id === model.assetId)
                return list[i].name
        return "不选账户"
    }
    function tagLabel() {
        const chosen = model.tagIds
        const names = []
        for (let i = 0; i < model.tags.length; ++i)
            if (chosen.indexOf(String(model.tags[i].tagId)) >= 0)
                names.push(model.tags[i].name)
        if (names.length === 0)
            return "标签"
        return names.length > 1 ? names[0] + " +" + (names.length - 1) : names[0]
    }
    readonly property bool hasLocation: {
        const l = model.location
        return !!l && ((l.name || "") !== "" || (l.simpleName || "") !== "" || l.lat !== undefined || l.lng !== undefined)
    }

    EditorPill {
        objectName: "pill-account"
        visible: !bar.transfer
        iconName: "account_balance_wallet_rounded"
        text: bar.accountName()
        active: bar.model.assetId !== -1
        enabled: !bar.model.saving
        onClicked: bar.accountRequested()
    }
    EditorPill {
        objectName: "pill-date"
        iconName: "access_time_rounded"
        text: EditorScreen.datePillLabel(bar.model.recordTime)
        enabled: !bar.model.saving
        onClicked: bar.timeRequested()
    }
    EditorPill {
        objectName: "pill-tags"
        visible: bar.model.tags.length > 0 || bar.model.tagIds.length > 0
        iconName: "sell_rounded"
        text: bar.tagLabel()
        active: bar.model.tagIds.length > 0
        enabled: !bar.model.saving
        onClicked: bar.tagsRequested()
    }
    EditorPill {
        objectName: "pill-discount"
        visible: bar.model.type === 0 || bar.model.type === 1 || bar.model.type === 2
        iconName: "discount_rounded"
        text: bar.model.discountText.trim() !== "" ? "优惠 " + bar.model.sourceSymbol + bar.model.discountText : "优惠"
        active: bar.model.discountText.trim() !== ""
        enabled: !bar.model.saving
        onClicked: bar.discountRequested()
    }
    EditorPill {
        objectName: "pill-location"
        iconName: "place_rounded"
        text: bar.hasLocation ? (bar.model.location.simpleName || bar.model.location.name || "地点") : "地点"
        active: bar.hasLocation
        enabled: !bar.model.saving
        onClicked: bar.locationRequested()
    }
    EditorPill {
        objectName: "pill-exclude-budget"
        visible: !bar.transfer
        iconName: "money_off_rounded"
        text: "不计预算"
        active: bar.model.excludeBudget
        enabled: !bar.model.saving
        onClicked: bar.model.excludeBudget = !bar.model.excludeBudget
    }
    EditorPill {
        objectName: "pill-currency"
        visible: !bar.transfer && bar.model.currencies.length > 1
        iconName: "currency_exchange_rounded"
        text: bar.model.sourceCurrency
        active: bar.model.sourceCurrency !== bar.model.targetCurrency
        enabled: !bar.model.saving
        onClicked: bar.currencyRequested()
    }
}
