import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// "记账偏好": defaults and display of record entry, the four fixed entry
// aids, and the editor toolbar's pills (shown, and their order in reorder
// mode). Reached at "/settings" and "/settings/diy-toolbar", and shown by
// the workspace as its "记账偏好" module.
FocusScope {
    id: page
    objectName: "diy-toolbar-settings-page"
    property var route
    // Set by the workspace, which shows the page as one of its modules.
    property bool embedded: false
    property var moduleTarget: ({})
    readonly property bool isModal: !!(route && route.centeredModal)

    EntryPreferenceNotifier { // qmllint disable property
        id: prefs
        onFailed: message => { snack.text = message; snack.open() }
    }

    function close() {
        if (route && route.isRouteLayer === true) {
            route.maybeClose()
            return
        }
        Router.pop()
    }

    readonly property bool settingsEnabled: !prefs.busy && prefs.settingsLoaded
    readonly property var budgetLabels: ({ "off": "已关闭", "auto": "自动", "monthly": "月预算", "yearly": "年预算" })

    Rectangle { anchors.fill: parent; color: Theme.surface }

    DesktopModalEscapeScope {
        anchors.fill: parent
        active: page.isModal
        route: page.route ? page.route : null

        ColumnLayout {
            anchors.fill: parent
            spacing: 0
            ZorvelAppBar {
                Layout.fillWidth: true
                title: "记账偏好"
                isModal: page.isModal
                showBack: !page.embedded && !page.isModal
                onBackRequested: page.close()
                onCloseRequested: page.close()
                actions: [
                    ZorvelTextButton {
                        objectName: "diy-toolbar-reset-btn"
                        text: "恢复默认"
                        enabled: !prefs.busy && prefs.loaded
                        onClicked: prefs.resetAll()
                    }
                ]
            }

            Flickable {
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                contentHeight: column.implicitHeight + 32
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                ColumnLayout {
                    id: column
                    visible: prefs.loaded
                    width: Math.min(parent.width - 32, Adaptive.isDesktop ? 760 : 100000)
                    x: (parent.width - width) / 2
                    y: 16
                    spacing: 18

                    ZorvelSettingsSection {
                        Layout.fillWidth: true
                        title: "默认与显示"
                        ZorvelSwitchRow {
                            objectName: "setting_launch_quick_record_switch"
                            title: "启动时直接打开记账页"
                            subtitle: "冷启动直达记一笔，返回后回到明细"
                            isOn: prefs.launchToQuickRecord
                            enabled: page.settingsEnabled
                            onSwitched: value => prefs.setLaunchToQuickRecord(value)
                        }
                        ZorvelSwitchRow {
                            objectName: "setting_show_balance_change_switch"
                            title: "明细显示余额调整记录"
                            subtitle: "流水中展示余额调整，不计入收支"
                            isOn: prefs.showBalanceChange
                            enabled: page.settingsEnabled
                            onSwitched: value => prefs.setShowBalanceChange(value)
                        }
                    }
                    ZorvelSettingsCard {
                        Layout.fillWidth: true
                        ZorvelValueNavRow {
                            objectName: "setting_default_record_type_segmented"
                            title: "“记一笔”默认类型"
                            valueText: prefs.defaultRecordType === RecordTypes.income ? "收入" : prefs.defaultRecordType === RecordTypes.transfer ? "转账" : "支出"
                            enabled: page.settingsEnabled
                            hasTapHandler: true
                            onTapped: typeSheet.choose([
                                { value: 0, title: "支出", key: "default_record_type_expense" },
                                { value: 1, title: "收入", key: "default_record_type_income" },
                                { value: 2, title: "转账", key: "default_record_type_transfer" }
                            ], prefs.defaultRecordType, "“记一笔”默认类型")
                        }
                        ZorvelValueNavRow {
                            objectName: "setting_show_record_budget_hint_switch"
                            title: "记账页预算提示"
                            valueText: page.budgetLabels[prefs.budgetHintChoice]
                            tone: prefs.budgetHintChoice === "off" ? "muted" : "neutral"
                            enabled: page.settingsEnabled
                            hasTapHandler: true
                            onTapped: hintSheet.choose([
                                { value: "off", title: "已关闭", subtitle: "已关闭记一笔面板实时预算进度提示", key: "budget_hint_option_off" },
                                { value: "auto", title: "自动", subtitle: "优先显示月预算，未设月预算时自动回退年预算", key: "budget_hint_option_auto" },
                                { value: "monthly", title: "月预算", subtitle: "固定显示当前账期的月度分类或总预算进度", key: "budget_hint_option_monthly" },
                                { value: "yearly", title: "年预算", subtitle: "固定显示当前账期的年度分类或总预算进度", key: "budget_hint_option_yearly" }
                            ], prefs.budgetHintChoice, "记账页预算提示")
                        }
                    }

                    ZorvelSettingsSection {
                        objectName: "diy-fixed-switches-section"
                        Layout.fillWidth: true
                        title: "记账辅助"
                        Repeater {
                            model: prefs.fixedSwitches
                            delegate: ZorvelSwitchRow {
                                required property var modelData
                                objectName: "diy-row-" + modelData.key
                                switchObjectName: "diy-switch-" + modelData.key
                                title: modelData.label
                                subtitle: modelData.subtitle
                                isOn: modelData.enabled
                                enabled: !prefs.busy // qmllint disable unqualified
                                onSwitched: value => prefs.setActionEnabled(modelData.key, value)
                            }
                        }
                    }

                    ZorvelSettingsSection {
                        Layout.fillWidth: true
                        title: "工具栏项目"
                        trailingButton: ZorvelSoftButton {
                            objectName: "diy-toolbar-reorder-toggle-btn"
                            compact: true
                            text: prefs.reorderMode ? "完成" : "调整顺序"
                            enabled: !prefs.busy
                            onClicked: prefs.reorderMode = !prefs.reorderMode
                        }
                        Repeater {
                            model: prefs.pills
                            delegate: Item {
                                id: pillRow
                                required property var modelData
                                required property int index
                                objectName: "diy-row-" + modelData.key
                                width: parent ? parent.width : 0
                                implicitHeight: 56
                                ZorvelSwitchRow {
                                    anchors.fill: parent
                                    visible: !prefs.reorderMode // qmllint disable unqualified
                                    switchObjectName: "diy-switch-" + pillRow.modelData.key
                                    title: pillRow.modelData.label
                                    isOn: pillRow.modelData.enabled
                                    enabled: !prefs.busy // qmllint disable unqualified
                                    onSwitched: value => prefs.setActionEnabled(pillRow.modelData.key, value)
                                }
                                RowLayout {
                                    anchors.fill: parent
                                    anchors.leftMargin: 16
                                    anchors.rightMargin: 8
                                    visible: prefs.reorderMode // qmllint disable unqualified
                                    Label {
                                        Layout.fillWidth: true
                                        textFormat: Text.PlainText
                                        text: pillRow.modelData.label
                                        color: Theme.onSurface
                                        font.pixelSize: 15
                                    }
                                    ZorvelIconButton {
                                        objectName: "diy-move-up-" + pillRow.modelData.key
                                        iconName: "keyboard_arrow_down"
                                        rotation: 180
                                        tip: "上移"
                                        enabled: !prefs.busy && pillRow.index > 0 // qmllint disable unqualified
                                        onClicked: prefs.movePill(pillRow.index, pillRow.index - 1) // qmllint disable unqualified
                                    }
                                    ZorvelIconButton {
                                        objectName: "diy-move-down-" + pillRow.modelData.key
                                        iconName: "keyboard_arrow_down"
                                        tip: "下移"
                                        enabled: !prefs.busy && pillRow.index < prefs.pills.length - 1 // qmllint disable unqualified
                                        onClicked: prefs.movePill(pillRow.index, pillRow.index + 1) // qmllint disable unqualified
                                    }
                                    ZorvelIcon {
                                        objectName: "diy-drag-handle-" + pillRow.modelData.key
                                        name: "drag_handle"
                                        implicitWidth: 22
                                        implicitHeight: 22
                                        color: Theme.onSurfaceVariant
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    ZorvelOptionSheet {
        id: typeSheet
        onChosen: value => prefs.setDefaultRecordType(value)
    }
    ZorvelOptionSheet {
        id: hintSheet
        onChosen: value => prefs.setBudgetHintChoice(value)
    }

    ZorvelPopup {
        id: snack
        property alias text: snackLabel.text
        parent: Overlay.overlay
        x: (parent ? parent.width - width : 0) / 2
        y: (parent ? parent.height : 0) - height - 32
        padding: 12
        background: Rectangle { radius: 8; color: Theme.onSurface }
        contentItem: Label { id: snackLabel; color: Theme.surface; font.pixelSize: 14; textFormat: Text.PlainText } // qmllint disable deferred-property-id
        Timer { running: snack.visible; interval: 3000; onTriggered: snack.close() }
    }
}
