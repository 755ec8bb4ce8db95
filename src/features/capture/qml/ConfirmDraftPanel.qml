import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// "核对并确认入账": one pending draft checked, corrected and booked. Closes
// with true once the record is booked, false when cancelled; while it books
// every control and the close action are inert.
AutomationAdaptivePanel {
    id: panel
    property var draftId: 0 // qmllint disable type
    // Told the draft's id the moment it is booked, before the panel closes.
    property var bookedHandler: null
    title: "核对并确认入账"
    closeAction: () => { if (!vm.busy && panel.host) panel.host.close(false) }

    ConfirmDraftNotifier { // qmllint disable property
        id: vm
        draftId: panel.draftId // qmllint disable type
        onFinished: booked => {
            if (booked && panel.bookedHandler)
                panel.bookedHandler(panel.draftId)
            if (panel.host)
                panel.host.close(booked)
        }
    }

    Binding {
        target: panel.host // qmllint disable type
        when: !!panel.host
        property: "dismissible"
        value: !vm.busy
    }

    actions: [
        ZorvelTextButton {
            objectName: "confirm_draft_cancel_button"
            text: "取消"
            enabled: !vm.busy
            onClicked: if (panel.host) panel.host.close(false)
        },
        ZorvelFilledButton {
            objectName: "confirm_draft_submit_button"
            text: vm.busy ? "入账中…" : "确认入账"
            enabled: !vm.busy && vm.loaded
            onClicked: vm.confirm()
        }
    ]

    ColumnLayout {
        width: parent ? parent.width : 0
        spacing: 12
        enabled: !vm.busy

        ZorvelSegmentedButton {
            objectName: "confirm_draft_type"
            Layout.fillWidth: true
            keyPrefix: ""
            value: vm.recordType
            segments: [
                { value: 0, label: "支出", key: "confirm_draft_type_0" },
                { value: 1, label: "收入", key: "confirm_draft_type_1" },
                { value: 2, label: "转账", key: "confirm_draft_type_2" }
            ]
            onActivated: v => vm.chooseType(v)
        }

        Label { text: vm.amountLabel; color: Theme.onSurfaceVariant; font.pixelSize: 13; textFormat: Text.PlainText }
        ZorvelTextField {
            objectName: "confirm_draft_amount_input"
            Layout.fillWidth: true
            text: vm.amountText
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            onTextEdited: vm.setAmountText(text)
        }

        Label { visible: vm.showDiscount; text: vm.discountLabel; color: Theme.onSurfaceVariant; font.pixelSize: 13; textFormat: Text.PlainText }
        ZorvelTextField {
            objectName: "confirm_draft_discount_input"
            visible: vm.showDiscount
            Layout.fillWidth: true
            text: vm.discountText
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            onTextEdited: vm.setDiscountText(text)
        }

        GridLayout {
            Layout.fillWidth: true
            visible: vm.transfer
            columns: width >= 440 ? 2 : 1
            columnSpacing: 10
            rowSpacing: 12
            ZorvelAccountSelectField {
                objectName: "confirm_draft_from_account"
                Layout.fillWidth: true
                label: "转出账户"
                noneLabel: "请选择账户"
                assets: vm.accountEntries
                defaultAccountId: vm.defaultAccountId // qmllint disable type
                assetId: vm.shownAssetId >= 0 ? vm.shownAssetId : null // qmllint disable type
                onChanged: id => vm.chooseAccount(id === null || id === undefined ? -1 : id)
            }
            ZorvelAccountSelectField {
                objectName: "confirm_draft_to_account"
                Layout.fillWidth: true
                label: "转入账户"
                noneLabel: "请选择账户"
                assets: vm.accountEntries
                defaultAccountId: vm.defaultAccountId // qmllint disable type
                assetId: vm.shownToAssetId >= 0 ? vm.shownToAssetId : null // qmllint disable type
                onChanged: id => vm.chooseToAccount(id === null || id === undefined ? -1 : id)
            }
        }
        GridLayout {
            Layout.fillWidth: true
            visible: !vm.transfer
            columns: width >= 440 ? 2 : 1
            columnSpacing: 10
            rowSpacing: 12
            ZorvelSelectField {
                objectName: "confirm_draft_category"
                Layout.fillWidth: true
                searchable: true
                label: "分类"
                sheetTitle: "选择分类"
                value: vm.shownCategoryId >= 0 ? vm.shownCategoryId : null // qmllint disable type
                options: vm.categoryOptions
                onChanged: v => vm.chooseCategory(v === null || v === undefined ? -1 : v)
            }
            ZorvelAccountSelectField {
                objectName: "confirm_draft_account"
                Layout.fillWidth: true
                label: "资金账户"
                allowNone: true
                noneLabel: "不选账户"
                assets: vm.accountEntries
                defaultAccountId: vm.defaultAccountId // qmllint disable type
                assetId: vm.shownAssetId >= 0 ? vm.shownAssetId : null // qmllint disable type
                onChanged: id => vm.chooseAccount(id === null || id === undefined ? -1 : id)
            }
        }

        Label { text: "备注"; color: Theme.onSurfaceVariant; font.pixelSize: 13 }
        ZorvelTextField {
            objectName: "confirm_draft_remark_input"
            Layout.fillWidth: true
            text: vm.remarkText
            onTextEdited: vm.setRemarkText(text)
        }

        ZorvelCheckBox {
            objectName: "confirm_draft_learn_rule_checkbox"
            Layout.fillWidth: true
            text: vm.learnTitle
            checked: vm.learnRule
            onToggled: vm.setLearn(checked)
        }
        ColumnLayout {
            Layout.fillWidth: true
            visible: vm.learnRule
            spacing: 6
            Label { text: "匹配关键词"; color: Theme.onSurfaceVariant; font.pixelSize: 13 }
            ZorvelTextField {
                objectName: "confirm_draft_rule_keyword_input"
                Layout.fillWidth: true
                placeholderText: "例如：瑞幸咖啡"
                text: vm.ruleKeywordText
                onTextEdited: vm.setRuleKeywordText(text)
            }
        }

        Label {
            objectName: "confirm_draft_error"
            Layout.fillWidth: true
            visible: vm.errorMessage !== ""
            text: vm.errorMessage
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.error
        }
    }
}
