import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The capture strategy sheet: a root page of settings rows (the permission
// links with the Android options, recognition and rules, the booking
// switches) whose rows push the six sub-pages onto the same modal: the three
// single-choice lists, the monitored apps, the excluded keywords and the
// custom pattern rules. Every change goes to the page's settings queue at
// once; every page shows the stored settings.
ZorvelInlineStackModal {
    id: sheet
    objectName: "auto_bill_strategy_sheet_body"
    // The page whose operations the sheet runs, and its Android options flag.
    property AutoBillPageNotifier page // qmllint disable property
    property bool androidOptions: false
    title: vm.title

    AutoBillStrategyNotifier { // qmllint disable property
        id: vm
        page: sheet.page
        androidOptions: sheet.androidOptions
        desktop: Adaptive.isDesktop
        onMessage: (text, ms) => ShellMessages.showShort(text)
    }

    rootComponent: Component {
        ColumnLayout {
            spacing: 16

            ZorvelSettingsSection {
                Layout.fillWidth: true
                visible: vm.androidOptions // qmllint disable unqualified
                title: "采集权限"
                ZorvelValueNavRow {
                    objectName: "auto_bill_open_notif_settings_button"
                    title: "通知栏监听（推荐）"
                    valueText: vm.notificationRow.value // qmllint disable unqualified
                    tone: vm.notificationRow.tone // qmllint disable unqualified
                    enabled: vm.notificationRow.enabled // qmllint disable unqualified
                    hasTapHandler: true
                    onTapped: vm.openNotificationSettings() // qmllint disable unqualified
                }
                ZorvelValueNavRow {
                    objectName: "auto_bill_open_settings_button"
                    title: "无障碍支付识别"
                    valueText: vm.accessibilityRow.value // qmllint disable unqualified
                    tone: vm.accessibilityRow.tone // qmllint disable unqualified
                    enabled: vm.accessibilityRow.enabled // qmllint disable unqualified
                    hasTapHandler: true
                    onTapped: vm.openAccessibilitySettings() // qmllint disable unqualified
                }
            }

            ZorvelSettingsSection {
                Layout.fillWidth: true
                title: "识别与规则"
                ZorvelValueNavRow {
                    objectName: "auto_bill_prompt_mode_segment"
                    visible: vm.androidOptions // qmllint disable unqualified
                    title: "捕获后即时提醒方式"
                    valueText: vm.promptModeValue // qmllint disable unqualified
                    subPage: ({ id: "prompt-mode", title: "捕获后即时提醒方式", component: promptModePage }) // qmllint disable unqualified
                }
                ZorvelValueNavRow {
                    objectName: "auto_bill_strictness_segment"
                    title: "识别过滤强度"
                    valueText: vm.strictnessValue // qmllint disable unqualified
                    subPage: ({ id: "capture-strictness", title: "识别过滤强度", component: strictnessPage }) // qmllint disable unqualified
                }
                ZorvelValueNavRow {
                    objectName: "auto_bill_monitored_apps_section"
                    title: "监控应用范围"
                    valueText: vm.monitoredAppsValue // qmllint disable unqualified
                    subPage: ({ id: "monitored-apps", title: "监控应用范围", component: monitoredAppsPage }) // qmllint disable unqualified
                }
                ZorvelValueNavRow {
                    objectName: "auto_bill_excluded_keywords_row"
                    title: "自定义排除关键词"
                    valueText: vm.keywordsValue // qmllint disable unqualified
                    subPage: ({ id: "excluded-keywords", title: "自定义排除关键词", component: keywordsPage }) // qmllint disable unqualified
                }
                ZorvelValueNavRow {
                    objectName: "auto_bill_strategy_custom_regex_button"
                    title: "自定义正则提取规则"
                    valueText: vm.customRegexValue // qmllint disable unqualified
                    tone: vm.customRegexTone // qmllint disable unqualified
                    subPage: ({ id: "custom-regex", title: "自定义正则提取规则", component: customRegexPage }) // qmllint disable unqualified
                }
                ZorvelValueNavRow {
                    objectName: "auto_bill_voice_long_press_switch"
                    visible: vm.showVoice // qmllint disable unqualified
                    title: "长按「+」语音记账"
                    valueText: vm.voiceValue // qmllint disable unqualified
                    subPage: ({ id: "voice-long-press", title: "长按「+」语音记账", component: voicePage }) // qmllint disable unqualified
                }
            }
            OverlayPermissionWarningStrip {
                objectName: "auto_bill_sheet_overlay_warning"
                buttonObjectName: "auto_bill_sheet_open_overlay_settings_button"
                Layout.fillWidth: true
                visible: vm.overlayWarning // qmllint disable unqualified
                onAuthorize: vm.openOverlaySettings() // qmllint disable unqualified
            }

            ZorvelSettingsSection {
                Layout.fillWidth: true
                title: "入账开关"
                ZorvelSwitchRow {
                    switchObjectName: "auto_bill_auto_confirm_switch"
                    title: "熟店规则自动直接入账"
                    subtitle: "分类与账户齐全且规则允许时免确认入账，支持一键撤销"
                    isOn: vm.autoConfirm // qmllint disable unqualified
                    onSwitched: value => vm.setAutoConfirm(value) // qmllint disable unqualified
                }
                ZorvelSwitchRow {
                    switchObjectName: "auto_bill_home_banner_switch"
                    title: "明细显示待确认提醒横条"
                    subtitle: "有待确认账单时在明细页顶部展示快捷入口"
                    isOn: vm.homeBanner // qmllint disable unqualified
                    onSwitched: value => vm.setHomeBanner(value) // qmllint disable unqualified
                }
                ZorvelSwitchRow {
                    visible: vm.showVoice // qmllint disable unqualified
                    switchObjectName: "auto_bill_voice_auto_confirm_switch"
                    title: "语音要素齐全时直接入账"
                    subtitle: "金额、分类与账户齐全时免确认入账，支持一键撤销"
                    isOn: vm.voiceAutoConfirm // qmllint disable unqualified
                    onSwitched: value => vm.setVoiceAutoConfirm(value) // qmllint disable unqualified
                }
                ZorvelSwitchRow {
                    visible: vm.showVoice // qmllint disable unqualified
                    switchObjectName: "auto_bill_voice_raw_remark_switch"
                    title: "备注保留完整语音原话"
                    subtitle: "关闭时仅提取精简商户或摘要作为账单备注"
                    isOn: vm.voiceRawRemark // qmllint disable unqualified
                    onSwitched: value => vm.setVoiceRawRemark(value) // qmllint disable unqualified
                }
            }
        }
    }

    Component {
        id: promptModePage
        ZorvelOptionListPage {
            items: vm.promptModeChoices // qmllint disable unqualified
            selected: vm.promptModeChoice // qmllint disable unqualified
            popOnSelect: true
            onChosen: value => vm.choosePromptMode(value) // qmllint disable unqualified
        }
    }
    Component {
        id: strictnessPage
        ZorvelOptionListPage {
            items: vm.strictnessChoices // qmllint disable unqualified
            selected: vm.strictnessChoice // qmllint disable unqualified
            popOnSelect: true
            onChosen: value => vm.chooseStrictness(value) // qmllint disable unqualified
        }
    }
    Component {
        id: voicePage
        ZorvelOptionListPage {
            items: vm.voiceChoices // qmllint disable unqualified
            selected: vm.voiceChoice // qmllint disable unqualified
            popOnSelect: true
            onChosen: value => vm.chooseVoice(value) // qmllint disable unqualified
        }
    }
    Component {
        id: customRegexPage
        CustomRegexListBody {}
    }

    Component {
        id: monitoredAppsPage
        ColumnLayout {
            id: apps
            spacing: 0
            // The expanded categories by id; forgotten when the page goes.
            property var expanded: ({})
            property Component titleAction: vm.hasMonitoredList ? resetButton : null // qmllint disable unqualified

            Component {
                id: resetButton
                ZorvelSoftButton {
                    objectName: "auto_bill_monitored_apps_reset_button"
                    compact: true
                    text: "恢复默认"
                    onClicked: vm.resetMonitoredApps() // qmllint disable unqualified
                }
            }

            ZorvelSettingsCard {
                Layout.fillWidth: true
                Repeater {
                    model: vm.categories // qmllint disable unqualified
                    delegate: ItemDelegate {
                        id: block
                        required property appCategoryView modelData
                        readonly property bool open: !!apps.expanded[modelData.id] // qmllint disable unqualified
                        objectName: "auto_bill_app_category_" + modelData.id
                        width: parent ? parent.width : 0
                        leftPadding: 16
                        rightPadding: 12
                        topPadding: 10
                        bottomPadding: 10
                        background: Rectangle { color: block.hovered ? Theme.alpha(Theme.onSurface, 0.04) : "transparent" }
                        onClicked: {
                            const next = Object.assign({}, apps.expanded) // qmllint disable unqualified
                            next[modelData.id] = !block.open
                            apps.expanded = next // qmllint disable unqualified
                        }
                        contentItem: ColumnLayout { // qmllint disable deferred-property-id
                            spacing: 8
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 8
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 2
                                    RowLayout {
                                        spacing: 8
                                        Label {
                                            textFormat: Text.PlainText
                                            text: block.modelData.title
                                            font.pixelSize: 15
                                            font.weight: Font.Medium
                                            color: Theme.onSurface
                                        }
                                        Label {
                                            objectName: "auto_bill_app_category_badge_" + block.modelData.id
                                            textFormat: Text.PlainText
                                            text: block.modelData.badgeText
                                            font.pixelSize: 12
                                            font.weight: Font.DemiBold
                                            color: block.modelData.active ? Theme.primary : Theme.alpha(Theme.onSurfaceVariant, 0.6)
                                        }
                                        ZorvelIcon {
                                            name: block.open ? "expand_less_rounded" : "expand_more_rounded"
                                            implicitWidth: 18
                                            implicitHeight: 18
                                            color: Theme.onSurfaceVariant
                                        }
                                    }
                                    Label {
                                        Layout.fillWidth: true
                                        textFormat: Text.PlainText
                                        text: block.modelData.subtitle
                                        maximumLineCount: 2
                                        elide: Text.ElideRight
                                        wrapMode: Text.Wrap
                                        font.pixelSize: 12
                                        color: Theme.onSurfaceVariant
                                    }
                                }
                                Switch {
                                    objectName: "auto_bill_app_category_switch_" + block.modelData.id
                                    padding: 0
                                    checked: block.modelData.active
                                    onToggled: {
                                        const v = checked
                                        checked = Qt.binding(() => block.modelData.active)
                                        vm.toggleCategory(block.modelData.id, v) // qmllint disable unqualified
                                    }
                                }
                            }
                            Flow {
                                Layout.fillWidth: true
                                visible: block.open
                                spacing: 8
                                Repeater {
                                    model: block.open ? block.modelData.options : []
                                    delegate: ZorvelChip {
                                        id: chip
                                        required property appOptionView modelData
                                        objectName: "auto_bill_app_toggle_" + modelData.id
                                        text: modelData.label
                                        checked: modelData.selected
                                        onToggled: {
                                            const v = checked
                                            checked = Qt.binding(() => chip.modelData.selected)
                                            vm.toggleOption(chip.modelData.id, v) // qmllint disable unqualified
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: keywordsPage
        ZorvelSettingsCard {
            id: keywords
            sidePadding: 14
            topPadding: 12
            bottomPadding: 14

            Connections {
                target: vm // qmllint disable unqualified
                // The field is cleared once the keyword it holds is stored.
                function onKeywordSaved(input) {
                    if (keywordField.text.trim() === input.trim())
                        keywordField.text = ""
                }
            }
            function add() { vm.addKeyword(keywordField.text) } // qmllint disable unqualified

            RowLayout {
                width: parent.width
                spacing: 8
                ZorvelTextField {
                    id: keywordField
                    objectName: "auto_bill_exclude_keyword_input"
                    Layout.fillWidth: true
                    placeholderText: "输入排除词，如：收款分析、生意兴隆"
                    maximumLength: 40
                    EnterKey.type: Qt.EnterKeyDone
                    onAccepted: keywords.add()
                }
                ZorvelSoftButton {
                    objectName: "auto_bill_add_exclude_keyword_button"
                    text: "添加"
                    onClicked: keywords.add()
                }
            }
            Item { width: 1; height: 10 }
            Flow {
                width: parent.width
                spacing: 8
                visible: vm.keywords.length > 0 // qmllint disable unqualified
                Repeater {
                    model: vm.keywords // qmllint disable unqualified
                    delegate: ZorvelChip {
                        required property string modelData
                        objectName: "auto_bill_exclude_chip_" + modelData
                        text: modelData
                        checkable: false
                        removable: true
                        removeObjectName: "auto_bill_exclude_chip_remove_" + modelData
                        onRemoveRequested: vm.removeKeyword(modelData) // qmllint disable unqualified
                    }
                }
            }
            Label {
                width: parent.width
                visible: vm.keywords.length === 0 // qmllint disable unqualified
                text: "包含任一排除词的通知会自动跳过，不进入待确认账单"
                wrapMode: Text.Wrap
                font.pixelSize: 13
                color: Theme.onSurfaceVariant
            }
        }
    }
}
