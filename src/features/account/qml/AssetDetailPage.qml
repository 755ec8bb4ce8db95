import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// One account ("/assets/:id", a desktop modal, or the account list's
// right-hand pane with `embeddedInPane`): the header card, a card's pending
// banner, the control bar (year switcher or record count, reconciliation
// switch; pinned once scrolled past) and the body by kind. The title bar
// carries the account menu. Every write goes through the view model; the
// figures follow the database by themselves.
FocusScope {
    id: page
    objectName: "asset_detail_page"
    property var route
    property bool embeddedInPane: false
    // The pane's account when embedded (the list sets it).
    property int paneAccountId: -1
    // Run after a delete from the pane (the list clears its selection).
    property var onDeleted: null
    readonly property int accountId: embeddedInPane ? paneAccountId
        : (route && route.args && route.args.id !== undefined ? Number(route.args.id) : -1)
    readonly property bool isModal: !!(route && route.centeredModal)
    readonly property bool hasAccount: !vm.loading && !vm.missing && vm.error === ""
    // The scrolled body: the list of the section shown.
    readonly property var flick: sectionLoader.item ? sectionLoader.item.list : null // qmllint disable type
    readonly property bool collapsed: !!flick && flick.contentY > 116
    // The scroll at which the inline control bar leaves the top and the
    // pinned one shows (set by the list's first entry while it exists).
    property real pinAt: 100000
    readonly property bool offerCollapsedNewRecord: collapsed && hasAccount && vm.kind !== "loan"
    property string snackText: ""

    AccountDetailNotifier { // qmllint disable property
        id: vm
        accountId: page.accountId
        onMessage: text => { if (text !== "") page.snack(text) }
        onFailed: text => page.snack(text)
        onDeleted: page.leaveDeleted()
        onAccountSwitched: if (page.flick) page.flick.positionViewAtBeginning()
    }

    function snack(text) { snackText = text; snackTimer.restart() }
    function leaveDeleted() {
        if (embeddedInPane) { if (onDeleted) onDeleted(); return } // qmllint disable type
        if (route && route.isRouteLayer === true) { route.maybeClose(true); return }
        Router.pop(true)
    }
    function closePage() {
        if (route && route.isRouteLayer === true) { route.maybeClose(true); return }
        Router.pop(true)
    }
    // Opens `location`: inside a centred modal (or a dialog over another
    // screen) as a further dialog, so the router's stack below stays as it
    // is; otherwise as pushRoute does.
    function pushRouteOrModal(location, replaceIfPageCanPop) {
        const inModal = !!route && (Router.isActivePopupModalRoute(page) || route.openedAsDialog === true)
        if (inModal)
            return Router.openDialog(location)
        return pushRoute(location, replaceIfPageCanPop)
    }
    // Pushes `location` on the router; with `replaceIfPageCanPop`, outside
    // the pane, in place of this page when the router can go back.
    function pushRoute(location, replaceIfPageCanPop) {
        if (replaceIfPageCanPop === true && !embeddedInPane && Router.canPop()) {
            if (route && route.isRouteLayer === true) Router.popKey(route.routeKey)
            else Router.pop()
        }
        return Router.push(location)
    }
    function openRecord(id) { pushRouteOrModal("/record/" + id) }
    function openNewRecord() { pushRouteOrModal("/record/new?asset=" + page.accountId) }
    function openRepay(amountMinor) { pushRouteOrModal(vm.repayRoute(amountMinor)) }
    function openEditAccount() { pushRoute("/assets/" + page.accountId + "/edit") }
    function headerAction(name) {
        if (name === "repay") openRepay(vm.headerRepayAmount())
        else if (name === "newRecord") openNewRecord()
        else if (name === "installments") pushRouteOrModal("/installments")
        else if (name === "deposits")
            pushRouteOrModal("/deposits?assetId=" + page.accountId)
        else if (name === "debt")
            pushRouteOrModal("/debts/" + page.accountId, true)
    }
    function hasEntry(action) {
        const entries = vm.menuEntries
        for (let i = 0; i < entries.length; ++i)
            if (entries[i].action === action) return true
        return false
    }
    function menuAction(action) {
        if (action === "trend")
            pushRouteOrModal("/stats/trend?assetId=" + page.accountId)
        else if (action === "edit" && vm.kind === "loan")
            pushRouteOrModal("/debts/" + page.accountId + "/edit")
        else if (action === "edit") openEditAccount()
        else if (action === "customizeIcon") openEditAccount()
        else if (action === "adjust") adjustModal.open({ setup: vm.adjustSetup() })
        else if (action === "delete") confirm.ask("删除“" + vm.title + "”？",
            vm.kind === "loan" ? "删除该借贷将同时删除其关联的借贷流水，并回滚关联资金账户余额。此操作不可恢复。"
                               : "只有没有任何账单的账户可以删除。", "删除")
        else if (action === "hide") vm.hideAccount()
        else if (action === "unhide") vm.unhideAccount()
        else if (action === "settle") vm.settleAccount()
        else if (action === "unsettle") vm.unsettleAccount()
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
                title: vm.title
                isModal: page.isModal
                showBack: !page.isModal && !page.embeddedInPane
                onBackRequested: page.closePage()
                onCloseRequested: page.closePage()
                actions: [
                    Rectangle {
                        objectName: "asset-collapsed-pill"
                        visible: page.collapsed && page.hasAccount
                        radius: 12
                        color: Theme.surfaceContainerHigh
                        implicitWidth: Math.min(148, pillText.implicitWidth + 20)
                        implicitHeight: 26
                        Label { id: pillText; objectName: "asset-collapsed-pill-text"; anchors.centerIn: parent; width: parent.width - 16; horizontalAlignment: Text.AlignHCenter; text: vm.collapsedPill; font.pixelSize: 12; fontSizeMode: Text.HorizontalFit; minimumPixelSize: 9; color: Theme.onSurface; textFormat: Text.PlainText }
                    },
                    ZorvelSoftButton {
                        objectName: "asset-collapsed-new-record"
                        visible: page.offerCollapsedNewRecord && Adaptive.isDesktop
                        compact: true
                        iconName: "edit_rounded"
                        text: "记一笔"
                        onClicked: page.openNewRecord()
                    },
                    ZorvelIconButton {
                        id: menuButton
                        objectName: "asset-menu"
                        visible: page.hasAccount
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
                    objectName: "asset-detail-missing"
                    anchors.centerIn: parent
                    visible: !vm.loading && (vm.missing || vm.error !== "")
                    textFormat: Text.PlainText
                    text: vm.error !== "" ? vm.error : "账户不存在或已删除"
                    color: Theme.onSurfaceVariant
                }
                // The body by kind, in one list each: a card's statements, a
                // fund account's months, a loan's flow. Only the section of
                // the account's kind is built.
                Loader {
                    id: sectionLoader
                    objectName: "asset-section-loader"
                    anchors.fill: parent
                    visible: page.hasAccount
                    sourceComponent: vm.kind === "credit" ? creditSection
                                   : vm.kind === "fund" ? fundSection
                                   : vm.kind === "loan" ? flowSection
                                   : null
                }
                AssetControlBar {
                    id: pinnedBar
                    objectName: "asset-control-bar-pinned"
                    keyPrefix: "pinned-"
                    width: Math.min(parent.width - 24, Adaptive.isDesktop ? 820 : 100000)
                    x: (parent.width - width) / 2
                    visible: page.hasAccount && !!page.flick && page.flick.contentY > page.pinAt
                    isLoan: vm.kind === "loan"
                    recordCount: vm.recordCount
                    year: vm.selectedYear
                    reconciliation: vm.reconciliationMode
                    onYearPicked: y => vm.selectedYear = y
                    onReconciliationSwitched: on => vm.reconciliationMode = on
                }
                Rectangle {
                    objectName: "asset_detail_snack"
                    visible: snackTimer.running
                    anchors.bottom: parent.bottom
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.bottomMargin: 16
                    width: snackLabel.implicitWidth + 32
                    height: 40
                    radius: 8
                    color: Theme.onSurface
                    Label { id: snackLabel; objectName: "asset_detail_snack_text"; anchors.centerIn: parent; text: page.snackText; color: Theme.surface; textFormat: Text.PlainText }
                }
                ZorvelFilledButton {
                    objectName: "fab-asset-detail"
                    visible: page.offerCollapsedNewRecord && !Adaptive.isDesktop
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 16
                    text: "记一笔"
                    onClicked: page.openNewRecord()
                }
            }
        }
    }

    Timer { id: snackTimer; interval: 3000 }

    // What stands above every body: the header card, a card's pending
    // banner and the control bar (pinned once scrolled past).
    Component {
        id: pageTopPart
        ColumnLayout {
            id: body
            spacing: 12

            AssetHeaderCard {
                Layout.fillWidth: true
                header: vm.header // qmllint disable unqualified
                kind: vm.kind // qmllint disable unqualified
                name: vm.title // qmllint disable unqualified
                onAction: name => page.headerAction(name) // qmllint disable unqualified
            }
            Rectangle {
                objectName: "credit-pending-banner"
                visible: vm.banner.shown // qmllint disable type unqualified
                Layout.fillWidth: true
                radius: 14
                color: vm.banner.overdue ? Theme.errorContainer : Theme.secondaryContainer // qmllint disable type unqualified
                implicitHeight: bannerRow.implicitHeight + 20
                RowLayout {
                    id: bannerRow
                    anchors.fill: parent
                    anchors.margins: 10
                    anchors.leftMargin: 14
                    spacing: 10
                    ZorvelIcon {
                        name: vm.banner.overdue ? "warning_amber_rounded" : "notifications_active_rounded" // qmllint disable type unqualified
                        color: vm.banner.overdue ? Theme.onErrorContainer : Theme.onSecondaryContainer // qmllint disable type unqualified
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label { text: vm.banner.text || ""; font.weight: Font.DemiBold; color: vm.banner.overdue ? Theme.onErrorContainer : Theme.onSecondaryContainer; textFormat: Text.PlainText } // qmllint disable type unqualified
                        Label { visible: !!vm.banner.overdue; text: vm.banner.overdueText || ""; color: Theme.onErrorContainer; font.pixelSize: 12; textFormat: Text.PlainText } // qmllint disable type unqualified
                    }
                    ZorvelFilledButton {
                        objectName: "credit-banner-repay"
                        text: "立即还款"
                        onClicked: page.openRepay(vm.banner.repayAmount) // qmllint disable type unqualified
                    }
                }
            }
            AssetControlBar {
                id: inlineBar
                objectName: "asset-control-bar"
                Layout.fillWidth: true
                opacity: pinnedBar.visible ? 0 : 1 // qmllint disable unqualified
                enabled: !pinnedBar.visible // qmllint disable unqualified
                isLoan: vm.kind === "loan" // qmllint disable unqualified
                recordCount: vm.recordCount // qmllint disable unqualified
                year: vm.selectedYear // qmllint disable unqualified
                reconciliation: vm.reconciliationMode // qmllint disable unqualified
                onYearPicked: y => vm.selectedYear = y // qmllint disable unqualified
                onReconciliationSwitched: on => vm.reconciliationMode = on // qmllint disable unqualified
            }
            // The list's first entry sits at the top with 12 above this column.
            Binding {
                target: page // qmllint disable unqualified
                property: "pinAt"
                value: inlineBar.y + 12
                restoreMode: Binding.RestoreNone
            }
        }
    }

    // The three bodies of the detail, one per account kind.
    Component {
        id: creditSection
        CreditSection {
            section: vm.section // qmllint disable unqualified
            entries: vm.entries // qmllint disable unqualified
            pageTop: pageTopPart // qmllint disable unqualified
            endSpace: page.embeddedInPane ? 52 : 84 // qmllint disable unqualified
            onToggleCard: month => vm.toggleCard(month)
            onToggleShowAll: vm.toggleShowAll() // qmllint disable unqualified
            onRepay: amount => page.openRepay(amount)
            onOpenRecord: id => page.openRecord(id)
            onConfigure: page.openEditAccount() // qmllint disable unqualified
        }
    }
    Component {
        id: fundSection
        FundMonthlySection {
            section: vm.section // qmllint disable unqualified
            entries: vm.entries // qmllint disable unqualified
            pageTop: pageTopPart // qmllint disable unqualified
            endSpace: page.embeddedInPane ? 52 : 84 // qmllint disable unqualified
            onToggleCard: month => vm.toggleCard(month)
            onToggleShowAll: vm.toggleShowAll() // qmllint disable unqualified
            onOpenRecord: id => page.openRecord(id)
        }
    }
    Component {
        id: flowSection
        AssetFlowSection {
            section: vm.section // qmllint disable unqualified
            entries: vm.entries // qmllint disable unqualified
            pageTop: pageTopPart // qmllint disable unqualified
            endSpace: page.embeddedInPane ? 52 : 84 // qmllint disable unqualified
            onOpenRecord: id => page.openRecord(id)
        }
    }

    ZorvelMenu {
        id: menu
        ZorvelMenuItem {
            objectName: "menu-trend"
            text: "资产趋势"
            visible: page.hasEntry("trend")
            height: visible ? 48 : 0
            onTriggered: page.menuAction("trend")
        }
        ZorvelMenuItem {
            objectName: "menu-edit"
            text: "编辑账户"
            visible: page.hasEntry("edit")
            height: visible ? 48 : 0
            onTriggered: page.menuAction("edit")
        }
        ZorvelMenuItem {
            objectName: "menu-customizeIcon"
            text: "更换图标"
            visible: page.hasEntry("customizeIcon")
            height: visible ? 48 : 0
            onTriggered: page.menuAction("customizeIcon")
        }
        ZorvelMenuItem {
            objectName: "menu-adjust"
            text: "调整余额"
            visible: page.hasEntry("adjust")
            height: visible ? 48 : 0
            onTriggered: page.menuAction("adjust")
        }
        ZorvelMenuItem {
            objectName: "menu-unhide"
            text: "取消隐藏"
            visible: page.hasEntry("unhide")
            height: visible ? 48 : 0
            onTriggered: page.menuAction("unhide")
        }
        ZorvelMenuItem {
            objectName: "menu-hide"
            text: "隐藏账户"
            visible: page.hasEntry("hide")
            height: visible ? 48 : 0
            onTriggered: page.menuAction("hide")
        }
        ZorvelMenuItem {
            objectName: "menu-unsettle"
            text: "恢复为正常"
            visible: page.hasEntry("unsettle")
            height: visible ? 48 : 0
            onTriggered: page.menuAction("unsettle")
        }
        ZorvelMenuItem {
            objectName: "menu-settle"
            text: "标记为已结清"
            visible: page.hasEntry("settle")
            height: visible ? 48 : 0
            onTriggered: page.menuAction("settle")
        }
        ZorvelMenuItem {
            objectName: "menu-delete"
            text: "删除账户"
            visible: page.hasEntry("delete")
            height: visible ? 48 : 0
            onTriggered: page.menuAction("delete")
        }
    }

    ZorvelConfirm {
        id: confirm
        onAnswered: confirmed => { if (confirmed) vm.deleteAccount() }
    }

    AdaptiveSheetOrDialog {
        id: adjustModal
        maxDialogWidth: 420
        dialogObjectName: "asset_adjust_dialog"
        content: Component { AssetAdjustBalancePanel {} }
        onFinished: result => { if (typeof result === "string") vm.submitAdjust(result) }
    }
}
