import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The backup page ("/backup", "云同步与备份"): the progress banner while an
// action or a sync runs, then up to four cards in a scrolling column (at most
// 780 wide on the desktop): the status strip, the cloud sync card with its
// back-off and conflict banners, the local backups with the external folder
// and the cloud backups of the selected backend. The view model runs every
// action; the page asks the confirmations first.
FocusScope {
    id: page
    objectName: "backup_page"
    property var route
    property bool embedded: false
    property var moduleTarget: ({})
    readonly property bool isModal: !!(route && route.centeredModal)
    readonly property bool narrow: width < 420

    // What the open confirmation does with its answer.
    property var pendingAnswer: null

    BackupPageNotifier { // qmllint disable property
        id: vm
        desktopLayout: Adaptive.isDesktop
        onMessage: text => ShellMessages.showShort(text)
        onForcedRestoreAsked: (title, text) => page.ask(title, text, "强制覆盖",
                                                        confirmed => vm.answerForcedRestore(confirmed))
        onImportConfirmAsked: fileName => page.ask("确认从文件恢复？",
            "将先校验「" + fileName + "」完整性，校验通过后覆盖当前全部账务与配置数据。", "确认恢复",
            confirmed => { if (confirmed) vm.restorePickedFile(); else vm.dropPickedFile() })
        onConflictDialogRequested: input => page.openConflictDialog(input)
    }

    // Asks with the kit's confirmation; `then` receives whether it was
    // confirmed.
    function ask(title, message, okLabel, then) {
        page.pendingAnswer = then
        confirm.ask(title, message, okLabel)
    }
    function answer(confirmed) {
        const then = page.pendingAnswer
        page.pendingAnswer = null
        if (then) then(confirmed)
    }

    function askRestoreLocal(file) {
        ask("确认恢复此本地备份？", "将校验「" + file + "」完整性并覆盖当前全部账务、便签与配置数据。", "确认恢复",
            confirmed => { if (confirmed) vm.restoreLocal(file) })
    }
    function askDeleteLocal(file) {
        ask("删除本地备份？", "确认删除本地备份文件「" + file + "」？", "删除",
            confirmed => { if (confirmed) vm.deleteLocal(file) })
    }
    function askRestoreCloud(file) {
        ask("确认从 " + (vm.cloudIsS3 ? "S3" : "WebDAV") + " 恢复？",
            "将下载「" + file + "」至隔离暂存区完成哈希校验，再原子替换当前数据。", "确认恢复",
            confirmed => { if (confirmed) vm.restoreCloud(file) })
    }
    function askDeleteCloud(file) {
        ask("删除远端备份？", "确认从" + (vm.cloudIsS3 ? "S3 对象存储" : "WebDAV 服务器") + "删除「" + file + "」？",
            "删除", confirmed => { if (confirmed) vm.deleteCloud(file) })
    }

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
                title: "云同步与备份"
                isModal: page.isModal
                showBack: !page.embedded && !page.isModal && Router.canPop()
                onBackRequested: Router.pop()
                onCloseRequested: Router.pop()
            }

            Rectangle {
                objectName: "webdav_transfer_progress"
                Layout.fillWidth: true
                visible: vm.progress.busy
                implicitHeight: progressColumn.implicitHeight + 20
                color: Theme.secondaryContainer
                ColumnLayout {
                    id: progressColumn
                    x: 16
                    y: 10
                    width: parent.width - 32
                    spacing: 6
                    Label {
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: vm.progress.text
                        color: Theme.onSecondaryContainer
                        elide: Text.ElideRight
                    }
                    ProgressBar {
                        Layout.fillWidth: true
                        indeterminate: !vm.progress.determinate
                        value: vm.progress.fraction
                    }
                    Label {
                        visible: vm.progress.sizes.length > 0
                        textFormat: Text.PlainText
                        text: vm.progress.sizes
                        color: Theme.onSecondaryContainer
                        font.pixelSize: 12
                    }
                }
            }

            Flickable {
                id: flick
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                contentHeight: cards.implicitHeight + 32
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                ColumnLayout {
                    id: cards
                    y: 16
                    width: Adaptive.isDesktop ? Math.min(flick.width - 32, 780) : flick.width - 32
                    x: (flick.width - width) / 2
                    spacing: 12

                    // ---- status strip
                    ZorvelCard {
                        objectName: "backup_status_strip"
                        Layout.fillWidth: true
                        color: Theme.cardColor
                        RowLayout {
                            width: parent.width
                            spacing: 12
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 6
                                Flow {
                                    Layout.fillWidth: true
                                    spacing: 6
                                    BackupPill {
                                        objectName: "backup_status_strip_channel"
                                        text: vm.strip.channel
                                        color: vm.strip.channelTinted ? Theme.primaryContainer : Theme.surfaceContainerHigh
                                        textColor: vm.strip.channelTinted ? Theme.onPrimaryContainer : Theme.onSurfaceVariant
                                    }
                                    BackupPill { text: vm.strip.attachments }
                                }
                                Label {
                                    objectName: "backup_status_strip_last_backup"
                                    Layout.fillWidth: true
                                    textFormat: Text.PlainText
                                    text: vm.strip.lastBackup
                                    color: Theme.onSurfaceVariant
                                    font.pixelSize: 12
                                    elide: Text.ElideRight
                                }
                            }
                            ZorvelSoftButton {
                                objectName: "backup_open_strategy_sheet_button"
                                text: "同步与备份策略"
                                iconName: "tune_rounded"
                                compact: true
                                onClicked: page.openStrategySheet()
                            }
                        }
                    }

                    // ---- cloud sync
                    ZorvelCard {
                        objectName: "cloud_sync_card"
                        Layout.fillWidth: true
                        color: Theme.cardColor
                        spacing: 10
                        RowLayout {
                            width: parent.width
                            spacing: 8
                            Label {
                                text: "多端云同步"
                                font.pixelSize: 16
                                font.weight: Font.DemiBold
                                color: Theme.onSurface
                            }
                            Label {
                                objectName: "cloud_sync_status_summary"
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignRight
                                textFormat: Text.PlainText
                                text: vm.syncCard.summary
                                elide: Text.ElideRight
                                color: Theme.onSurfaceVariant
                                font.pixelSize: 12
                            }
                        }
                        ZorvelFilledButton {
                            objectName: "cloud_sync_now_button"
                            width: parent.width
                            visible: vm.syncCard.targetConfigured
                            enabled: !vm.busy
                            text: vm.busy ? "同步中…" : "立即同步"
                            onClicked: vm.syncNow()
                        }
                        ZorvelSoftButton {
                            objectName: "cloud_sync_go_configure_button"
                            width: parent.width
                            visible: !vm.syncCard.targetConfigured
                            enabled: !vm.busy
                            text: vm.syncCard.configureLabel
                            onClicked: page.openStrategySheet()
                        }
                        Rectangle {
                            objectName: "cloud_sync_backoff_banner"
                            width: parent.width
                            visible: vm.syncCard.backoffVisible
                            radius: 10
                            color: vm.syncCard.backoffPaused ? Theme.errorContainer : Theme.surfaceContainerHigh
                            implicitHeight: backoffLabel.implicitHeight + 16
                            Label {
                                id: backoffLabel
                                x: 10
                                y: 8
                                width: parent.width - 20
                                textFormat: Text.PlainText
                                text: vm.syncCard.backoffText
                                wrapMode: Text.Wrap
                                font.pixelSize: 12
                                color: vm.syncCard.backoffPaused ? Theme.onErrorContainer : Theme.onSurfaceVariant
                            }
                        }
                        Rectangle {
                            objectName: "cloud_sync_conflict_banner"
                            width: parent.width
                            visible: vm.syncCard.conflictPending
                            radius: 10
                            color: Theme.errorContainer
                            implicitHeight: conflictRow.implicitHeight + 12
                            RowLayout {
                                id: conflictRow
                                x: 10
                                y: 6
                                width: parent.width - 20
                                Label {
                                    objectName: "cloud_sync_conflict_text"
                                    Layout.fillWidth: true
                                    textFormat: Text.PlainText
                                    text: vm.syncCard.conflictText
                                    wrapMode: Text.Wrap
                                    font.pixelSize: 12
                                    color: Theme.onErrorContainer
                                }
                                ZorvelTextButton {
                                    objectName: "reopen_conflict_dialog_button"
                                    text: "处理冲突"
                                    compact: true
                                    textColor: Theme.error
                                    enabled: !vm.busy
                                    onClicked: vm.reopenConflictDialog()
                                }
                            }
                        }
                    }

                    // ---- local backups
                    ZorvelCard {
                        objectName: "local_backup_card"
                        Layout.fillWidth: true
                        color: Theme.cardColor
                        spacing: 10
                        Label {
                            text: "本地备份（.zorvel）"
                            font.pixelSize: 16
                            font.weight: Font.DemiBold
                            color: Theme.onSurface
                        }
                        Rectangle {
                            id: folderBanner
                            objectName: "external_backup_dir_banner"
                            width: parent.width
                            radius: 10
                            readonly property bool lost: vm.localCard.folderState === ExternalFolderStates.needsRebind
                            readonly property bool bound: vm.localCard.folderState === ExternalFolderStates.bound
                            color: lost ? Theme.errorContainer : Theme.surfaceContainerHigh
                            implicitHeight: folderRow.implicitHeight + 12
                            RowLayout {
                                id: folderRow
                                x: 10
                                y: 6
                                width: parent.width - 20
                                spacing: 8
                                ZorvelIcon {
                                    Layout.preferredWidth: 20
                                    Layout.preferredHeight: 20
                                    name: "folder_special_rounded"
                                    color: folderBanner.lost ? Theme.onErrorContainer
                                        : (folderBanner.bound ? Theme.primary : Theme.onSurfaceVariant)
                                }
                                Label {
                                    Layout.fillWidth: true
                                    textFormat: Text.PlainText
                                    text: vm.localCard.folderText
                                    wrapMode: folderBanner.lost ? Text.Wrap : Text.NoWrap
                                    maximumLineCount: folderBanner.lost ? 2 : 1
                                    elide: Text.ElideRight
                                    font.pixelSize: 12
                                    color: folderBanner.lost ? Theme.onErrorContainer : Theme.onSurface
                                }
                                ZorvelTextButton {
                                    objectName: "rebind_external_backup_dir_button"
                                    visible: folderBanner.lost
                                    compact: true
                                    text: "重新绑定"
                                    enabled: vm.localCard.folderPickEnabled
                                    onClicked: vm.bindExternalFolder()
                                }
                                ZorvelTextButton {
                                    objectName: "bind_external_backup_dir_button"
                                    visible: vm.localCard.folderState === ExternalFolderStates.unbound
                                    compact: true
                                    text: "选择目录"
                                    enabled: vm.localCard.folderPickEnabled
                                    onClicked: vm.bindExternalFolder()
                                }
                                ZorvelTextButton {
                                    objectName: "open_external_backup_dir_button"
                                    visible: folderBanner.bound && vm.localCard.folderOpenVisible
                                    compact: true
                                    text: "打开目录"
                                    enabled: !vm.busy
                                    onClicked: vm.openExternalFolder()
                                }
                                ZorvelTextButton {
                                    objectName: "change_external_backup_dir_button"
                                    visible: folderBanner.bound
                                    compact: true
                                    text: "更改目录"
                                    enabled: vm.localCard.folderPickEnabled
                                    onClicked: vm.bindExternalFolder()
                                }
                            }
                        }
                        GridLayout {
                            width: parent.width
                            columns: page.narrow ? 2 : (vm.localCard.shareVisible ? 4 : 3)
                            columnSpacing: 8
                            rowSpacing: 8
                            ZorvelSoftButton {
                                objectName: "local_backup_create_button"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                text: "新建备份"
                                iconName: "add_rounded"
                                enabled: !vm.busy
                                onClicked: vm.createLocalBackup()
                            }
                            ZorvelSoftButton {
                                objectName: "local_backup_import_button"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                text: "导入恢复"
                                iconName: "download_rounded"
                                enabled: !vm.busy
                                onClicked: vm.pickImportFile()
                            }
                            ZorvelSoftButton {
                                objectName: "local_backup_export_button"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                Layout.columnSpan: page.narrow && !vm.localCard.shareVisible ? 2 : 1
                                text: "导出文件"
                                iconName: "upload_rounded"
                                enabled: vm.localCard.exportEnabled
                                onClicked: vm.exportBackup()
                            }
                            ZorvelSoftButton {
                                objectName: "local_backup_share_button"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                visible: vm.localCard.shareVisible
                                text: "系统分享"
                                iconName: "share_rounded"
                                enabled: vm.localCard.shareEnabled
                                onClicked: vm.shareBackup()
                            }
                        }
                        BackupListBlock {
                            width: parent.width
                            keyPrefix: "local"
                            summary: vm.localCard.list
                            rows: vm.localRows
                            actionsEnabled: !vm.busy
                            emptyKey: "local_backups_empty"
                            viewAllKey: "open_all_local_backups_button"
                            onRestoreRequested: file => page.askRestoreLocal(file)
                            onDeleteRequested: file => page.askDeleteLocal(file)
                            onViewAllRequested: page.openHistory(false)
                        }
                    }

                    // ---- cloud backups
                    ZorvelCard {
                        objectName: "cloud_backup_card"
                        Layout.fillWidth: true
                        visible: vm.cloudCard.visible
                        color: Theme.cardColor
                        spacing: 10
                        GridLayout {
                            width: parent.width
                            columns: page.narrow ? 1 : 2
                            rowSpacing: 8
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 8
                                Label {
                                    text: "云端历史备份"
                                    font.pixelSize: 16
                                    font.weight: Font.DemiBold
                                    color: Theme.onSurface
                                }
                                BackupPill {
                                    objectName: "webdav_status_badge"
                                    text: vm.cloudCard.pill
                                    color: vm.cloudCard.configured ? Theme.primaryContainer : Theme.surfaceContainerHigh
                                    textColor: vm.cloudCard.configured ? Theme.onPrimaryContainer : Theme.onSurfaceVariant
                                }
                                Item { Layout.fillWidth: true }
                            }
                            RowLayout {
                                Layout.fillWidth: page.narrow
                                spacing: 8
                                ZorvelSoftButton {
                                    objectName: "webdav_backup_now_button"
                                    Layout.fillWidth: page.narrow
                                    Layout.preferredWidth: page.narrow ? 1 : implicitWidth
                                    compact: true
                                    text: "立即云备份"
                                    iconName: "upload_rounded"
                                    enabled: !vm.busy && vm.cloudCard.configured
                                    onClicked: vm.uploadCloudBackup()
                                }
                                ZorvelSoftButton {
                                    objectName: "webdav_refresh_button"
                                    Layout.fillWidth: page.narrow
                                    Layout.preferredWidth: page.narrow ? 1 : implicitWidth
                                    compact: true
                                    text: "刷新"
                                    iconName: "refresh_rounded"
                                    enabled: !vm.busy && vm.cloudCard.configured
                                    onClicked: vm.refreshLists()
                                }
                            }
                        }
                        Label {
                            width: parent.width
                            visible: vm.cloudCard.description.length > 0
                            textFormat: Text.PlainText
                            text: vm.cloudCard.description
                            elide: Text.ElideRight
                            color: Theme.onSurfaceVariant
                            font.pixelSize: 12
                        }
                        Label {
                            objectName: "webdav_unconfigured_hint"
                            width: parent.width
                            visible: !vm.cloudCard.configured
                            textFormat: Text.PlainText
                            text: vm.cloudCard.hint
                            wrapMode: Text.Wrap
                            color: Theme.onSurfaceVariant
                        }
                        BackupListBlock {
                            width: parent.width
                            visible: vm.cloudCard.configured
                            keyPrefix: "webdav"
                            summary: vm.cloudCard.list
                            rows: vm.cloudRows
                            actionsEnabled: !vm.busy
                            emptyKey: "webdav_backups_empty"
                            viewAllKey: "open_all_cloud_backups_button"
                            onRestoreRequested: file => page.askRestoreCloud(file)
                            onDeleteRequested: file => page.askDeleteCloud(file)
                            onViewAllRequested: page.openHistory(true)
                        }
                    }
                }
            }
        }
    }

    function openStrategySheet() {
        strategyLoader.active = true
        strategyLoader.item.open(vm.actionBusy) // qmllint disable type
    }

    // The history of the local backups (`cloud` false) or of the selected
    // cloud store: the history dialog is opened here.
    function openHistory(cloud) {
        historyLoader.cloud = cloud
        historyLoader.active = true
        historyLoader.item.showBackupHistoryManagementDialog( // qmllint disable type
            cloud ? BackupHistoryCodes.cloud : BackupHistoryCodes.local)
    }

    // Applies what the history dialog ended with: the restore's text, or the
    // lists again after local deletions.
    function historyClosed(outcome) {
        if (!outcome)
            return
        if (outcome.didRestore && historyLoader.cloud)
            vm.cloudHistoryRestored(outcome.missingAttachmentsCount, outcome.restoredRows)
        else
            vm.localHistoryClosed(outcome.didRestore, outcome.missingAttachmentsCount, outcome.restoredRows,
                                  outcome.deletedFileNames)
    }

    function openConflictDialog(input) {
        conflictLoader.active = true
        conflictLoader.item.showCloudSyncConflictResolutionDialog(input) // qmllint disable type
    }

    Loader {
        id: strategyLoader
        active: false
        anchors.fill: parent
        sourceComponent: Component {
            BackupStrategySheet { page: vm } // qmllint disable unqualified
        }
    }

    Loader {
        id: historyLoader
        // Which history the dialog shows now.
        property bool cloud: false
        active: false
        anchors.fill: parent
        sourceComponent: Component {
            BackupHistoryDialog {
                onClosed: outcome => page.historyClosed(outcome) // qmllint disable unqualified
            }
        }
    }

    Loader {
        id: conflictLoader
        active: false
        anchors.fill: parent
        sourceComponent: Component {
            CloudSyncConflictDialog {
                onUseLocalChosen: vm.syncUsingLocal() // qmllint disable unqualified
                onUseRemoteChosen: vm.syncUsingRemote() // qmllint disable unqualified
            }
        }
    }

    ZorvelConfirm {
        id: confirm
        dialogObjectName: "backup_confirm_dialog"
        onAnswered: confirmed => page.answer(confirmed)
    }
}
