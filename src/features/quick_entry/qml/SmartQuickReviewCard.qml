import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The single review card of the smart quick-entry panel ("核对识别结果"):
// the type, amount, discount, category and accounts, remark, time and the
// remembered-rule line of one parsed bill, and its confirm button.
// `pickTime` asks the panel to open the time picker.
Rectangle {
    id: card
    objectName: "smart_quick_single_card"
    required property SmartQuickNotifier vm
    property bool wide: true
    signal pickTime()

    implicitHeight: column.implicitHeight + 32
    radius: 16
    color: Theme.surfaceContainerLow
    border.width: 1
    border.color: Theme.outlineVariant

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 10

        RowLayout {
            spacing: 8
            Label { text: "核对识别结果"; font.pixelSize: 15; font.weight: Font.DemiBold; color: Theme.onSurface }
            ZorvelChip {
                objectName: "smart_quick_engine_chip"
                visible: card.vm.review.engineLabel !== ""
                text: card.vm.review.engineLabel
                enabled: false
            }
        }
        ZorvelSegmentedButton {
            objectName: "smart_quick_type_segment"
            Layout.fillWidth: true
            keyPrefix: ""
            value: card.vm.review.recordType
            segments: [
                { value: 0, label: "支出", key: "smart_quick_type_0" },
                { value: 1, label: "收入", key: "smart_quick_type_1" },
                { value: 2, label: "转账", key: "smart_quick_type_2" }
            ]
            onActivated: v => card.vm.chooseType(v)
        }
        Label { text: card.vm.review.amountLabel; color: Theme.onSurfaceVariant; font.pixelSize: 13; textFormat: Text.PlainText }
        ZorvelTextField {
            objectName: "smart_quick_amount_input"
            Layout.fillWidth: true
            text: card.vm.review.amountText
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            onTextEdited: card.vm.setAmountText(text)
        }
        Label {
            visible: card.vm.review.showDiscount
            textFormat: Text.PlainText
            text: card.vm.review.discountLabel
            color: Theme.onSurfaceVariant
            font.pixelSize: 13
        }
        ZorvelTextField {
            objectName: "smart_quick_discount_input"
            visible: card.vm.review.showDiscount
            Layout.fillWidth: true
            text: card.vm.review.discountText
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            onTextEdited: card.vm.setDiscountText(text)
        }
        GridLayout {
            Layout.fillWidth: true
            columns: card.wide ? 2 : 1
            columnSpacing: 10
            rowSpacing: 10
            ZorvelSelectField {
                objectName: "smart_quick_category_dropdown"
                Layout.preferredWidth: 1 // the columns share the width evenly
                visible: !card.vm.review.transfer
                Layout.fillWidth: true
                searchable: true
                label: "分类"
                sheetTitle: "选择分类"
                placeholder: "请选择分类"
                value: card.vm.review.shownCategoryId // qmllint disable type
                options: card.vm.review.categoryOptions
                onChanged: v => card.vm.chooseCategory(v === null || v === undefined ? -1 : v)
            }
            ZorvelAccountSelectField {
                objectName: "smart_quick_asset_dropdown"
                Layout.preferredWidth: 1 // the columns share the width evenly
                Layout.fillWidth: true
                label: card.vm.review.transfer ? "转出账户" : "资金账户"
                allowNone: !card.vm.review.transfer
                noneLabel: "不指定账户"
                assets: card.vm.accountEntries
                defaultAccountId: card.vm.defaultAccountId // qmllint disable type
                assetId: card.vm.review.shownAssetId >= 0 ? card.vm.review.shownAssetId : null // qmllint disable type
                onChanged: id => card.vm.chooseAccount(id === null || id === undefined ? -1 : id)
            }
            ZorvelAccountSelectField {
                objectName: "smart_quick_to_asset_dropdown"
                Layout.preferredWidth: 1 // the columns share the width evenly
                visible: card.vm.review.transfer
                Layout.fillWidth: true
                label: "转入账户"
                noneLabel: "不指定账户"
                assets: card.vm.accountEntries
                defaultAccountId: card.vm.defaultAccountId // qmllint disable type
                assetId: card.vm.review.shownToAssetId >= 0 ? card.vm.review.shownToAssetId : null // qmllint disable type
                onChanged: id => card.vm.chooseToAccount(id === null || id === undefined ? -1 : id)
            }
        }
        Label { text: "备注"; color: Theme.onSurfaceVariant; font.pixelSize: 13 }
        ZorvelTextField {
            objectName: "smart_quick_remark_input"
            Layout.fillWidth: true
            text: card.vm.review.remarkText
            onTextEdited: card.vm.setRemarkText(text)
        }
        ZorvelTextButton {
            objectName: "smart_quick_datetime_button"
            text: card.vm.review.recordTimeText
            onClicked: card.pickTime()
        }
        ZorvelCheckBox {
            objectName: "smart_quick_learn_rule_toggle"
            visible: card.vm.review.ruleLine !== ""
            Layout.fillWidth: true
            text: card.vm.review.ruleLine
            checked: card.vm.review.learnRule
            onToggled: card.vm.setLearnRule(checked)
        }
        SmartQuickFilledButton {
            objectName: "smart_quick_confirm_button"
            Layout.fillWidth: true
            Layout.topMargin: 4
            iconName: card.vm.prefillMode ? "edit_note" : "check_rounded"
            text: card.vm.review.confirmText
            enabled: !card.vm.submitting
            onClicked: card.vm.confirm()
        }
    }
}
