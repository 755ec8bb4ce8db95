import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// "同步与备份策略": what a backup holds, the cloud store and its connection,
// this device's name, the cloud sync triggers, the cloud archive and the
// local automatic backups, in five sections; choices with several values open
// a sub-page of the same sheet. The sheet saves nothing itself: every control
// calls an action of the backup page (`page`), and the rows follow the stored
// values as they change. `open(pageBusy)` shows it.
Item {
    id: root
    property BackupPageNotifier page
    readonly property bool isOpen: modal.isOpen

    function open(pageBusy) {
        strategy.pageBusy = pageBusy
        modal.open({})
    }

    BackupStrategyNotifier { // qmllint disable property
        id: strategy
    }

    AdaptiveSheetOrDialog {
        id: modal
        maxDialogWidth: 520
        dialogObjectName: "backup_strategy_dialog"
        content: Component {
            ZorvelInlineStackModal {
                objectName: "backup_strategy_sheet"
                title: "同步与备份策略"
                rootComponent: mainPage // qmllint disable unqualified
            }
        }
    }

    function optionItems(options, prefix) {
        return options.map(o => ({ value: o.off ? -1 : o.value, title: o.text,
                                   key: prefix + (o.off ? "off" : o.value) }))
    }
    function selectedOf(options) {
        for (let i = 0; i < options.length; ++i)
            if (options[i].selected) return options[i].off ? -1 : options[i].value
        return undefined
    }

    Component {
        id: mainPage
        ColumnLayout {
            id: mainColumn
            spacing: 16
            readonly property bool off: strategy.disabled // qmllint disable unqualified
            readonly property var c: strategy.connection // qmllint disable unqualified
            readonly property var t: strategy.triggers // qmllint disable unqualified
            readonly property bool cloudOn: c.configured && !off

            ZorvelSettingsSection {
                Layout.fillWidth: true
                title: Adaptive.isDesktop ? "备份内容" : "备份内容与入口"
                ZorvelSwitchRow {
                    switchObjectName: "include_attachments_switch"
                    title: "包含账单图片附件"
                    isOn: mainColumn.c.includeAttachments
                    enabled: !mainColumn.off
                    onSwitched: value => root.page.setIncludeAttachments(value)
                }
                ZorvelSwitchRow {
                    visible: !Adaptive.isDesktop
                    switchObjectName: "backup_show_home_quick_entry_switch"
                    title: "明细页顶栏快捷按钮"
                    isOn: mainColumn.c.showHomeQuickEntry
                    enabled: !mainColumn.off
                    onSwitched: value => root.page.setShowHomeQuickEntry(value)
                }
                ZorvelSwitchRow {
                    visible: !Adaptive.isDesktop
                    switchObjectName: "backup_show_me_quick_entry_switch"
                    title: "更多页顶部快捷卡片"
                    isOn: mainColumn.c.showMeQuickEntry
                    enabled: !mainColumn.off
                    onSwitched: value => root.page.setShowMeQuickEntry(value)
                }
            }

            ZorvelSettingsSection {
                id: connectionSection
                Layout.fillWidth: true
                title: "云同步配置"
                ZorvelValueNavRow {
                    objectName: "cloud_backend_selector"
                    title: "云存储服务"
                    valueText: mainColumn.c.backendLabel
                    enabled: !mainColumn.off
                    subPage: ({ id: "cloud-backend", title: "云存储服务", component: backendPage }) // qmllint disable unqualified
                }
                ZorvelValueNavRow {
                    objectName: "open_webdav_config_button"
                    visible: mainColumn.c.webDavSelected
                    title: "WebDAV 服务器配置"
                    valueText: mainColumn.c.connectionText
                    tone: mainColumn.c.configured ? "primary" : "warning"
                    enabled: !mainColumn.off
                    subPage: ({ id: "webdav-config", title: "WebDAV 服务器配置", component: webDavPage }) // qmllint disable unqualified
                }
                ZorvelValueNavRow {
                    objectName: "open_s3_config_button"
                    visible: mainColumn.c.s3Selected
                    title: "S3 对象存储配置"
                    valueText: mainColumn.c.connectionText
                    tone: mainColumn.c.configured ? "primary" : "warning"
                    enabled: !mainColumn.off
                    subPage: ({ id: "s3-config", title: "S3 对象存储配置", component: s3Page }) // qmllint disable unqualified
                }
                ZorvelValueNavRow {
                    objectName: "edit_sync_device_name_button"
                    title: "本机设备标识"
                    valueText: mainColumn.c.deviceName
                    enabled: !mainColumn.off
                    subPage: ({ id: "rename-device", title: "修改本机设备标识", component: renamePage }) // qmllint disable unqualified
                }
            }

            ZorvelSettingsSection {
                id: syncSection
                Layout.fillWidth: true
                title: "云端自动同步"
                ZorvelSwitchRow {
                    switchObjectName: "cloud_sync_trigger_startup"
                    title: "启动 / 窗口激活时自动同步"
                    isOn: mainColumn.t.cloudStartup
                    enabled: mainColumn.cloudOn
                    onSwitched: value => root.page.cloudPolicy.setOnStartup(value)
                }
                ZorvelSwitchRow {
                    switchObjectName: "cloud_sync_trigger_exit"
                    title: "退出 / 切入后台时自动同步"
                    isOn: mainColumn.t.cloudExit
                    enabled: mainColumn.cloudOn
                    onSwitched: value => root.page.cloudPolicy.setOnExit(value)
                }
                footer: Column {
                    spacing: 8
                    ZorvelSettingsCard {
                        width: parent.width
                        ZorvelValueNavRow {
                            objectName: "cloud_sync_idle_minutes_selector"
                            title: "记账变更静置后自动同步"
                            valueText: mainColumn.t.cloudIdleText
                            enabled: mainColumn.cloudOn
                            subPage: ({ id: "cloud-sync-idle", title: "记账变更静置后自动同步", component: cloudIdlePage }) // qmllint disable unqualified
                        }
                        ZorvelValueNavRow {
                            objectName: "cloud_sync_schedule_interval_selector"
                            title: "定时周期自动同步"
                            valueText: mainColumn.t.cloudScheduleText
                            enabled: mainColumn.cloudOn
                            subPage: ({ id: "cloud-sync-schedule", title: "定时周期自动同步", component: cloudSchedulePage }) // qmllint disable unqualified
                        }
                    }
                    Label {
                        visible: !mainColumn.c.configured
                        x: 4
                        width: parent.width - 8
                        text: "配置并启用 WebDAV 或 S3 后可开启自动云同步"
                        font.pixelSize: 12
                        color: Theme.onSurfaceVariant
                        wrapMode: Text.Wrap
                    }
                }
            }

            ZorvelSettingsSection {
                id: archiveSection
                Layout.fillWidth: true
                title: "云端自动备份"
                ZorvelSwitchRow {
                    switchObjectName: "auto_backup_switch"
                    title: "24 小时自动云端归档备份"
                    isOn: mainColumn.t.cloudArchive
                    enabled: mainColumn.cloudOn
                    onSwitched: value => root.page.setAutoBackupEnabled(value)
                }
                footer: Column {
                    spacing: 8
                    ZorvelSettingsCard {
                        width: parent.width
                        ZorvelValueNavRow {
                            objectName: "cloud_backup_keep_count_selector"
                            title: "云端备份保留份数"
                            valueText: mainColumn.t.cloudKeepText
                            enabled: mainColumn.cloudOn
                            subPage: ({ id: "cloud-backup-keep-count", title: "云端备份保留份数", component: cloudKeepPage }) // qmllint disable unqualified
                        }
                    }
                    Label {
                        visible: !mainColumn.c.configured
                        x: 4
                        width: parent.width - 8
                        text: "配置并启用 WebDAV 或 S3 后可开启自动云端归档"
                        font.pixelSize: 12
                        color: Theme.onSurfaceVariant
                        wrapMode: Text.Wrap
                    }
                }
            }

            ZorvelSettingsSection {
                id: localSection
                Layout.fillWidth: true
                title: "本地自动备份"
                ZorvelSwitchRow {
                    switchObjectName: "local_backup_trigger_startup"
                    title: "启动 App 时自动备份"
                    isOn: mainColumn.t.localStartup
                    enabled: !mainColumn.off
                    onSwitched: value => root.page.localPolicy.setOnStartup(value)
                }
                ZorvelSwitchRow {
                    switchObjectName: "local_backup_trigger_exit"
                    title: "退出 / 切入后台时自动备份"
                    isOn: mainColumn.t.localExit
                    enabled: !mainColumn.off
                    onSwitched: value => root.page.localPolicy.setOnExit(value)
                }
                footer: ZorvelSettingsCard {
                    ZorvelValueNavRow {
                        objectName: "local_backup_idle_minutes_selector"
                        title: "记账变更静置后自动备份"
                        valueText: mainColumn.t.localIdleText
                        enabled: !mainColumn.off
                        subPage: ({ id: "local-backup-idle", title: "记账变更静置后自动备份", component: localIdlePage }) // qmllint disable unqualified
                    }
                    ZorvelValueNavRow {
                        objectName: "local_backup_schedule_interval_selector"
                        title: "定时周期自动备份"
                        valueText: mainColumn.t.localScheduleText
                        enabled: !mainColumn.off
                        subPage: ({ id: "local-backup-schedule", title: "定时周期自动备份", component: localSchedulePage }) // qmllint disable unqualified
                    }
                    ZorvelValueNavRow {
                        objectName: "local_backup_keep_count_selector"
                        title: "本地备份保留份数"
                        valueText: mainColumn.t.localKeepText
                        enabled: !mainColumn.off
                        subPage: ({ id: "local-backup-keep-count", title: "本地备份保留份数", component: localKeepPage }) // qmllint disable unqualified
                    }
                }
            }
        }
    }

    Component {
        id: backendPage
        ZorvelOptionListPage {
            popOnSelect: true
            selected: strategy.connection.noneSelected ? "none" : (strategy.connection.webDavSelected ? "webdav" : "s3") // qmllint disable unqualified
            items: [
                { value: "none", title: "不使用云同步", key: "cloud_backend_option_none" },
                { value: "webdav", title: "WebDAV", key: "cloud_backend_option_webdav" },
                { value: "s3", title: "S3 对象存储", key: "cloud_backend_option_s3" }
            ]
            onChosen: value => {
                if (value === "none") root.page.selectNoCloudBackend()
                else if (value === "webdav") root.page.selectWebDavBackend()
                else root.page.selectS3Backend()
            }
        }
    }
    Component {
        id: cloudIdlePage
        ZorvelOptionListPage {
            popOnSelect: true
            selected: root.selectedOf(strategy.cloudIdleOptions) // qmllint disable unqualified
            items: root.optionItems(strategy.cloudIdleOptions, "cloud_sync_idle_option_") // qmllint disable unqualified
            onChosen: value => root.page.cloudPolicy.chooseIdleMinutes(value)
        }
    }
    Component {
        id: cloudSchedulePage
        ZorvelOptionListPage {
            popOnSelect: true
            selected: root.selectedOf(strategy.cloudScheduleOptions) // qmllint disable unqualified
            items: root.optionItems(strategy.cloudScheduleOptions, "cloud_sync_schedule_option_") // qmllint disable unqualified
            onChosen: value => root.page.cloudPolicy.chooseScheduleMinutes(value)
        }
    }
    Component {
        id: cloudKeepPage
        ZorvelOptionListPage {
            popOnSelect: true
            selected: root.selectedOf(strategy.cloudKeepOptions) // qmllint disable unqualified
            items: root.optionItems(strategy.cloudKeepOptions, "cloud_backup_keep_option_") // qmllint disable unqualified
            onChosen: value => root.page.cloudPolicy.setKeepCount(value)
        }
    }
    Component {
        id: localIdlePage
        ZorvelOptionListPage {
            popOnSelect: true
            selected: root.selectedOf(strategy.localIdleOptions) // qmllint disable unqualified
            items: root.optionItems(strategy.localIdleOptions, "local_backup_idle_option_") // qmllint disable unqualified
            onChosen: value => root.page.localPolicy.chooseIdleMinutes(value)
        }
    }
    Component {
        id: localSchedulePage
        ZorvelOptionListPage {
            popOnSelect: true
            selected: root.selectedOf(strategy.localScheduleOptions) // qmllint disable unqualified
            items: root.optionItems(strategy.localScheduleOptions, "local_backup_schedule_option_") // qmllint disable unqualified
            onChosen: value => root.page.localPolicy.chooseScheduleMinutes(value)
        }
    }
    Component {
        id: localKeepPage
        ZorvelOptionListPage {
            popOnSelect: true
            selected: root.selectedOf(strategy.localKeepOptions) // qmllint disable unqualified
            items: root.optionItems(strategy.localKeepOptions, "local_backup_keep_option_") // qmllint disable unqualified
            onChosen: value => root.page.localPolicy.setKeepCount(value)
        }
    }
    // The connection forms: a save or a clear tells the page and goes back.
    Component {
        id: webDavPage
        WebDavConfigFormBody {
            id: webDavForm
            embedded: true
            // The two buttons stay in sight below the form (footerAction).
            showActions: false
            onCloudConfigChanged: cleared => {
                root.page.cloudConfigChanged(cleared) // qmllint disable unqualified
                const stack = Kit.findInlineStack(webDavForm)
                if (stack) Qt.callLater(() => stack.pop()) // qmllint disable type
            }
            property Component titleAction: Component {
                ZorvelTextButton {
                    objectName: "webdav_clear_config_button"
                    visible: webDavForm.isConfigured // qmllint disable unqualified
                    enabled: !webDavForm.busy // qmllint disable unqualified
                    compact: true
                    text: "清除配置"
                    onClicked: webDavForm.handleClear() // qmllint disable unqualified
                }
            }
            property Component footerAction: Component {
                RowLayout {
                    spacing: 12
                    ZorvelSoftButton {
                        objectName: "webdav_test_connection_button"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        text: "测试连接"
                        iconName: "wifi_rounded"
                        enabled: !webDavForm.busy // qmllint disable unqualified
                        onClicked: webDavForm.handleTestConnection() // qmllint disable unqualified
                    }
                    ZorvelFilledButton {
                        objectName: "webdav_save_config_button"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        text: "保存配置"
                        enabled: !webDavForm.busy // qmllint disable unqualified
                        onClicked: webDavForm.handleSave() // qmllint disable unqualified
                    }
                }
            }
        }
    }
    Component {
        id: s3Page
        S3ConfigFormBody {
            id: s3Form
            embedded: true
            // The two buttons stay in sight below the form (footerAction).
            showActions: false
            onCloudConfigChanged: cleared => {
                root.page.cloudConfigChanged(cleared) // qmllint disable unqualified
                const stack = Kit.findInlineStack(s3Form)
                if (stack) Qt.callLater(() => stack.pop()) // qmllint disable type
            }
            property Component titleAction: Component {
                ZorvelTextButton {
                    objectName: "s3_clear_config_button"
                    visible: s3Form.isConfigured // qmllint disable unqualified
                    enabled: !s3Form.busy // qmllint disable unqualified
                    compact: true
                    text: "清除配置"
                    onClicked: s3Form.handleClear() // qmllint disable unqualified
                }
            }
            property Component footerAction: Component {
                RowLayout {
                    spacing: 12
                    ZorvelSoftButton {
                        objectName: "s3_test_connection_button"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        text: "测试连接"
                        iconName: "wifi_rounded"
                        enabled: !s3Form.busy // qmllint disable unqualified
                        onClicked: s3Form.handleTestConnection() // qmllint disable unqualified
                    }
                    ZorvelFilledButton {
                        objectName: "s3_save_config_button"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        text: "保存配置"
                        enabled: !s3Form.busy // qmllint disable unqualified
                        onClicked: s3Form.handleSave() // qmllint disable unqualified
                    }
                }
            }
        }
    }

    Component {
        id: renamePage
        ColumnLayout {
            id: rename
            objectName: "rename_sync_device_dialog"
            spacing: 12
            // The view model's flag: a second submit while one is stored does
            // nothing.
            readonly property bool saving: root.page.savingDeviceName // qmllint disable unqualified
            function submit() {
                root.page.saveDeviceName(nameField.text) // qmllint disable unqualified
            }
            Connections {
                target: root.page // qmllint disable unqualified
                function onDeviceNameSaved(saved) {
                    const stack = saved ? Kit.findInlineStack(rename) : null
                    if (stack) Qt.callLater(() => stack.pop()) // qmllint disable type
                }
            }
            Label {
                text: "设备名称"
                color: Theme.onSurfaceVariant
                font.pixelSize: 13
            }
            ZorvelTextField {
                id: nameField
                objectName: "sync_device_name_input"
                Layout.fillWidth: true
                placeholderText: "例如：家用台式机 / 随身手机"
                text: strategy.connection.deviceName // qmllint disable unqualified
                maximumLength: 40
                enabled: !rename.saving
                Component.onCompleted: forceActiveFocus()
                onAccepted: rename.submit()
            }
            Label {
                Layout.alignment: Qt.AlignRight
                textFormat: Text.PlainText
                text: nameField.length + " / 40"
                color: Theme.onSurfaceVariant
                font.pixelSize: 12
            }
            ZorvelFilledButton {
                objectName: "save_sync_device_name_button"
                Layout.fillWidth: true
                text: rename.saving ? "保存中…" : "保存"
                enabled: !rename.saving
                onClicked: rename.submit()
            }
        }
    }
}
