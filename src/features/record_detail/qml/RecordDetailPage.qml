import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The detail of one ledger record. Shown three ways: as the page of the
// route "/record/:id" (`route` set; centred modal on wide windows), opened
// as a dialog by another screen (Router.openDialog; it then opens related
// records the same way), or as the side pane of
// the home screen (`embedded`, which hands closing and related records to
// closeRequested / openRecordRequested).
FocusScope {
    id: page
    objectName: "record-detail-page"

    property var route
    property string recordId: route && route.args && route.args.id !== undefined ? String(route.args.id) : ""
    property bool embedded: false

    // The pane's callbacks (embedded only).
    signal closeRequested()
    signal openRecordRequested(string recordId)

    readonly property bool isModal: !!(route && route.centeredModal)
    // Opened as a dialog over another screen rather than pushed as a page.
    readonly property bool imperative: !!(route && route.openedAsDialog === true)
    readonly property var view: vm.view
    readonly property bool hasRecord: !!view && view.missing === false
    // The record was read and does not exist.
    readonly property bool recordMissing: !!view && view.loading !== true && view.missing === true

    RecordDetailNotifier { // qmllint disable property
        id: vm
        recordId: page.recordId
        onDeleted: page.closeDetail()
        onSettled: id => {
            page.openRelated(id)
            vm.finishSettlementFollowUp()
        }
    }

    // ---- navigation by the way the detail was opened ----
    function closeDetail() {
        if (embedded) {
            closeRequested()
            return
        }
        if (route && route.isRouteLayer === true) {
            route.maybeClose()
            return
        }
        Router.pop()
    }
    function openRelated(id) {
        if (!id)
            return
        if (embedded) {
            openRecordRequested(id)
            return
        }
        if (imperative) {
            Router.openDialog("/record/" + encodeURIComponent(id))
            return
        }
        Router.push("/record/" + id)
    }
    function openFeeParent(id) {
        if (embedded) {
            openRecordRequested(id)
            return
        }
        // The transfer takes the fee record's place on the stack.
        if (imperative) {
            Router.popKey(route.routeKey)
            Router.openDialog("/record/" + encodeURIComponent(id))
            return
        }
        if (route && route.routeKey !== undefined && Router.canPop())
            Router.popKey(route.routeKey)
        Router.push("/record/" + id)
    }
    // Plans and tag statistics open by their location; a detail pushed as a
    // dialog closes first.
    function openRoute(path) {
        if (imperative && route.modal)
            Router.popKey(route.routeKey)
        Router.push(path)
    }
    function openEdit() {
        Router.push("/record/" + recordId + "/edit")
    }
    // The copy's editor replaces a detail pushed as a dialog on desktop.
    function openCopy() {
        if (imperative && Adaptive.isDesktop)
            Router.popKey(route.routeKey)
        Router.push("/record/new?copyFrom=" + encodeURIComponent(recordId))
    }
    function askDelete() {
        confirm.ask("删除这笔账单？",
                    view.header && view.header.type === RecordTypes.transfer ? "转账及其手续费会一并删除，账户余额会恢复。" : "删除后账户余额会恢复。",
                    "删除")
    }
    // The dialog's answer as the view model's form (a missing `finish` is true).
    function childForm(result) {
        const f = vm.newChildForm()
        f.amount = result.amount
        f.assetId = result.assetId
        f.recordTime = result.recordTime
        f.remark = result.remark
        f.finish = result.finish !== false
        return f
    }
    function openLinkDialog(isRefund) {
        const setup = vm.linkDialogSetup(isRefund)
        linkModal.isRefund = isRefund
        linkModal.open({ setup: setup, settlement: false })
    }
    function openSettleDialog() {
        settleModal.open({ setup: vm.settleDialogSetup(), settlement: true })
    }
    function openReceipt() {
        receipt.openFor(recordId)
    }

    // Escape closes the detail however it is shown (pane, page or centred
    // dialog), unless one of its dialogs is open.
    Keys.onEscapePressed: event => {
        if (confirm.isOpen || linkModal.isOpen || settleModal.isOpen || receipt.isOpen) {
            event.accepted = false
            return
        }
        event.accepted = true
        closeDetail()
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.surface
    }

    DesktopModalEscapeScope {
        anchors.fill: parent
        active: page.isModal
        route: page.route ? page.route : null

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            // Embedded: our own 52 high bar with receipt and close buttons.
            Item {
                visible: page.embedded
                Layout.fillWidth: true
                Layout.preferredHeight: 52
                Label {
                    anchors.left: parent.left
                    anchors.leftMargin: 18
                    anchors.right: paneActions.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: "账单详情"
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                    color: Theme.onSurface
                    elide: Text.ElideRight
                }
                Row {
                    id: paneActions
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    ReceiptIconButton {
                        objectName: "open-receipt-button"
                        visible: page.hasRecord
                        enabled: !vm.busy
                        onClicked: page.openReceipt()
                    }
                    ZorvelIconButton {
                        objectName: "close-record-detail-pane"
                        iconName: "close"
                        tip: "关闭详情 (Esc)"
                        onClicked: page.closeRequested()
                    }
                }
            }
            Rectangle {
                visible: page.embedded
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: Theme.outlineVariant
                opacity: 0.6
            }

            ZorvelAppBar {
                visible: !page.embedded
                Layout.fillWidth: true
                title: "账单详情"
                isModal: page.isModal
                showBack: !page.isModal
                onBackRequested: page.closeDetail()
                onCloseRequested: page.closeDetail()
                actions: [
                    ReceiptIconButton {
                        objectName: "open-receipt-button"
                        visible: page.hasRecord
                        enabled: !vm.busy
                        onClicked: page.openReceipt()
                    }
                ]
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                ZorvelLoading {
                    anchors.centerIn: parent
                    visible: page.view.loading === true
                }
                Label {
                    objectName: "detail-missing-text"
                    anchors.centerIn: parent
                    visible: page.view.loading !== true && page.view.missing === true
                    text: "账单不存在或已删除"
                    color: Theme.onSurfaceVariant
                    font.pixelSize: 15
                }
                RecordDetailContent {
                    anchors.fill: parent
                    visible: page.hasRecord
                    view: page.view
                    recordId: vm.recordId
                    busy: vm.busy
                    error: vm.error
                    maxContentWidth: Adaptive.isDesktop && !page.embedded ? 680 : 100000
                    onViewRecord: id => page.openRelated(id)
                    onViewRoute: path => page.openRoute(path)
                    onFeeParent: id => page.openFeeParent(id)
                    onSettle: page.openSettleDialog()
                    onRefund: page.openLinkDialog(true)
                    onReimburse: page.openLinkDialog(false)
                    onEdit: page.openEdit()
                    onCopy: page.openCopy()
                    onRemove: page.askDelete()
                    onTag: id => page.openRoute("/stats/tag/" + id)
                }
            }
        }
    }

    ZorvelConfirm {
        id: confirm
        onAnswered: confirmed => { if (confirmed) vm.deleteRecord() }
    }

    AdaptiveSheetOrDialog {
        id: linkModal
        property bool isRefund: true
        maxDialogWidth: 440
        dialogObjectName: "link-adaptive-panel"
        content: Component { DetailLinkForm {} }
        onFinished: result => { if (result) vm.submitLink(linkModal.isRefund, page.childForm(result)) }
    }
    AdaptiveSheetOrDialog {
        id: settleModal
        maxDialogWidth: 440
        dialogObjectName: "settle-adaptive-panel"
        content: Component { DetailLinkForm {} }
        onFinished: result => { if (result) vm.submitSettlement(page.childForm(result)) }
    }

    RecordReceiptDialog {
        id: receipt
    }
}
