import QtQuick
import Zorvelmoor.Ui

// The form field of an account: shows the chosen account (avatar and name),
// opens the account picker, and emits changed(id) with the chosen id or null
// for the no-account entry. A picker closed without a choice changes
// nothing; choosing "管理账户" emits manageRequested() after it has closed.
ZorvelFieldShell {
    id: field
    property var assets: []
    property var assetId: null
    property bool allowNone: false
    property string noneLabel: "不选账户"
    property var defaultAccountId: -1
    property alias hideAllAmounts: picker.hideAllAmounts
    property alias hiddenAmountAssetIds: picker.hiddenAmountAssetIds
    property alias reorderHandler: picker.reorderHandler
    property alias picker: picker
    signal changed(var assetId)
    signal manageRequested()

    readonly property var selectedAsset: {
        if (assetId === null || assetId === undefined)
            return null
        for (let i = 0; i < assets.length; ++i)
            if (assets[i].id === assetId)
                return assets[i]
        return null
    }
    valueText: selectedAsset ? selectedAsset.name
             : allowNone ? noneLabel : Kit.accountFieldPlaceholder(noneLabel)
    showingPlaceholder: selectedAsset === null && !allowNone
    leading: selectedAsset ? avatar : null

    ZorvelMonogramAvatar {
        id: avatar
        visible: field.selectedAsset !== null
        size: 26
        text: field.selectedAsset ? field.selectedAsset.name : ""
        colorText: field.selectedAsset && field.selectedAsset.color ? field.selectedAsset.color : ""
    }

    onTapped: picker.choose({ allowNone: allowNone, accounts: assets,
                              selectedId: selectedAsset ? selectedAsset.id : -1,
                              defaultAccountId: defaultAccountId, title: label, noneLabel: noneLabel })

    ZorvelAccountPicker {
        id: picker
        onFinished: result => {
            if (result.openedManager) {
                field.manageRequested()
                return
            }
            if (result.selectedId === undefined)
                return
            field.changed(result.selectedId === -1 ? null : result.selectedId)
        }
    }
}
