import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// "映射规则": the header card with its two buttons, then one card per learned
// keyword rule, newest first, with its badge and detail line; a card or its
// edit button asks for the editor, the delete button for the deletion. The
// tab keeps no state; the page opens the panels and deletes. Keywords,
// names and remarks show as plain text.
Item {
    id: view
    signal addRequested()
    signal customRulesRequested()
    signal editRequested(var ruleId)
    signal deleteRequested(var ruleId, string keyword)

    RulesTabNotifier { // qmllint disable property
        id: tab
    }

    ZorvelErrorView {
        anchors.fill: parent
        visible: tab.error !== ""
        error: tab.error
        onRetry: tab.retry()
    }
    ZorvelLoading {
        anchors.centerIn: parent
        visible: tab.loading
    }

    ListView {
        id: list
        objectName: "auto_bill_rules_list"
        anchors.fill: parent
        visible: tab.error === "" && !tab.loading
        clip: true
        spacing: 8
        bottomMargin: 16
        model: tab.rules
        header: Column {
            width: list.width // qmllint disable unqualified
            spacing: 8
            bottomPadding: 8
            ZorvelFormCard {
                width: parent.width
                title: "关键词自动映射"
                subtitle: "按关键词长度优先匹配商户名、卡号后四位或支付渠道，满足分类与账户双齐全时可开启熟店自动入账。"
                GridLayout {
                    columns: width >= 460 ? 2 : 1
                    columnSpacing: 8
                    rowSpacing: 8
                    ZorvelSoftButton {
                        objectName: "auto_bill_add_rule_button"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        iconName: "add"
                        text: "新增映射规则"
                        onClicked: view.addRequested() // qmllint disable unqualified
                    }
                    ZorvelSoftButton {
                        objectName: "auto_bill_custom_regex_button"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        iconName: "edit_note"
                        text: tab.customRegexButtonText // qmllint disable unqualified
                        onClicked: view.customRulesRequested() // qmllint disable unqualified
                    }
                }
            }
            ZorvelEmptyState {
                objectName: "auto_bill_rules_empty"
                width: parent.width
                visible: tab.rules.count === 0 // qmllint disable unqualified
                iconName: "label_outlined"
                title: "暂无映射规则"
                description: "添加商户或卡号关键词后，识别账单时可自动匹配分类与资金账户"
            }
        }
        delegate: ZorvelCard {
            id: card
            required property var ruleId
            required property string keyword
            required property string badge
            required property bool highlighted
            required property string detail
            objectName: "auto_bill_rule_" + ruleId
            width: list.width // qmllint disable unqualified
            padding: 12
            TapHandler { onTapped: view.editRequested(card.ruleId) } // qmllint disable unqualified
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
                            text: card.keyword
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                            color: Theme.onSurface
                        }
                        Rectangle {
                            objectName: "auto_bill_rule_auto_badge_" + card.ruleId
                            readonly property string text: card.badge
                            radius: 8
                            color: card.highlighted ? Theme.primaryContainer : Theme.surfaceContainerHighest
                            implicitWidth: badgeLabel.implicitWidth + 14
                            implicitHeight: badgeLabel.implicitHeight + 4
                            Label {
                                id: badgeLabel
                                anchors.centerIn: parent
                                textFormat: Text.PlainText
                                text: card.badge
                                font.pixelSize: 11
                                color: card.highlighted ? Theme.onPrimaryContainer : Theme.onSurfaceVariant
                            }
                        }
                    }
                    Label {
                        Layout.fillWidth: true
                        visible: text !== ""
                        text: card.detail
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 12
                        color: Theme.onSurfaceVariant
                    }
                }
                ZorvelIconButton {
                    objectName: "auto_bill_edit_rule_" + card.ruleId
                    iconName: "edit_outlined"
                    size: 36
                    glyphSize: 20
                    tip: "编辑规则"
                    onClicked: view.editRequested(card.ruleId) // qmllint disable unqualified
                }
                ZorvelIconButton {
                    objectName: "auto_bill_delete_rule_" + card.ruleId
                    iconName: "delete_outlined"
                    size: 36
                    glyphSize: 20
                    iconColor: Theme.error
                    tip: "删除规则"
                    onClicked: view.deleteRequested(card.ruleId, card.keyword) // qmllint disable unqualified
                }
            }
        }
    }
}
