import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// One loan ("/debts/:id"): its summary and progress, the money buttons by
// direction and status, its records (by time or grouped by type) and the
// menu (edit, recalibrate, settle or reopen, delete). Every write goes
// through the view model; the lists follow the database by themselves.
FocusScope {
    id: page
    objectName: "debt_detail_page"
    property var route
    readonly property int debtId: route && route.args && route.args.id !== undefined ? Number(route.args.id) : -1
    readonly property bool isModal: !!(route && route.centeredModal)
    readonly property var s: vm.summary
    readonly property bool hasData: !vm.loading && !vm.missing
    property string pendingConfirm: ""
    property string pendingRecord: ""
    property string snackText: ""

    DebtDetailNotifier { // qmllint disable property
        id: vm
        debtId: page.debtId
        onMessage: text => page.snack(text)
        onFailed: text => page.snack(text)
        onDeleted: page.closePage()
    }

    function snack(text) { snackText = text; snackTimer.restart() }
    function closePage() {
        if (route && route.isRouteLayer === true) { route.maybeClose(true); return }
        Router.pop(true)
    }
    function openRepay(interestOnly) { repayModal.open({ setup: vm.repaySetup(interestOnly), vm: vm, mode: interestOnly ? "interest" : "repay" }) }
    function openAdd() { repayModal.open({ setup: vm.addPrincipalSetup(), vm: vm, mode: "add" }) }
    function openEditRecord(id) { editModal.open({ setup: vm.editRecordSetup(id), vm: vm, recordId: id }) }
    function askDeleteRecord(id, label) {
        pendingConfirm = "record"
        pendingRecord = id
        confirm.ask("删除此笔" + label + "？", "删除后将自动回滚关联资金账户并更新借贷本金。", "删除")
    }
    function menuAction(action) {
        const name = s.name || ""
        if (action === "edit") {
            Router.openDialog("/debts/" + page.debtId + "/edit")
        } else if (action === "recalibrate") {
            vm.recalibrate()
        } else if (action === "settle") {
            pendingConfirm = "settle"
            confirm.ask("手动结清“" + name + "”？", "标记结清后剩余本金将归零，后续自动校准不会意外重开。", "确认结清")
        } else if (action === "reopen") {
            pendingConfirm = "reopen"
            confirm.ask("重新开启“" + name + "”？", "将根据历史本金流水重新计算当前未结清本金。", "重新开启")
        } else if (action === "delete") {
            pendingConfirm = "delete"
            confirm.ask("删除借贷“" + name + "”？", "将一并删除关联流水并回滚资金账户余额。", "删除")
        }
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
                // The summary empties a moment before a deleted loan reads as missing.
                title: page.hasData && page.s.name !== undefined ? page.s.name : "借贷详情"
                isModal: page.isModal
                showBack: !page.isModal
                onBackRequested: page.closePage()
                onCloseRequested: page.closePage()
                actions: [
                    ZorvelIconButton {
                        id: menuButton
                        objectName: "debt_detail_menu"
                        visible: page.hasData
                        iconName: "tune_rounded"
                        tip: "更多操作"
                        onClicked: menu.popup(menuButton, 0, menuButton.height)
                    }
                ]
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                ZorvelLoading { anchors.centerIn: parent; visible: vm.loading }
                Label {
                    objectName: "debt_detail_missing"
                    anchors.centerIn: parent
                    visible: vm.missing || vm.error !== ""
                    textFormat: Text.PlainText
                    text: vm.error !== "" ? vm.error : "借贷项目不存在或已删除"
                    color: Theme.onSurfaceVariant
                }
                Flickable {
                    id: flick
                    anchors.fill: parent
                    visible: page.hasData && vm.error === ""
                    contentHeight: body.implicitHeight + 32
                    clip: true
                    ColumnLayout {
                        id: body
                        x: (flick.width - width) / 2
                        y: 12
                        width: Math.min(flick.width - 24, Adaptive.isDesktop ? 680 : 100000)
                        spacing: 12

                        DebtSummaryCard { Layout.fillWidth: true; summary: page.s }

                        ZorvelSoftButton {
                            objectName: "debt_action_interest_only"
                            visible: page.s.settled === true
                            Layout.fillWidth: true
                            iconName: "percent_rounded"
                            text: "记纯利息"
                            onClicked: page.openRepay(true)
                        }
                        ColumnLayout {
                            visible: page.s.settled !== true
                            Layout.fillWidth: true
                            spacing: 8
                            ZorvelSoftButton {
                                objectName: "debt_action_repay"
                                Layout.fillWidth: true
                                iconName: "payments_rounded"
                                text: page.s.borrowed ? "还款" : "收款"
                                onClicked: page.openRepay(false)
                            }
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 8
                                ZorvelSoftButton {
                                    objectName: "debt_action_add_principal"
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 1
                                    iconName: "add"
                                    text: page.s.borrowed ? "追加借入" : "追加借出"
                                    onClicked: page.openAdd()
                                }
                                ZorvelSoftButton {
                                    objectName: "debt_action_interest_only"
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 1
                                    iconName: "percent_rounded"
                                    text: "记纯利息"
                                    onClicked: page.openRepay(true)
                                }
                            }
                        }

                        RowLayout {
                            Layout.fillWidth: true
                            Label {
                                Layout.fillWidth: true
                                textFormat: Text.PlainText
                                text: "关联流水 (" + vm.records.length + ")"
                                font.pixelSize: 15
                                font.weight: Font.DemiBold
                                color: Theme.onSurface
                            }
                            ZorvelTextButton {
                                objectName: "debt_group_mode_toggle"
                                compact: true
                                text: vm.grouped ? "按类型分组" : "按时间排序"
                                onClicked: vm.grouped = !vm.grouped
                            }
                        }
                        ZorvelEmptyState {
                            visible: vm.records.length === 0
                            Layout.fillWidth: true
                            iconName: "receipt_long_outlined"
                            title: "暂无关联流水"
                        }
                        Repeater {
                            model: vm.grouped ? vm.groups : [{ title: "", records: vm.records }]
                            ColumnLayout {
                                id: group
                                required property var modelData
                                Layout.fillWidth: true
                                spacing: 8
                                Label {
                                    visible: group.modelData.title !== ""
                                    textFormat: Text.PlainText
                                    text: group.modelData.title
                                    color: Theme.onSurfaceVariant
                                    font.pixelSize: 13
                                }
                                Repeater {
                                    model: group.modelData.records
                                    DebtRecordTile {
                                        Layout.fillWidth: true
                                        onOpen: id => page.openEditRecord(id)
                                        onRemove: (id, label) => page.askDeleteRecord(id, label)
                                    }
                                }
                            }
                        }
                    }
                }
                Rectangle {
                    objectName: "debt_detail_snack"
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

    Timer { id: snackTimer; interval: 3000 }

    ZorvelMenu {
        id: menu
        ZorvelMenuItem { objectName: "debt_menu_edit"; text: "编辑信息"; height: 48; onTriggered: page.menuAction("edit") }
        ZorvelMenuItem { objectName: "debt_menu_recalibrate"; text: "自动校准余额"; height: 48; onTriggered: page.menuAction("recalibrate") }
        ZorvelMenuItem {
            objectName: "debt_menu_reopen"
            text: "重新开启"
            visible: page.s.settled === true
            height: visible ? 48 : 0
            onTriggered: page.menuAction("reopen")
        }
        ZorvelMenuItem {
            objectName: "debt_menu_settle"
            text: "手动结清"
            visible: page.s.settled !== true
            height: visible ? 48 : 0
            onTriggered: page.menuAction("settle")
        }
        ZorvelMenuItem { objectName: "debt_menu_delete"; text: "删除借贷"; height: 48; onTriggered: page.menuAction("delete") }
    }

    ZorvelConfirm {
        id: confirm
        onAnswered: confirmed => {
            const what = page.pendingConfirm
            page.pendingConfirm = ""
            if (!confirmed) return
            if (what === "record") vm.deleteRecord(page.pendingRecord)
            else if (what === "settle") vm.settle()
            else if (what === "reopen") vm.reopen()
            else if (what === "delete") vm.deleteDebt()
        }
    }

    AdaptiveSheetOrDialog {
        id: repayModal
        maxDialogWidth: 460
        dialogObjectName: "debt_repay_dialog"
        content: Component { DebtMoneyDialog {} }
    }
    AdaptiveSheetOrDialog {
        id: editModal
        maxDialogWidth: 460
        dialogObjectName: "debt_edit_record_dialog"
        content: Component { DebtEditRecordDialog {} }
    }
}
