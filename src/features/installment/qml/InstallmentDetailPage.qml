import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// One instalment plan ("/installments/:id"): what is still owed, progress,
// rules and tags, then the period schedule with each period's records. The
// next period, a later one ahead of time, or a period whose records were
// deleted can be posted; the plan can be settled early, edited and deleted.
FocusScope {
    id: page
    objectName: "installment_detail_page"
    property var route
    readonly property int planId: route && route.args && route.args.id !== undefined ? Number(route.args.id) : -1
    readonly property bool isModal: !!(route && route.centeredModal)
    property string snackText: ""
    property int pendingPeriod: 0
    property bool pendingRepost: false
    readonly property var s: vm.summary

    InstallmentDetailNotifier { // qmllint disable property
        id: vm
        planId: page.planId
        onMessage: text => page.snack(text)
        onDeleted: Qt.callLater(page.closePage) // qmllint disable type
    }

    function snack(text) { snackText = text; snackTimer.restart() }
    function closePage() {
        if (route && route.isRouteLayer === true) { route.maybeClose(true); return }
        Router.pop(true)
    }
    function askPost(n, repost) {
        pendingPeriod = n
        pendingRepost = repost
        const setup = vm.postSetup(n, repost)
        postConfirm.ask(setup.title, setup.body, "确认入账")
    }
    function openRecord(recordId) {
        Router.openDialog("/record/" + encodeURIComponent(recordId))
    }
    function openEditor() {
        Router.openDialog("/installments/" + page.planId + "/edit")
    }

    Timer { id: snackTimer; interval: 3000 }
    Rectangle { anchors.fill: parent; color: Theme.surface }

    DesktopModalEscapeScope {
        anchors.fill: parent
        active: page.isModal && !vm.busy
        route: page.route ? page.route : null

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            ZorvelAppBar {
                Layout.fillWidth: true
                title: vm.title
                isModal: page.isModal
                showBack: !page.isModal && Router.canPop()
                onBackRequested: if (!vm.busy) Router.pop()
                onCloseRequested: if (!vm.busy) page.closePage()
                actions: [
                    ZorvelAppBarIconButton {
                        objectName: "edit_installment_button"
                        visible: vm.found
                        iconName: "edit_rounded"
                        tip: "编辑分期"
                        enabled: !vm.busy
                        onClicked: page.openEditor()
                    },
                    ZorvelAppBarIconButton {
                        objectName: "delete_installment_button"
                        visible: vm.found
                        iconName: "delete_outlined"
                        tip: "删除分期"
                        enabled: !vm.busy
                        onClicked: deleteModal.open({ setup: vm.deleteSetup() })
                    }
                ]
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                ZorvelLoading { anchors.centerIn: parent; visible: vm.loading }
                ZorvelErrorView { anchors.centerIn: parent; visible: vm.error !== ""; error: vm.error }
                Label {
                    objectName: "installment_detail_missing"
                    anchors.centerIn: parent
                    visible: !vm.loading && vm.error === "" && !vm.found
                    text: "分期计划不存在或已删除"
                    color: Theme.onSurfaceVariant
                }

                ListView {
                    id: list
                    visible: vm.found
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(parent.width - 24, 680)
                    model: vm.periods
                    spacing: 10
                    clip: true
                    header: ColumnLayout {
                        width: list.width // qmllint disable unqualified
                        spacing: 10
                        Item { Layout.preferredHeight: 2 }
                        InstallmentDetailSummaryCard {
                            Layout.fillWidth: true
                            s: page.s // qmllint disable unqualified
                            busy: vm.busy // qmllint disable unqualified
                            onPostNext: page.askPost(page.s.nextPeriod, false) // qmllint disable unqualified
                            onSettle: settleModal.open({ setup: vm.settleSetup(), vm: vm }) // qmllint disable unqualified
                        }
                        Label {
                            Layout.topMargin: 6
                            textFormat: Text.PlainText
                            text: page.s.heading || "" // qmllint disable unqualified
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                            color: Theme.onSurface
                        }
                    }
                    footer: Item { width: 1; height: 24 }
                    delegate: InstallmentPeriodCard {
                        required property var modelData
                        width: ListView.view.width
                        item: modelData
                        busy: vm.busy // qmllint disable unqualified
                        onPost: n => page.askPost(n, false)
                        onRepost: n => page.askPost(n, true)
                        onOpenRecord: id => page.openRecord(id)
                    }
                }

                Rectangle {
                    objectName: "installment_detail_snack"
                    visible: snackTimer.running
                    anchors.bottom: parent.bottom
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.bottomMargin: 16
                    width: snackLabel.implicitWidth + 32
                    height: 40
                    radius: 8
                    color: Theme.onSurface
                    Label { id: snackLabel; anchors.centerIn: parent; text: page.snackText; color: Theme.surface; textFormat: Text.PlainText }
                }
            }
        }
    }

    ZorvelConfirm {
        id: postConfirm
        onAnswered: confirmed => { if (confirmed) vm.post(page.pendingPeriod) }
    }
    AdaptiveSheetOrDialog {
        id: settleModal
        maxDialogWidth: 440
        dialogObjectName: "installment_settle_modal"
        content: Component { InstallmentSettleDialog {} }
        onFinished: result => { if (result && result.fee !== undefined) vm.settle(result.fee, result.waive) }
    }
    AdaptiveSheetOrDialog {
        id: deleteModal
        maxDialogWidth: 440
        dialogObjectName: "installment_delete_modal"
        content: Component { InstallmentDeleteDialog {} }
        onFinished: result => { if (result && result.deleteRecords !== undefined) vm.deleteInstallment(result.deleteRecords) }
    }
}
