import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The custom pattern rules' list: the help text, "新增正则规则", the three
// template chips, then one card per rule in stored order with its switch,
// edit and delete. The editor opens on the nearest inline stack as the
// sub-page "custom-regex-editor"; a deletion asks first. Names, sources and
// patterns show as plain text. Also the capture strategy sheet's
// "custom-regex" sub-page.
ColumnLayout {
    id: body
    objectName: "custom_regex_list_body"
    spacing: 12

    // What the next editor opens with (read once by the editor).
    property string editRuleId: ""
    property int editTemplate: -1

    CustomRegexListNotifier { // qmllint disable property
        id: vm
        onMessage: text => ShellMessages.showShort(text)
    }

    function pushEditor(ruleId, templateIndex) {
        const stack = Kit.findInlineStack(body)
        if (!stack)
            return
        body.editRuleId = ruleId
        body.editTemplate = templateIndex
        stack.push({ id: "custom-regex-editor", title: ruleId !== "" ? "编辑自定义正则规则" : "新增自定义正则规则", // qmllint disable type
                     component: editorPage })
    }

    Component {
        id: editorPage
        CustomRegexEditorBody {
            list: vm // qmllint disable unqualified
            ruleId: body.editRuleId // qmllint disable unqualified
            templateIndex: body.editTemplate // qmllint disable unqualified
        }
    }

    ZorvelConfirm {
        id: deleteConfirm
        property string ruleId: ""
        onAnswered: ok => { if (ok && deleteConfirm.ruleId !== "") vm.deleteRule(deleteConfirm.ruleId) }
    }

    Label {
        Layout.fillWidth: true
        objectName: "custom_regex_intro_text"
        textFormat: Text.PlainText
        text: vm.introText
        wrapMode: Text.Wrap
        font.pixelSize: 13
        color: Theme.onSurfaceVariant
    }
    ZorvelSoftButton {
        objectName: "custom_regex_add_button"
        Layout.fillWidth: true
        iconName: "add"
        text: "新增正则规则"
        onClicked: body.pushEditor("", -1)
    }
    Label { text: "一键基于模板创建"; font.pixelSize: 12; color: Theme.onSurfaceVariant }
    Flow {
        Layout.fillWidth: true
        spacing: 8
        Repeater {
            model: vm.templateLabels
            delegate: ZorvelChip {
                required property int index
                required property string modelData
                objectName: "custom_regex_template_" + index
                text: modelData
                onClicked: body.pushEditor("", index) // qmllint disable unqualified
            }
        }
    }

    ZorvelEmptyState {
        objectName: "custom_regex_empty_state"
        Layout.fillWidth: true
        visible: vm.rules.count === 0
        iconName: "edit_note"
        title: "暂无自定义正则规则"
        description: "内置引擎已覆盖主流支付与银行通知，遇到特殊格式可在此按需添加"
        verticalPadding: 20
    }

    Repeater {
        model: vm.rules
        delegate: ZorvelCard {
            id: card
            required property string ruleId
            required property string name
            required property string typeLabel
            required property string sourceText
            required property string pattern
            required property bool ruleEnabled
            objectName: "custom_regex_rule_" + ruleId
            Layout.fillWidth: true
            color: Theme.nestedSurfaceColor
            padding: 12
            TapHandler { onTapped: body.pushEditor(card.ruleId, -1) } // qmllint disable unqualified
            RowLayout {
                width: parent.width
                spacing: 8
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        Label {
                            Layout.fillWidth: true
                            text: card.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                            color: Theme.onSurface
                        }
                        Rectangle {
                            radius: 8
                            color: Theme.surfaceContainerHighest
                            implicitWidth: typeText.implicitWidth + 14
                            implicitHeight: typeText.implicitHeight + 4
                            Label {
                                id: typeText
                                anchors.centerIn: parent
                                textFormat: Text.PlainText
                                text: card.typeLabel
                                font.pixelSize: 11
                                color: Theme.onSurfaceVariant
                            }
                        }
                    }
                    Label {
                        Layout.fillWidth: true
                        visible: card.sourceText !== ""
                        text: card.sourceText
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 12
                        color: Theme.onSurfaceVariant
                    }
                    Label {
                        Layout.fillWidth: true
                        text: card.pattern
                        textFormat: Text.PlainText
                        wrapMode: Text.WrapAnywhere
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        font.family: "monospace"
                        font.pixelSize: 12
                        color: Theme.onSurfaceVariant
                    }
                }
                Switch {
                    objectName: "custom_regex_toggle_" + card.ruleId
                    checked: card.ruleEnabled
                    onToggled: {
                        const v = checked
                        checked = Qt.binding(() => card.ruleEnabled)
                        vm.toggleRule(card.ruleId, v)
                    }
                }
                ZorvelIconButton {
                    objectName: "custom_regex_edit_" + card.ruleId
                    iconName: "edit_outlined"
                    size: 36
                    glyphSize: 20
                    tip: "编辑"
                    onClicked: body.pushEditor(card.ruleId, -1) // qmllint disable unqualified
                }
                ZorvelIconButton {
                    objectName: "custom_regex_delete_" + card.ruleId
                    iconName: "delete_outlined"
                    size: 36
                    glyphSize: 20
                    iconColor: Theme.error
                    tip: "删除"
                    onClicked: {
                        deleteConfirm.ruleId = card.ruleId // qmllint disable unqualified
                        deleteConfirm.ask("删除自定义正则规则？", "删除后将不再按「" + card.name + "」提取通知文本。", "删除")
                    }
                }
            }
        }
    }
}
