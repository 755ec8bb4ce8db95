import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The custom pattern rule editor (sub-page "custom-regex-editor"): template
// chips, the rule's fields, the group numbers behind a toggle, the live
// sandbox and "返回列表" / "保存规则". While it saves the rule fields, chips,
// type and both buttons are inert; the group toggle and the sandbox fields
// are not. Pops back to the list once saved. Samples and results show as
// plain text.
ColumnLayout {
    id: editor
    objectName: "custom_regex_editor_body"
    spacing: 12
    property CustomRegexListNotifier list // qmllint disable property
    property string ruleId: ""
    property int templateIndex: -1

    CustomRegexEditorNotifier { // qmllint disable property
        id: vm
        onFinished: editor.back()
    }
    Component.onCompleted: vm.begin(editor.list, editor.ruleId, editor.templateIndex)

    function back() {
        const stack = Kit.findInlineStack(editor)
        if (stack)
            stack.pop() // qmllint disable type
    }

    component FieldLabel: Label {
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: Theme.onSurfaceVariant
    }
    component GroupField: ColumnLayout {
        id: group
        property string label
        property string key
        property string value
        property bool numeric: true
        signal edited(string text)
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        spacing: 4
        FieldLabel { text: group.label }
        ZorvelTextField {
            objectName: group.key
            Layout.fillWidth: true
            enabled: !vm.saving // qmllint disable unqualified
            text: group.value
            inputMethodHints: group.numeric ? Qt.ImhDigitsOnly : Qt.ImhNone
            onTextEdited: group.edited(text)
        }
    }

    FieldLabel { text: "快捷填入常用模板" }
    Flow {
        Layout.fillWidth: true
        spacing: 8
        Repeater {
            model: vm.templateLabels
            delegate: ZorvelChip {
                required property int index
                required property string modelData
                objectName: "custom_regex_editor_template_" + index
                text: modelData
                enabled: !vm.saving // qmllint disable unqualified
                onClicked: vm.applyTemplate(index) // qmllint disable unqualified
            }
        }
    }

    FieldLabel { text: "规则名称" }
    ZorvelTextField {
        objectName: "custom_regex_name_input"
        Layout.fillWidth: true
        placeholderText: "如：村镇银行短信消费"
        enabled: !vm.saving
        text: vm.name
        onTextEdited: vm.setName(text)
    }
    FieldLabel { text: "来源过滤" }
    ZorvelTextField {
        objectName: "custom_regex_source_input"
        Layout.fillWidth: true
        placeholderText: "可选，如 短信 或应用包名，留空不限来源"
        enabled: !vm.saving
        text: vm.sourceFilter
        onTextEdited: vm.setSourceFilter(text)
    }
    FieldLabel { text: "收支方向" }
    ZorvelSegmentedButton {
        objectName: "custom_regex_type_segment"
        Layout.fillWidth: true
        keyPrefix: ""
        enabled: !vm.saving
        value: vm.recordType
        segments: [
            { value: "auto", label: "自动", key: "custom_regex_type_auto" },
            { value: "expense", label: "支出", key: "custom_regex_type_expense" },
            { value: "income", label: "收入", key: "custom_regex_type_income" },
            { value: "transfer", label: "转账", key: "custom_regex_type_transfer" }
        ]
        onActivated: v => vm.chooseType(v)
    }
    FieldLabel { text: "正则表达式" }
    TextArea {
        objectName: "custom_regex_pattern_input"
        Layout.fillWidth: true
        implicitHeight: Math.min(4 * 20, Math.max(2 * 20, contentHeight)) + topPadding + bottomPadding
        enabled: !vm.saving
        text: vm.pattern
        wrapMode: TextEdit.WrapAnywhere
        font.family: "monospace"
        font.pixelSize: 13
        placeholderText: "支持命名组 (?<amount>\\d+\\.\\d{2})、merchant、account 等"
        color: Theme.onSurface
        placeholderTextColor: Theme.onSurfaceVariant
        leftPadding: 14
        rightPadding: 14
        topPadding: 10
        bottomPadding: 10
        background: Rectangle { radius: 12; color: Theme.nestedSurfaceColor }
        onTextChanged: if (activeFocus) vm.setPattern(text)
    }
    Label {
        Layout.fillWidth: true
        text: "支持命名捕获组 amount、discount、merchant、account、toAccount、time、currency，也可展开下方序号映射。"
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: Theme.onSurfaceVariant
    }
    ZorvelTextButton {
        objectName: "custom_regex_toggle_groups_button"
        text: vm.groupsExpanded ? "收起捕获组序号与默认币种" : "捕获组序号与默认币种"
        onClicked: vm.toggleGroups()
    }
    GridLayout {
        Layout.fillWidth: true
        visible: vm.groupsExpanded
        columns: 2
        columnSpacing: 10
        rowSpacing: 10
        GroupField {
            label: "默认币种"; key: "custom_regex_currency_input"; numeric: false
            value: vm.currency
            onEdited: t => vm.setCurrency(t)
        }
        GroupField {
            label: "金额组号"; key: "custom_regex_amount_group_input"
            value: vm.groups[0]; onEdited: t => vm.setGroup(0, t)
        }
        GroupField {
            label: "优惠组号"; key: "custom_regex_discount_group_input"
            value: vm.groups[1]; onEdited: t => vm.setGroup(1, t)
        }
        GroupField {
            label: "商户组号"; key: "custom_regex_merchant_group_input"
            value: vm.groups[2]; onEdited: t => vm.setGroup(2, t)
        }
        GroupField {
            label: "账户组号"; key: "custom_regex_account_group_input"
            value: vm.groups[3]; onEdited: t => vm.setGroup(3, t)
        }
        GroupField {
            label: "转入组号"; key: "custom_regex_to_account_group_input"
            value: vm.groups[4]; onEdited: t => vm.setGroup(4, t)
        }
        GroupField {
            label: "时间组号"; key: "custom_regex_time_group_input"
            value: vm.groups[5]; onEdited: t => vm.setGroup(5, t)
        }
        GroupField {
            label: "币种组号"; key: "custom_regex_currency_group_input"
            value: vm.groups[6]; onEdited: t => vm.setGroup(6, t)
        }
    }

    Rectangle {
        objectName: "custom_regex_sandbox_section"
        Layout.fillWidth: true
        radius: 14
        color: Theme.nestedSurfaceColor
        implicitHeight: sandbox.implicitHeight + 24
        ColumnLayout {
            id: sandbox
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 8
            Label {
                text: "实时样本文本试跑"
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: Theme.onSurface
            }
            FieldLabel { visible: vm.showSampleSource; text: "模拟来源应用或包名" }
            ZorvelTextField {
                objectName: "custom_regex_sample_source_input"
                Layout.fillWidth: true
                visible: vm.showSampleSource
                placeholderText: "可选，如 com.company.canteen 或 短信"
                text: vm.sampleSource
                onTextEdited: vm.setSampleSource(text)
            }
            FieldLabel { text: "测试样本文本" }
            TextArea {
                objectName: "custom_regex_sample_input"
                Layout.fillWidth: true
                implicitHeight: Math.min(3 * 20, Math.max(2 * 20, contentHeight)) + topPadding + bottomPadding
                text: vm.sampleText
                wrapMode: TextEdit.Wrap
                font.pixelSize: 13
                placeholderText: "粘贴一条真实通知或短信，实时预览提取字段"
                color: Theme.onSurface
                placeholderTextColor: Theme.onSurfaceVariant
                leftPadding: 14
                rightPadding: 14
                topPadding: 10
                bottomPadding: 10
                background: Rectangle { radius: 12; color: Theme.surface }
                onTextChanged: if (activeFocus) vm.setSampleText(text)
            }
            Rectangle {
                objectName: "custom_regex_sandbox_result"
                Layout.fillWidth: true
                visible: vm.hasResult
                radius: 12
                color: vm.resultMatched ? Theme.alpha(Theme.primaryContainer, 0.55) : Theme.alpha(Theme.errorContainer, 0.65)
                implicitHeight: resultColumn.implicitHeight + 20
                ColumnLayout {
                    id: resultColumn
                    x: 12
                    y: 10
                    width: parent.width - 24
                    spacing: 4
                    Repeater {
                        model: vm.resultLines
                        delegate: Label {
                            required property int index
                            required property string modelData
                            objectName: vm.sourceWarning && index === 4 ? "custom_regex_sandbox_source_warning" // qmllint disable unqualified
                                                                        : "custom_regex_sandbox_line_" + index
                            Layout.fillWidth: true
                            text: modelData
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.pixelSize: 13
                            font.weight: vm.resultMatched && index === 0 ? Font.DemiBold : Font.Normal // qmllint disable unqualified
                            color: (vm.sourceWarning && index === 4) || !vm.resultMatched ? Theme.error : Theme.onSurface // qmllint disable unqualified
                        }
                    }
                }
            }
        }
    }

    Label {
        objectName: "custom_regex_editor_error"
        Layout.fillWidth: true
        visible: vm.errorMessage !== ""
        text: vm.errorMessage
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.error
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Item { Layout.fillWidth: true }
        ZorvelTextButton {
            objectName: "custom_regex_cancel_edit_button"
            text: "返回列表"
            enabled: !vm.saving
            onClicked: editor.back()
        }
        ZorvelFilledButton {
            objectName: "custom_regex_save_button"
            text: vm.saving ? "保存中…" : "保存规则"
            enabled: !vm.saving
            onClicked: vm.save()
        }
    }
}
