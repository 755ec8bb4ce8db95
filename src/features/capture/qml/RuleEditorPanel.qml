import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// "新增映射规则" / "编辑映射规则": one keyword rule, its type, category and
// accounts among what the lists still offer, the default remark and whether
// a matched bill may be booked at once. Closes with true once saved, false
// when cancelled; while it saves every control and the close action are
// inert, and a refusal shows under the form with every field kept.
AutomationAdaptivePanel {
    id: panel
    property var ruleId: 0 // qmllint disable type
    // The page's lists, shown while the editor's own load.
    property var standIns // qmllint disable type
    title: vm.title
    closeAction: () => { if (!vm.busy && panel.host) panel.host.close(false) }

    RuleEditorNotifier { // qmllint disable property
        id: vm
        ruleId: panel.ruleId // qmllint disable type
        onFinished: saved => { if (panel.host) panel.host.close(saved) }
    }

    Binding {
        target: vm // qmllint disable type
        property: "standIns"
        value: panel.standIns
        when: panel.standIns !== undefined
    }

    Binding {
        target: panel.host // qmllint disable type
        when: !!panel.host
        property: "dismissible"
        value: !vm.busy
    }

    actions: [
        ZorvelTextButton {
            objectName: "auto_bill_rule_cancel_button"
            text: "取消"
            enabled: !vm.busy
            onClicked: if (panel.host) panel.host.close(false)
        },
        ZorvelFilledButton {
            objectName: "auto_bill_rule_save_button"
            text: vm.busy ? "保存中…" : "保存规则"
            enabled: !vm.busy && vm.loaded
            onClicked: vm.save()
        }
    ]

    ColumnLayout {
        width: parent ? parent.width : 0
        spacing: 12
        enabled: !vm.busy

        Label { text: "匹配关键词"; color: Theme.onSurfaceVariant; font.pixelSize: 13 }
        ZorvelTextField {
            objectName: "auto_bill_rule_key_input"
            Layout.fillWidth: true
            placeholderText: "例如：瑞幸咖啡 或 8888"
            text: vm.keywordText
            onTextEdited: vm.setKeywordText(text)
        }
        Label {
            Layout.fillWidth: true
            text: "支持商户名、卡号后四位或支付渠道"
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: Theme.onSurfaceVariant
            font.pixelSize: 12
        }

        ZorvelSegmentedButton {
            objectName: "auto_bill_rule_type"
            Layout.fillWidth: true
            keyPrefix: ""
            value: vm.recordType
            segments: [
                { value: 0, label: "支出", key: "auto_bill_rule_type_0" },
                { value: 1, label: "收入", key: "auto_bill_rule_type_1" },
                { value: 2, label: "转账", key: "auto_bill_rule_type_2" }
            ]
            onActivated: v => vm.chooseType(v)
        }

        GridLayout {
            Layout.fillWidth: true
            visible: vm.transfer
            columns: width >= 440 ? 2 : 1
            columnSpacing: 10
            rowSpacing: 12
            ZorvelAccountSelectField {
                objectName: vm.transfer ? "auto_bill_rule_asset_dropdown" : ""
                Layout.fillWidth: true
                label: "映射转出账户"
                allowNone: true
                noneLabel: "不指定转出账户"
                assets: vm.accountEntries
                defaultAccountId: vm.defaultAccountId // qmllint disable type
                assetId: vm.shownAssetId >= 0 ? vm.shownAssetId : null // qmllint disable type
                onChanged: id => vm.chooseAccount(id === null || id === undefined ? -1 : id)
            }
            ZorvelAccountSelectField {
                objectName: "auto_bill_rule_to_asset_dropdown"
                Layout.fillWidth: true
                label: "映射转入账户"
                allowNone: true
                noneLabel: "不指定转入账户"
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
                objectName: "auto_bill_rule_category_dropdown"
                Layout.fillWidth: true
                searchable: true
                label: "映射分类"
                sheetTitle: "选择分类"
                value: vm.shownCategoryId // qmllint disable type
                options: vm.categoryOptions
                onChanged: v => vm.chooseCategory(v === null || v === undefined ? -1 : v)
            }
            ZorvelAccountSelectField {
                objectName: vm.transfer ? "" : "auto_bill_rule_asset_dropdown"
                Layout.fillWidth: true
                label: "映射资金账户"
                allowNone: true
                noneLabel: "不指定账户"
                assets: vm.accountEntries
                defaultAccountId: vm.defaultAccountId // qmllint disable type
                assetId: vm.shownAssetId >= 0 ? vm.shownAssetId : null // qmllint disable type
                onChanged: id => vm.chooseAccount(id === null || id === undefined ? -1 : id)
            }
        }

        Label { text: "默认备注（可选）"; color: Theme.onSurfaceVariant; font.pixelSize: 13 }
        ZorvelTextField {
            objectName: "auto_bill_rule_remark_input"
            Layout.fillWidth: true
            text: vm.remarkText
            onTextEdited: vm.setRemarkText(text)
        }

        ZorvelSwitchRow {
            Layout.fillWidth: true
            leftPadding: 0
            switchObjectName: "auto_rule_allow_auto_confirm_switch"
            title: "允许熟店自动入账"
            subtitle: "开启全局自动入账且同时指定分类与账户时直接入账"
            isOn: vm.allowAutoConfirm
            onSwitched: value => vm.setAllowAutoConfirm(value)
        }

        Label {
            objectName: "auto_bill_rule_error"
            Layout.fillWidth: true
            visible: vm.errorMessage !== ""
            text: vm.errorMessage
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.error
        }
    }
}
