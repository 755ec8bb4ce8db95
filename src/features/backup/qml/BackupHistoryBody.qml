import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The content of the backup history dialog: the header, the busy line, the
// filter chips, the selection buttons, the rows (a ListView: only the rows on
// screen are built), the footer with the batch deletion, and the questions
// and messages of its actions.
FocusScope {
    id: body
    property var host
    property BackupHistoryNotifier vm
    readonly property bool dialogForm: host ? host.isDialog : Adaptive.useCenteredModalDialog // qmllint disable unqualified
    readonly property bool busy: vm.busyState.busy
    readonly property bool isCloud: vm.view.source === BackupHistoryCodes.cloud

    // The dialog takes what its rows need (up to the frame's limit); the
    // sheet always takes its full height.
    implicitHeight: dialogForm ? layout.fixedHeight + Math.max(list.contentHeight, 180) : 100000

    Connections {
        target: body.vm // qmllint disable type
        function onMessage(text) { messageBar.show(text) }
        function onForcedRestoreAsked(prompt) {
            body.ask(prompt, "forced", "")
        }
        function onCloseRequested(outcome) { if (body.host) body.host.close(outcome) }
    }

    // One question at a time; `action` says what its confirmation does.
    property string pendingAction: ""
    property string pendingName: ""
    function ask(prompt, action, name) {
        pendingAction = action
        pendingName = name
        confirmLoader.active = true
        confirmLoader.item.ask(prompt.title, prompt.message, prompt.confirmLabel) // qmllint disable type
    }
    function answered(confirmed) {
        const action = pendingAction
        const name = pendingName
        pendingAction = ""
        pendingName = ""
        if (action === "forced") {
            if (confirmed) vm.forceRestore()
            else vm.declineForcedRestore()
        } else if (!confirmed) {
            return
        } else if (action === "delete") {
            vm.deleteOne(name)
        } else if (action === "restore") {
            vm.restore(name)
        }
    }

    ColumnLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        anchors.topMargin: body.dialogForm ? 16 : 8
        anchors.bottomMargin: body.dialogForm ? 16 : 12
        spacing: 10
        // Everything but the list's own rows.
        readonly property real fixedHeight: anchors.topMargin + anchors.bottomMargin + header.implicitHeight
                                            + (busyBox.visible ? busyBox.implicitHeight + spacing : 0)
                                            + (loadedHead.visible ? loadedHead.implicitHeight + spacing : 0)
                                            + footer.implicitHeight + 2 * spacing + (body.dialogForm ? 0 : 12)

        Rectangle {
            visible: !body.dialogForm
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 36
            implicitHeight: 4
            radius: 2
            color: Theme.alpha(Theme.onSurfaceVariant, 0.28)
        }

        RowLayout {
            id: header
            Layout.fillWidth: true
            spacing: 10
            ZorvelIcon {
                name: body.isCloud ? "cloud_done_rounded" : "folder_zip_rounded"
                implicitWidth: 24
                implicitHeight: 24
                color: Theme.primary
            }
            Label {
                objectName: "backup_history_title"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: body.vm.view.title
                font.pixelSize: 17
                font.bold: true
                maximumLineCount: 1
                elide: Text.ElideRight
                color: Theme.onSurface
            }
            ZorvelCloseButton {
                objectName: "backup_history_close_button"
                visible: body.dialogForm
                enabled: !body.busy
                onClicked: if (body.host) body.host.close(body.vm.closingOutcome())
            }
        }

        Column {
            id: busyBox
            visible: body.busy
            Layout.fillWidth: true
            spacing: 6
            Label {
                objectName: "backup_history_busy_text"
                width: parent.width
                textFormat: Text.PlainText
                text: body.vm.busyState.text
                font.pixelSize: 13
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
            }
            BackupBusyBar { width: parent.width; visible: body.busy }
        }

        // Loading and failure take the place of the list.
        Item {
            visible: body.vm.view.loading || body.vm.view.failed
            Layout.fillWidth: true
            Layout.fillHeight: true
            ZorvelLoading {
                anchors.centerIn: parent
                visible: body.vm.view.loading
            }
            Label {
                objectName: "backup_history_error"
                visible: body.vm.view.failed
                anchors.centerIn: parent
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: body.vm.view.errorText
                color: Theme.error
                font.pixelSize: 14
            }
        }

        Column {
            id: loadedHead
            visible: !body.vm.view.loading && !body.vm.view.failed
            Layout.fillWidth: true
            spacing: 8

            Flickable {
                width: parent.width
                height: chips.implicitHeight
                contentWidth: chips.implicitWidth
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                Row {
                    id: chips
                    spacing: 8
                    ZorvelChip {
                        objectName: "backup_filter_all"
                        text: body.vm.view.allChip
                        checked: body.vm.view.filter === BackupHistoryCodes.all
                        enabled: !body.busy
                        onClicked: { checked = Qt.binding(() => body.vm.view.filter === BackupHistoryCodes.all); body.vm.setFilter(BackupHistoryCodes.all) }
                    }
                    ZorvelChip {
                        objectName: "backup_filter_routine"
                        text: body.vm.view.routineChip
                        checked: body.vm.view.filter === BackupHistoryCodes.routine
                        enabled: !body.busy
                        onClicked: { checked = Qt.binding(() => body.vm.view.filter === BackupHistoryCodes.routine); body.vm.setFilter(BackupHistoryCodes.routine) }
                    }
                    ZorvelChip {
                        objectName: "backup_filter_conflict"
                        text: body.vm.view.conflictChip
                        checked: body.vm.view.filter === BackupHistoryCodes.conflict
                        enabled: !body.busy
                        onClicked: { checked = Qt.binding(() => body.vm.view.filter === BackupHistoryCodes.conflict); body.vm.setFilter(BackupHistoryCodes.conflict) }
                    }
                }
            }

            Flow {
                visible: body.vm.view.totalCount > 0
                width: parent.width
                spacing: 8
                HistoryActionButton {
                    objectName: "backup_history_select_all_button"
                    text: body.vm.view.allFilteredSelected ? "取消全选" : "全选"
                    iconName: body.vm.view.allFilteredSelected ? "deselect_rounded" : "select_all_rounded"
                    enabled: !body.busy && body.vm.view.filteredCount > 0
                    onClicked: body.vm.toggleSelectAllFiltered()
                }
                HistoryActionButton {
                    objectName: "backup_history_select_conflicts_button"
                    text: "选中全部冲突包"
                    iconName: "warning_amber_rounded"
                    enabled: !body.busy && body.vm.view.hasConflicts
                    onClicked: body.vm.selectAllConflicts()
                }
                HistoryActionButton {
                    objectName: "backup_history_clear_selection_button"
                    visible: body.vm.view.selectedCount > 0
                    text: "清空选择"
                    enabled: !body.busy
                    onClicked: body.vm.clearSelection()
                }
            }
        }

        Item {
            visible: !body.vm.view.loading && !body.vm.view.failed
            Layout.fillWidth: true
            Layout.fillHeight: true

            Label {
                objectName: "backup_history_empty"
                visible: body.vm.view.filteredCount === 0
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: body.vm.view.emptyText
                font.pixelSize: 14
                color: Theme.onSurfaceVariant
            }

            ListView {
                id: list
                objectName: "backup_history_list"
                visible: body.vm.view.filteredCount > 0
                anchors.fill: parent
                clip: true
                spacing: 8
                boundsBehavior: Flickable.StopAtBounds
                model: body.vm.rows
                ScrollBar.vertical: ScrollBar { policy: list.contentHeight > list.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

                delegate: Rectangle {
                    id: row
                    required property string fileName
                    required property bool conflict
                    required property bool selected
                    required property string metaLine
                    required property string summary

                    objectName: "backup_history_row_" + fileName
                    width: ListView.view.width
                    implicitHeight: rowLayout.implicitHeight + 20
                    radius: 12
                    color: selected ? Theme.alpha(Theme.secondaryContainer, 0.55) : Theme.surfaceContainerLow

                    MouseArea {
                        anchors.fill: parent
                        enabled: !body.busy // qmllint disable unqualified
                        onClicked: body.vm.toggle(row.fileName) // qmllint disable unqualified
                    }

                    RowLayout {
                        id: rowLayout
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.leftMargin: 6
                        anchors.rightMargin: 10
                        spacing: 6

                        ZorvelCheckBox {
                            objectName: "backup_history_checkbox_" + row.fileName
                            checked: row.selected
                            enabled: !body.busy // qmllint disable unqualified
                            onClicked: { checked = Qt.binding(() => row.selected); body.vm.toggle(row.fileName) }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 3
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 6
                                ConflictBackupBadge { visible: row.conflict }
                                Label {
                                    Layout.fillWidth: true
                                    textFormat: Text.PlainText
                                    text: row.fileName
                                    font.pixelSize: 14
                                    font.weight: Font.DemiBold
                                    maximumLineCount: 1
                                    elide: Text.ElideRight
                                    color: Theme.onSurface
                                }
                            }
                            Label {
                                Layout.fillWidth: true
                                textFormat: Text.PlainText
                                text: row.summary !== "" ? row.metaLine + "\n" + row.summary : row.metaLine
                                font.pixelSize: 12
                                lineHeight: 1.3
                                wrapMode: Text.Wrap
                                color: Theme.onSurfaceVariant
                            }
                        }
                        Grid {
                            columns: body.width < 520 ? 1 : 3 // qmllint disable unqualified
                            spacing: 4
                            HistoryActionButton {
                                objectName: "backup_history_restore_" + row.fileName
                                text: "恢复"
                                enabled: !body.busy // qmllint disable unqualified
                                onClicked: body.ask(body.vm.restorePrompt(row.fileName), "restore", row.fileName) // qmllint disable unqualified
                            }
                            HistoryActionButton {
                                objectName: "backup_history_export_" + row.fileName
                                text: "导出"
                                enabled: !body.busy // qmllint disable unqualified
                                onClicked: body.vm.exportOne(row.fileName) // qmllint disable unqualified
                            }
                            HistoryActionButton {
                                objectName: "backup_history_delete_" + row.fileName
                                text: "删除"
                                danger: true
                                enabled: !body.busy // qmllint disable unqualified
                                onClicked: body.ask(body.vm.deletePrompt(row.fileName), "delete", row.fileName) // qmllint disable unqualified
                            }
                        }
                    }
                }
            }
        }

        // The dialog's messages, each replacing the one shown, in a line of
        // their own above the footer: the list gives up the room, so a message
        // never covers a row.
        Rectangle {
            id: messageBar
            objectName: "backup_history_message"
            visible: false
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: Math.min(layout.width, messageText.implicitWidth + 32)
            Layout.preferredHeight: messageText.implicitHeight + 20
            radius: 8
            color: Theme.dark ? "#E6E1E5" : "#313033"
            function show(text) {
                messageText.text = text
                visible = true
                hideTimer.restart()
            }
            Label {
                textFormat: Text.PlainText
                id: messageText
                objectName: "backup_history_message_text"
                anchors.centerIn: parent
                width: Math.min(implicitWidth, messageBar.width - 32)
                wrapMode: Text.Wrap
                font.pixelSize: 14
                color: Theme.dark ? "#313033" : "#F4EFF4"
            }
            Timer {
                id: hideTimer
                interval: 4000
                onTriggered: messageBar.visible = false
            }
        }

        RowLayout {
            id: footer
            visible: !body.vm.view.loading && !body.vm.view.failed
            Layout.fillWidth: true
            spacing: 10
            Label {
                objectName: "backup_history_footer"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: body.vm.view.footerText
                font.pixelSize: 13
                font.weight: body.vm.view.selectedCount > 0 ? Font.DemiBold : Font.Normal
                color: body.vm.view.selectedCount > 0 ? Theme.onSurface : Theme.onSurfaceVariant
                elide: Text.ElideRight
            }
            HistoryActionButton {
                objectName: "backup_history_batch_delete_button"
                text: body.vm.view.batchDeleteLabel
                iconName: "delete_sweep_rounded"
                danger: body.vm.view.selectedCount > 0
                enabled: !body.busy && body.vm.view.selectedCount > 0
                onClicked: {
                    batchLoader.active = true
                    batchLoader.item.open({ prompt: body.vm.batchDeletePrompt() }) // qmllint disable type
                }
            }
        }
    }

    Loader {
        id: confirmLoader
        active: false
        sourceComponent: ZorvelConfirm {
            dialogObjectName: "backup_history_confirm_dialog"
            onAnswered: confirmed => body.answered(confirmed)
        }
    }

    Loader {
        id: batchLoader
        active: false
        sourceComponent: AdaptiveSheetOrDialog {
            maxDialogWidth: 420
            dialogObjectName: "backup_history_batch_delete_confirm_dialog"
            content: Component {
                ZorvelModalScaffold {
                    id: batchBody
                    property var prompt
                    title: prompt.title
                    Label {
                        width: parent ? parent.width : 0
                        textFormat: Text.PlainText
                        text: batchBody.prompt.message
                        objectName: "backup_history_batch_delete_message"
                        font.pixelSize: 14
                        lineHeight: 1.45
                        wrapMode: Text.Wrap
                        color: Theme.onSurfaceVariant
                    }
                    actions: [
                        ZorvelSoftButton {
                            objectName: "backup_history_cancel_batch_delete_button"
                            text: "取消"
                            onClicked: if (batchBody.host) batchBody.host.close(false)
                        },
                        ZorvelFilledButton {
                            objectName: "backup_history_confirm_batch_delete_button"
                            text: batchBody.prompt.confirmLabel
                            contentItem: Label {
                                text: "确认删除"
                                font.pixelSize: 14
                                font.weight: Font.DemiBold
                                color: Theme.onError
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                            }
                            background: Rectangle { radius: 12; color: Theme.error }
                            onClicked: if (batchBody.host) batchBody.host.close(true)
                        }
                    ]
                }
            }
            onFinished: result => { if (result === true) body.vm.deleteSelected() }
        }
    }
}
