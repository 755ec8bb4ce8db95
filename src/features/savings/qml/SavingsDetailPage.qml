import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// One savings plan ("/savings/:id"): the header card, then the schedule
// (one row per slot, made as the list scrolls, and the deposits outside the
// schedule) or a free plan's deposits with their running totals. The bar
// edits, archives or restores and deletes the plan; the rows check in and
// cancel deposits. Every write goes through the view model; the screen
// follows the database by itself.
FocusScope {
    id: page
    objectName: "savings_detail_page"
    property var route
    readonly property int planId: route && route.args && route.args.id !== undefined ? Number(route.args.id) : -1
    readonly property bool isModal: !!(route && route.centeredModal)
    readonly property var h: vm.header
    readonly property bool hasData: !vm.loading && !vm.missing && vm.error === ""
    readonly property real contentWidth: Math.min(width - 24, 720)
    property int pendingCancel: -1
    property string snackText: ""

    SavingsDetailNotifier { // qmllint disable property
        id: vm
        planId: page.planId
        onFailed: text => page.snack(text)
        onDeleted: page.closePage()
    }

    function snack(text) { snackText = text; snackTimer.restart() }
    function closePage() {
        if (route && route.isRouteLayer === true) { route.maybeClose(true); return }
        Router.pop(true)
    }
    function openEdit() {
        Router.openDialog("/savings/" + page.planId + "/edit")
    }
    function toggleArchive() {
        if (h.archived)
            archiveConfirm.ask("恢复存钱计划", "确认将该计划恢复为“进行中”状态吗？", "确定")
        else
            archiveConfirm.ask("归档存钱计划", "归档后计划移至“已归档”列表并关闭自动存钱，确认归档吗？", "确定")
    }
    function confirmDelete() {
        deleteModal.open({
            title: "删除存钱计划",
            text: "确认删除“" + (h.name || "") + "”吗？此操作不可撤销。",
            checkText: vm.hasLinkedRecords ? "同时删除关联转账流水并回滚账户余额" : "",
            checkObjectName: "delete_linked_transfers_checkbox",
            cancelLabel: "取消",
            okLabel: "删除",
            okObjectName: "confirm_delete_plan_button"
        })
    }
    function confirmCancel(depositId) {
        page.pendingCancel = depositId
        cancelModal.open({
            title: "取消存入",
            text: "取消后将扣减已存金额；若关联了未删除的转账流水，将同步删除并回滚账户余额。",
            checkText: "",
            cancelLabel: "返回",
            okLabel: "确认取消",
            okObjectName: "confirm_cancel_deposit_button"
        })
    }
    function openSlotCheckIn(index) {
        slotModal.open({ setup: vm.slotDialogSetup(index), vm: vm })
    }
    function openFreeCheckIn() {
        freeModal.open({ setup: vm.freeDialogSetup(), vm: vm })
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
                visible: !(vm.loading && !Adaptive.isDesktop)
                title: page.hasData ? (page.h.name || "") : "存钱详情"
                isModal: page.isModal
                showBack: !page.isModal
                onBackRequested: page.closePage()
                onCloseRequested: page.closePage()
                actions: [
                    ZorvelIconButton {
                        objectName: "edit_savings_plan_button"
                        visible: page.hasData
                        iconName: "edit_rounded"
                        tip: "编辑计划"
                        onClicked: page.openEdit()
                    },
                    ZorvelIconButton {
                        objectName: "toggle_archive_plan_button"
                        visible: page.hasData
                        iconName: page.h.archived ? "unarchive_rounded" : "archive_rounded"
                        tip: page.h.archived ? "恢复进行中" : "归档计划"
                        onClicked: page.toggleArchive()
                    },
                    ZorvelIconButton {
                        objectName: "delete_savings_plan_button"
                        visible: page.hasData
                        iconName: "delete_outlined"
                        tip: "删除计划"
                        onClicked: page.confirmDelete()
                    }
                ]
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                ZorvelLoading { anchors.centerIn: parent; visible: vm.loading }
                ZorvelErrorView {
                    anchors.centerIn: parent
                    visible: vm.error !== ""
                    error: vm.error
                }
                Label {
                    objectName: "savings_detail_missing"
                    anchors.centerIn: parent
                    visible: vm.missing
                    text: "存钱计划已删除"
                    color: Theme.onSurfaceVariant
                    font.pixelSize: 15
                }

                ListView {
                    id: list
                    objectName: "savings_detail_list"
                    anchors.fill: parent
                    visible: page.hasData
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}
                    spacing: 8
                    cacheBuffer: 400
                    model: page.hasData ? (vm.isFree ? vm.freeRows.length : vm.slotCount) : 0
                    // The header grows once the view arrives; until the user
                    // scrolls, the list keeps showing it from its top.
                    property bool userScrolled: false
                    onMovementStarted: userScrolled = true
                    header: Item {
                        width: list.width // qmllint disable unqualified
                        height: headerColumn.implicitHeight + 20
                        onHeightChanged: if (!list.userScrolled) Qt.callLater(list.positionViewAtBeginning) // qmllint disable unqualified
                        ColumnLayout {
                            id: headerColumn
                            x: (list.width - width) / 2 // qmllint disable unqualified
                            y: 12
                            width: page.contentWidth // qmllint disable unqualified
                            spacing: 12
                            SavingsDetailHeaderCard { Layout.fillWidth: true; header: page.h } // qmllint disable unqualified
                            RowLayout {
                                Layout.fillWidth: true
                                Layout.topMargin: 4
                                Label {
                                    objectName: vm.isFree ? "free_records_heading" : "savings_schedule_heading" // qmllint disable unqualified
                                    Layout.fillWidth: true
                                    textFormat: Text.PlainText
                                    text: vm.isFree ? "存入记录" : "存钱排期（共 " + vm.slotCount + " 期）" // qmllint disable unqualified
                                    font.pixelSize: 15
                                    font.weight: Font.DemiBold
                                    color: Theme.onSurface
                                }
                                ZorvelSoftButton {
                                    objectName: "free_plan_checkin_button"
                                    visible: vm.isFree // qmllint disable unqualified
                                    compact: true
                                    iconName: "savings_rounded"
                                    text: "打卡存钱"
                                    onClicked: page.openFreeCheckIn() // qmllint disable unqualified
                                }
                            }
                            ZorvelEmptyState {
                                visible: vm.isFree && vm.freeRows.length === 0 // qmllint disable unqualified
                                Layout.fillWidth: true
                                iconName: "savings_rounded"
                                titleObjectName: "empty_free_records_text"
                                title: "暂无存入记录"
                                description: "随时通过打卡存钱记录每一笔积蓄"
                            }
                        }
                    }
                    delegate: Item {
                        id: row
                        required property int index
                        width: list.width // qmllint disable unqualified
                        height: tileLoader.implicitHeight
                        Loader {
                            id: tileLoader
                            x: (list.width - width) / 2 // qmllint disable unqualified
                            width: page.contentWidth // qmllint disable unqualified
                            sourceComponent: vm.isFree ? freeTile : slotTile // qmllint disable unqualified
                            property int rowIndex: row.index
                        }
                    }
                    footer: Item {
                        width: list.width // qmllint disable unqualified
                        height: extraCard.visible ? extraCard.implicitHeight + 28 : 24
                        SavingsOutOfScheduleCard {
                            id: extraCard
                            x: (list.width - width) / 2 // qmllint disable unqualified
                            y: 12
                            width: page.contentWidth // qmllint disable unqualified
                            visible: !vm.isFree && vm.extraRows.length > 0 // qmllint disable unqualified
                            rows: vm.extraRows // qmllint disable unqualified
                            onCancelRequested: id => page.confirmCancel(id)
                        }
                    }
                }

                Rectangle {
                    objectName: "savings_detail_snack"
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
            }
        }
    }

    Component {
        id: slotTile
        SavingsSlotTile {
            slot: { vm.revision; return vm.slotAt(parent ? parent.rowIndex : -1) } // qmllint disable unqualified
            onCheckInRequested: index => page.openSlotCheckIn(index)
            onCancelRequested: id => page.confirmCancel(id)
        }
    }
    Component {
        id: freeTile
        SavingsFreeRecordTile {
            record: parent && parent.rowIndex < vm.freeRows.length ? vm.freeRows[parent.rowIndex] : ({}) // qmllint disable type
            onCancelRequested: id => page.confirmCancel(id)
        }
    }

    Timer { id: snackTimer; interval: 3000 }

    ZorvelConfirm {
        id: archiveConfirm
        onAnswered: confirmed => { if (confirmed) vm.setArchived(!page.h.archived) }
    }
    AdaptiveSheetOrDialog {
        id: deleteModal
        maxDialogWidth: 420
        dialogObjectName: "delete_savings_plan_dialog"
        content: Component { SavingsConfirmDialog {} }
        onFinished: result => { if (result && result.confirmed) vm.deletePlan(result.checked === true) }
    }
    AdaptiveSheetOrDialog {
        id: cancelModal
        maxDialogWidth: 420
        dialogObjectName: "cancel_deposit_dialog"
        content: Component { SavingsConfirmDialog {} }
        onFinished: result => {
            const id = page.pendingCancel
            page.pendingCancel = -1
            if (result && result.confirmed && id >= 0) vm.cancelDeposit(id)
        }
    }
    AdaptiveSheetOrDialog {
        id: slotModal
        maxDialogWidth: 440
        dialogObjectName: "checkin_slot_dialog"
        content: Component { SavingsSlotCheckInDialog {} }
    }
    AdaptiveSheetOrDialog {
        id: freeModal
        maxDialogWidth: 440
        dialogObjectName: "free_checkin_dialog"
        content: Component { SavingsFreeCheckInDialog {} }
    }
}
