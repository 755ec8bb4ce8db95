import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// Picks an account from a given list: a dialog ("desktop-account-picker-
// dialog", radius 18, at most 420 × 520) or a bottom sheet (65 % high at
// most). Accounts are maps {id, name, balanceMinor, type, subType, iconKey,
// color, status, currency} in display order. The list can be reordered in
// place through `reorderHandler(ids)` (returns a promise or thenable; a
// rejection restores the order and shows the message), and "管理账户" closes
// the picker and reports openedManager. finished({didReorder, openedManager,
// selectedId}) comes after the modal has gone; selectedId is undefined
// without a choice and −1 for the no-account entry.
Item {
    id: root
    property bool hideAllAmounts: false
    property var hiddenAmountAssetIds: []
    // function(ids) storing a new order, or null (no reorder toggle).
    property var reorderHandler: null
    signal finished(var result)

    readonly property bool isOpen: modal.isOpen
    readonly property bool isDialog: modal.isDialog
    readonly property Item contentObject: modal.contentObject

    function choose(options) {
        const o = options || {}
        d.didReorder = false
        modal.open({ title: o.title || "选择账户", accounts: (o.accounts || []).slice(),
                     selectedId: o.selectedId === undefined || o.selectedId === null ? -1 : o.selectedId,
                     allowNone: o.allowNone === true, noneLabel: o.noneLabel || "不选账户",
                     defaultAccountId: o.defaultAccountId === undefined ? -1 : o.defaultAccountId })
    }

    QtObject {
        id: d
        property bool didReorder: false
    }

    AdaptiveSheetOrDialog {
        id: modal
        maxDialogWidth: 420 + 48
        maxDialogHeight: 520
        dialogRadius: 18
        dialogObjectName: "desktop-account-picker-dialog"
        sheetMaxHeightRatio: 0.65
        content: pickerContent
        onFinished: result => {
            const r = { didReorder: d.didReorder, openedManager: !!(result && result.manager),
                        selectedId: result && result.picked ? result.id : undefined }
            root.finished(r)
        }
    }

    Component {
        id: pickerContent
        AccountPickerBody {
            hideAllAmounts: root.hideAllAmounts // qmllint disable unqualified
            hiddenAmountAssetIds: root.hiddenAmountAssetIds // qmllint disable unqualified
            reorderHandler: root.reorderHandler // qmllint disable unqualified
            onReordered: d.didReorder = true // qmllint disable unqualified
        }
    }
}
