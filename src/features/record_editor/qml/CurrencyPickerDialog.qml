pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The bill currency picker ("选择记账币种"): a dialog ("desktop-currency-
// picker-dialog", radius 18, at most 420 × 520) or a bottom sheet (65 % of
// the window at most). The first entry follows the account's currency; then
// every currency of the editor's list. A choice sets the editor's bill
// currency; the close button and a dismissal leave it. `finished` comes
// after the modal has gone.
Item {
    id: root
    required property var model
    signal finished()

    readonly property bool isOpen: modal.isOpen
    readonly property Item contentObject: modal.contentObject

    // Opens the picker (transfers have no bill currency).
    function choose() {
        if (model.entry.type === RecordTypes.transfer || modal.isOpen)
            return
        const account = model.lists.accounts.find(a => a.id === model.entry.assetId)
        modal.open({ accountCurrency: account && account.currency ? account.currency : "CNY",
                     following: model.billCurrency === "", current: model.billCurrency })
    }

    AdaptiveSheetOrDialog {
        id: modal
        maxDialogWidth: 420 + 48
        maxDialogHeight: 520
        dialogRadius: 18
        dialogObjectName: "desktop-currency-picker-dialog"
        sheetMaxHeightRatio: 0.65
        content: body
        onFinished: result => {
            if (result !== undefined && result !== null) {
                root.model.selectSourceCurrency(result === "__FOLLOW_ACCOUNT__" ? "" : result)
            }
            root.finished()
        }
    }

    Component {
        id: body
        FocusScope {
            id: content
            property var host
            property string accountCurrency: "CNY"
            property bool following: true
            property string current: ""
            readonly property bool dialogForm: host ? host.isDialog : Adaptive.useCenteredModalDialog
            implicitHeight: header.height + options.implicitHeight + 24

            RowLayout {
                id: header
                x: 18
                y: content.dialogForm ? 12 : 0
                width: content.width - x - (content.dialogForm ? 10 : 14)
                height: 36
                Label {
                    Layout.fillWidth: true
                    text: "选择记账币种"
                    font.pixelSize: 16
                    font.weight: content.dialogForm ? Font.DemiBold : Font.Medium
                    color: Theme.onSurface
                }
                ZorvelCloseButton {
                    visible: content.dialogForm
                    onClicked: content.host.close(undefined)
                }
            }

            Flickable {
                id: list
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: header.bottom
                anchors.topMargin: 6
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 12
                anchors.leftMargin: content.dialogForm ? 8 : 0
                anchors.rightMargin: content.dialogForm ? 8 : 0
                clip: true
                contentWidth: width
                contentHeight: options.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: list.contentHeight > list.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }
                Column {
                    id: options
                    width: list.width
                    CurrencyOptionRow {
                        objectName: "currency-option-follow-account"
                        width: options.width
                        iconName: "account_balance_wallet_rounded"
                        title: "跟随账户币种（当前：" + content.accountCurrency + "）"
                        subtitle: "切换资产账户时自动同步该账户币种"
                        selected: content.following
                        rounded: content.dialogForm
                        onClicked: content.host.close("__FOLLOW_ACCOUNT__")
                    }
                    Repeater {
                        model: root.model.currencies
                        CurrencyOptionRow {
                            required property var modelData
                            objectName: "currency-option-" + modelData.code
                            width: options.width
                            badge: modelData.symbol || modelData.code
                            title: modelData.code + " · " + modelData.name
                            selected: !content.following && content.current === modelData.code
                            rounded: content.dialogForm
                            onClicked: content.host.close(modelData.code)
                        }
                    }
                }
            }
        }
    }
}
