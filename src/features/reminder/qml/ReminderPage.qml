import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The reminders ("/reminders"): the delivery notices, the daily bookkeeping
// reminders (new, edit, delete) and the four due-reminder switches with their
// shared schedule. Every write resynchronises the system notifications.
FocusScope {
    id: page
    objectName: "reminder_page"
    property var route
    // Set by the workspace, which shows the page as one of its modules.
    property bool embedded: false
    property var moduleTarget: ({})
    readonly property bool isModal: !!(route && route.centeredModal)
    property string snackText: ""

    ReminderNotifier { // qmllint disable property
        id: vm
        onMessage: text => page.snack(text)
    }

    // Back in the foreground: the permission may have changed meanwhile.
    Connections {
        target: Qt.application
        function onStateChanged() {
            if (Qt.application.state === Qt.ApplicationActive) // qmllint disable type
                vm.refreshDelivery()
        }
    }

    function snack(text) { snackText = text; snackTimer.restart() }
    function openEditor(item) {
        editorModal.open({ vm: vm, existing: item || null })
    }
    function openSchedule() {
        scheduleModal.open({ vm: vm })
    }
    function askDelete(item) {
        page.pendingDelete = item.id
        confirm.ask("确认删除此提醒？", "删除后将不再按时发送「每天 " + item.hhmm + "」的记账提醒。", "删除")
    }
    property int pendingDelete: -1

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
                title: "记账提醒"
                isModal: page.isModal
                showBack: !page.embedded && !page.isModal && Router.canPop()
                onBackRequested: Router.pop()
                onCloseRequested: Router.pop()
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                ZorvelLoading { anchors.centerIn: parent; visible: vm.loading }
                Label {
                    anchors.centerIn: parent
                    visible: !vm.loading && vm.error !== ""
                    textFormat: Text.PlainText
                    text: vm.error
                    color: Theme.error
                }

                Flickable {
                    id: flick
                    visible: !vm.loading && vm.error === ""
                    anchors.fill: parent
                    contentHeight: body.implicitHeight + 32
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}

                    ColumnLayout {
                        id: body
                        y: 12
                        x: (flick.width - width) / 2
                        width: Math.min(flick.width - 24, Adaptive.isDesktop ? 780 : 100000)
                        spacing: 16

                        Rectangle {
                            objectName: "reminder_permission_banner"
                            visible: vm.showPermissionBanner
                            Layout.fillWidth: true
                            implicitHeight: permRow.implicitHeight + 20
                            radius: 12
                            color: Theme.alpha(Theme.error, 0.10)
                            RowLayout {
                                id: permRow
                                anchors.fill: parent
                                anchors.margins: 10
                                spacing: 10
                                ZorvelIcon { name: "notifications_active_outlined"; color: Theme.error; width: 20; height: 20 }
                                Label {
                                    Layout.fillWidth: true
                                    text: "系统通知权限未开启，到点后可能无法收到记账或到期提醒"
                                    wrapMode: Text.Wrap
                                    color: Theme.onSurface
                                }
                                ZorvelSoftButton {
                                    objectName: "reminder_permission_action"
                                    compact: true
                                    text: "去开启"
                                    onClicked: vm.enablePermission()
                                }
                            }
                        }

                        ZorvelCard {
                            objectName: "reminder_android_protection_card"
                            visible: vm.showProtectionCard
                            Layout.fillWidth: true
                            ColumnLayout {
                                width: parent.width
                                spacing: 8
                                RowLayout {
                                    spacing: 8
                                    ZorvelIcon { name: "verified_user_rounded"; color: Theme.primary; width: 20; height: 20 }
                                    Label { text: "后台准时送达保护"; font.weight: Font.DemiBold; color: Theme.onSurface }
                                }
                                Label {
                                    Layout.fillWidth: true
                                    text: "开启系统精确闹钟与电池无限制策略后，划掉后台进程仍可准点发出提醒。"
                                    wrapMode: Text.Wrap
                                    color: Theme.onSurfaceVariant
                                }
                                Flow {
                                    Layout.fillWidth: true
                                    spacing: 8
                                    ZorvelSoftButton {
                                        objectName: "reminder_exact_alarm_action"
                                        visible: vm.showExactAlarmAction
                                        compact: true
                                        text: "开启精确闹钟"
                                        onClicked: vm.openExactAlarmSettings()
                                    }
                                    ZorvelSoftButton {
                                        objectName: "reminder_battery_opt_action"
                                        visible: vm.showBatteryAction
                                        compact: true
                                        text: "设为电池无限制"
                                        onClicked: vm.openBatterySettings()
                                    }
                                    ZorvelSoftButton {
                                        objectName: "reminder_autostart_action"
                                        visible: vm.showAutostartAction
                                        compact: true
                                        text: "自启动设置"
                                        onClicked: vm.openAutostartSettings()
                                    }
                                }
                            }
                        }

                        Rectangle {
                            objectName: "reminder_limited_env_banner"
                            visible: vm.showLimitedBanner
                            Layout.fillWidth: true
                            implicitHeight: limitedRow.implicitHeight + 20
                            radius: 12
                            color: Theme.alpha(Theme.onSurface, 0.06)
                            RowLayout {
                                id: limitedRow
                                anchors.fill: parent
                                anchors.margins: 10
                                spacing: 10
                                ZorvelIcon { name: "notifications_active_outlined"; color: Theme.onSurfaceVariant; width: 20; height: 20 }
                                Label {
                                    Layout.fillWidth: true
                                    textFormat: Text.PlainText
                                    text: vm.limitedText
                                    wrapMode: Text.Wrap
                                    color: Theme.onSurface
                                }
                            }
                        }

                        ZorvelSettingsSection {
                            objectName: "daily_reminder_card"
                            Layout.fillWidth: true
                            title: "每日记账提醒"
                            trailingButton: ZorvelSoftButton {
                                objectName: "add_reminder_fab"
                                compact: true
                                iconName: "add"
                                text: "新建提醒"
                                onClicked: page.openEditor(null)
                            }

                            ZorvelValueNavRow {
                                objectName: "reminder_empty_state"
                                visible: vm.items.length === 0
                                width: parent ? parent.width : 0
                                title: "暂未添加每日定时提醒"
                                valueText: "点此添加每日定时记账提醒"
                                hasTapHandler: true
                                onTapped: page.openEditor(null)
                            }

                            Repeater {
                                model: vm.items
                                ItemDelegate {
                                    id: entryDelegate
                                    required property var modelData
                                    objectName: "reminder_item_" + modelData.id
                                    width: parent ? parent.width : 0
                                    leftPadding: 16
                                    rightPadding: 8
                                    onClicked: page.openEditor(modelData) // qmllint disable unqualified
                                    contentItem: RowLayout {
                                        spacing: 8
                                        ColumnLayout {
                                            Layout.fillWidth: true
                                            spacing: 2
                                            Label {
                                                textFormat: Text.PlainText
                                                text: entryDelegate.modelData.timeText
                                                color: Theme.onSurface
                                                font.pixelSize: 16
                                                font.weight: Font.DemiBold
                                            }
                                            Label {
                                                Layout.fillWidth: true
                                                textFormat: Text.PlainText
                                                text: entryDelegate.modelData.displayTip
                                                color: Theme.onSurfaceVariant
                                                maximumLineCount: 2
                                                wrapMode: Text.Wrap
                                                elide: Text.ElideRight
                                            }
                                        }
                                        ZorvelIconButton {
                                            objectName: "edit_reminder_" + entryDelegate.modelData.id
                                            iconName: "edit_outlined"
                                            tip: "编辑"
                                            onClicked: page.openEditor(modelData) // qmllint disable unqualified
                                        }
                                        ZorvelIconButton {
                                            objectName: "delete_reminder_" + entryDelegate.modelData.id
                                            iconName: "delete_outlined"
                                            tip: "删除"
                                            onClicked: page.askDelete(modelData) // qmllint disable unqualified
                                        }
                                    }
                                }
                            }
                        }

                        ZorvelSettingsSection {
                            objectName: "due_reminder_card"
                            Layout.fillWidth: true
                            title: "账务到期提醒"

                            Repeater {
                                model: [
                                    { key: "credit", id: "due_credit_repay_switch", title: "信用账户还款提醒" },
                                    { key: "deposit", id: "due_fixed_deposit_switch", title: "定期存款到期提醒" },
                                    { key: "debt", id: "due_debt_switch", title: "借贷到期提醒" },
                                    { key: "periodic", id: "due_periodic_switch", title: "周期记账执行提醒" }
                                ]
                                ZorvelSwitchRow {
                                    required property var modelData
                                    width: parent ? parent.width : 0
                                    switchObjectName: modelData.id
                                    title: modelData.title
                                    enabled: !vm.settingsSaving // qmllint disable unqualified
                                    subtitle: modelData.key === "credit" ? vm.creditSubtitle
                                        : modelData.key === "deposit" ? vm.depositSubtitle
                                        : modelData.key === "debt" ? vm.debtSubtitle : vm.periodicSubtitle
                                    isOn: modelData.key === "credit" ? vm.creditRepayEnabled
                                        : modelData.key === "deposit" ? vm.fixedDepositEnabled
                                        : modelData.key === "debt" ? vm.debtDueEnabled : vm.periodicEnabled
                                    onSwitched: value => {
                                        if (modelData.key === "credit") vm.setCreditDue(value) // qmllint disable unqualified
                                        else if (modelData.key === "deposit") vm.setDepositDue(value) // qmllint disable unqualified
                                        else if (modelData.key === "debt") vm.setDebtDue(value) // qmllint disable unqualified
                                        else vm.setPeriodicDue(value) // qmllint disable unqualified
                                    }
                                }
                            }
                            ZorvelValueNavRow {
                                objectName: "due_reminder_schedule_tile"
                                width: parent ? parent.width : 0
                                title: "提醒时间与提前天数"
                                valueText: vm.scheduleSummary
                                tone: "neutral"
                                enabled: !vm.settingsSaving
                                hasTapHandler: true
                                onTapped: page.openSchedule()
                            }
                        }
                    }
                }

                Rectangle {
                    visible: snackTimer.running
                    anchors.bottom: parent.bottom
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.bottomMargin: 16
                    width: snackLabel.implicitWidth + 32
                    height: 40
                    radius: 8
                    color: Theme.onSurface
                    Label {
                        id: snackLabel
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
                        text: page.snackText
                        color: Theme.surface
                    }
                }
                Timer { id: snackTimer; interval: 3000 }
            }
        }
    }

    ZorvelConfirm {
        id: confirm
        onAnswered: confirmed => {
            const id = page.pendingDelete
            page.pendingDelete = -1
            if (confirmed && id >= 0) vm.deleteReminder(id)
        }
    }

    AdaptiveSheetOrDialog {
        id: editorModal
        maxDialogWidth: 460
        dialogObjectName: "reminder_editor_dialog"
        content: Component { ReminderEditorDialog {} }
    }
    AdaptiveSheetOrDialog {
        id: scheduleModal
        maxDialogWidth: 460
        dialogObjectName: "due_schedule_sheet"
        content: Component { DueScheduleSheet {} }
    }
}
