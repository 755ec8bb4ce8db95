import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// "储蓄与定存": the savings plans (tab 0) and the fixed deposits (tab 1)
// under one header. Opened at "/savings?tab=" and "/deposits?assetId=", from
// the "me" workspace and from an account's header card. The header holds the
// add button of the current tab and, on the deposit tab, "结算并刷新".
//
// The plan tab is the shell's "savings-body" slot: any item with an
// `openEditor()` function (the savings plans' body).
FocusScope {
    id: page
    objectName: "savings_deposit_hub_page"
    property var route
    readonly property bool isModal: !!(route && route.centeredModal)
    readonly property string path: route && route.location ? String(route.location).split("?")[0] : ""
    readonly property bool depositsRoute: path.indexOf("/deposits") === 0

    // Embedded in the "me" workspace: the module's target (savingsTab,
    // depositAssetId) instead of a route.
    property bool embedded: false
    property var moduleTarget: ({})

    // Parameters (the route's, or the workspace target's).
    property int initialTab: {
        if (embedded) return moduleTarget && moduleTarget.savingsTab !== undefined ? Number(moduleTarget.savingsTab) : 0
        if (depositsRoute) return 1
        const t = route && route.args && route.args.tab !== undefined ? parseInt(route.args.tab, 10) : 0
        return isNaN(t) ? 0 : t
    }
    property int accountId: {
        if (embedded)
            return moduleTarget && moduleTarget.depositAssetId !== undefined ? Number(moduleTarget.depositAssetId) : -1
        const a = route && route.args && route.args.assetId !== undefined ? parseInt(route.args.assetId, 10) : NaN
        return isNaN(a) ? -1 : a
    }
    // Receives an interest record's id; null pushes the record detail.
    property var openRecordCallback: route || embedded ? (id => Router.push("/record/" + id)) : null

    property int currentTab: Math.max(0, Math.min(1, initialTab))
    property bool depositSettling: false
    property int lastTab: initialTab
    property int lastAccount: accountId

    // A rebuild with new parameters: a new account moves to the deposit
    // tab; otherwise a changed tab is followed.
    function parametersChanged() {
        const tabChanged = initialTab !== lastTab
        const accountChanged = accountId !== lastAccount
        lastTab = initialTab
        lastAccount = accountId
        if (!tabChanged && (!accountChanged || accountId < 0)) return
        currentTab = accountChanged && accountId >= 0 ? 1 : Math.max(0, Math.min(1, initialTab))
    }
    onInitialTabChanged: parametersChanged()
    onAccountIdChanged: parametersChanged()

    function addForCurrentTab() {
        if (currentTab === 1) { if (depositView.item) depositView.item.openCreate() } // qmllint disable type
        else if (savingsView.item && savingsView.item.openEditor) savingsView.item.openEditor()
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
                title: "储蓄与定存"
                isModal: page.isModal
                showBack: !page.embedded && !page.isModal && Router.canPop()
                onBackRequested: Router.pop()
                onCloseRequested: Router.pop()
                actions: [
                    ZorvelIconButton {
                        objectName: "deposit_refresh_button"
                        visible: page.currentTab === 1
                        enabled: !page.depositSettling
                        iconName: "refresh"
                        tip: "结算并刷新"
                        onClicked: if (depositView.item) depositView.item.triggerSettle() // qmllint disable type
                    },
                    ZorvelSoftButton {
                        objectName: page.currentTab === 1 ? "add_deposit_fab" : "add_savings_plan_fab"
                        visible: Adaptive.isDesktop
                        compact: true
                        iconName: "add"
                        text: page.currentTab === 1 ? "新建定存" : "新建计划"
                        onClicked: page.addForCurrentTab()
                    }
                ]
            }

            ZorvelSegmentedButton {
                objectName: "savings_hub_tabs"
                // A nested layout fills the width by default: keep the tabs
                // within the lists' column, with a margin on narrow windows.
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 4
                Layout.bottomMargin: 8
                Layout.fillWidth: false
                Layout.preferredWidth: Math.min(page.width - 24, 800)
                keyPrefix: "savings_hub_tab_"
                value: page.currentTab
                segments: [
                    { value: 0, label: "存钱计划", key: "savings_hub_tab_plans" },
                    { value: 1, label: "定期存款", key: "savings_hub_tab_deposits" }
                ]
                onActivated: v => page.currentTab = v
            }

            StackLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                currentIndex: page.currentTab
                // Each list keeps its state while the other tab shows; the
                // hidden one is built when first shown.
                Loader {
                    id: savingsView
                    active: page.currentTab === 0 || item !== null
                    source: ShellSlots.url("savings-body")
                }
                Loader {
                    id: depositView
                    active: page.currentTab === 1 || item !== null
                    sourceComponent: FixedDepositBodyView {
                        initialFilter: page.accountId // qmllint disable unqualified
                        openRecordCallback: page.openRecordCallback // qmllint disable unqualified
                        onSettlingChanged: page.depositSettling = settling // qmllint disable unqualified
                    }
                }
            }
        }
    }

    ZorvelFilledButton {
        objectName: page.currentTab === 1 ? "add_deposit_fab" : "add_savings_plan_fab"
        visible: !Adaptive.isDesktop
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        text: page.currentTab === 1 ? "新建定存" : "新建计划"
        onClicked: page.addForCurrentTab()
    }
}
