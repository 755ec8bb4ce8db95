import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The automatic bookkeeping page ("/automation/auto-bill", "/automation/ocr"):
// three tabs, smart entry, the drafts inbox and the mapping rules. The page
// opens on the tab its arguments, a pending draft request or the pending
// drafts choose; the drafts tab's writes go through the view model, whose
// results and refusals show as messages.
FocusScope {
    id: page
    objectName: "auto_bill_page"
    property var route
    property bool embedded: false
    property var moduleTarget: ({})
    readonly property bool isModal: !!(route && route.centeredModal)
    readonly property var args: page.embedded ? (page.moduleTarget || {}) : (route && route.args ? route.args : {})

    function argText(v) { return v === undefined || v === null ? "" : String(v) }

    AutoBillPageNotifier { // qmllint disable property
        id: vm
        tabArg: page.route && page.route.location && String(page.route.location).startsWith("/automation/ocr")
                ? "smart" : page.argText(page.embedded ? page.args.autoBillTab : page.args.tab)
        draftIdArg: page.argText(page.args.draftId)
        captureIdArg: page.argText(page.args.captureId)
        onMessage: (text, ms) => ShellMessages.showShort(text)
        onOpenDraftRequested: id => page.openDraft(id)
        hostItem: page
        lifecycle: AppLifecycle
        // Embedded in a pane too: the location, the branch and the routes
        // pushed above say whether the page is in front.
        router: Router
        confirmDialogOpen: confirmPresenter.isOpen
        desktop: Adaptive.isDesktop
        ohos: Adaptive.isOhos
        platformName: Adaptive.platform
    }

    // The capture strategy sheet and the iOS Shortcuts guide, loaded when
    // opened.
    AutomationSheetOrDialog {
        id: strategyPresenter
        key: "auto_bill_strategy_sheet"
        content: Component { AutoBillStrategySheet {} }
    }
    AutomationSheetOrDialog {
        id: iosGuidePresenter
        key: "auto_bill_ios_guide_dialog"
        content: Component { IosShortcutsGuidePanel {} }
    }
    function openStrategySettingsSheet() {
        strategyPresenter.show({ page: vm, androidOptions: vm.androidOptions })
    }
    function showIosShortcutsGuideDialog() {
        iosGuidePresenter.show({})
    }
    // The engine settings with the current configurations as start values.
    function openOcrSettings() {
        vm.openOcrSettings(Router)
    }


    // The confirm dialog of one draft at a time; a request for another draft
    // first closes what is stacked above the page.
    AutomationSheetOrDialog {
        id: confirmPresenter
        key: "auto_bill_confirm_draft_dialog"
        content: Component { ConfirmDraftPanel {} }
        onFinished: if (page.queuedDraft > 0) {
            const next = page.queuedDraft
            page.queuedDraft = 0
            page.openDraft(next)
        }
    }
    property var queuedDraft: 0 // qmllint disable type

    function openDraft(draftId) {
        if (!(draftId > 0))
            return
        if (confirmPresenter.isOpen && vm.openDraftId === draftId) // qmllint disable type
            return
        if (confirmPresenter.isOpen) {
            page.dismissStackedAbove()
            page.queuedDraft = draftId
            return
        }
        const generation = vm.beginDialog(draftId)
        confirmPresenter.show({ draftId: draftId, bookedHandler: id => vm.noteDraftBooked(id) }).then(result => {
            if (!vm)
                return
            vm.dialogClosed(generation)
            if (result === true)
                ShellMessages.showShort("账单已确认入账")
        })
    }
    // Closes this page's panels and the dialog rows above it.
    function dismissStackedAbove() {
        vm.forgetDialog()
        confirmPresenter.close(undefined)
        if (page.route && page.route.routeKey !== undefined)
            Router.popDialogsAbove(page.route.routeKey)
    }

    // The rule editor and the custom pattern rules, loaded when opened.
    AutomationSheetOrDialog {
        id: rulePresenter
        key: "auto_bill_rule_dialog"
        content: Component { RuleEditorPanel {} }
    }
    AutomationSheetOrDialog {
        id: customRegexPresenter
        key: "custom_regex_rules_sheet"
        content: Component { CustomRegexRulesPanel {} }
    }
    function openRuleDialog(ruleId) {
        rulePresenter.show({ ruleId: ruleId > 0 ? ruleId : 0, standIns: vm.ruleEditorStandIns() })
    }
    function openCustomRegexSheet() {
        customRegexPresenter.show({})
    }
    function askDeleteRule(ruleId, keyword) {
        ruleDeleteConfirm.ruleId = ruleId
        ruleDeleteConfirm.ask("删除映射规则", "确定删除关键词“" + keyword + "”的自动映射规则吗？", "删除")
    }
    ZorvelConfirm {
        id: ruleDeleteConfirm
        property var ruleId: 0 // qmllint disable type
        onAnswered: ok => { if (ok && ruleDeleteConfirm.ruleId > 0) vm.deleteRule(ruleDeleteConfirm.ruleId) }
    }

    ZorvelConfirm {
        id: clearConfirm
        onAnswered: ok => { if (ok) vm.clearAllDrafts() }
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
                title: "智能记账"
                isModal: page.isModal
                showBack: !page.embedded && !page.isModal && Router.canPop()
                onBackRequested: Router.pop()
                onCloseRequested: Router.pop()
                actions: [
                    ZorvelAppBarIconButton {
                        objectName: "auto_bill_open_strategy_sheet_button"
                        visible: Adaptive.isDesktop
                        iconName: "tune_rounded"
                        tip: "策略设置"
                        onClicked: page.openStrategySettingsSheet()
                    },
                    ZorvelAppBarIconButton {
                        objectName: "auto_bill_refresh_status_button"
                        iconName: "refresh_rounded"
                        tip: "刷新状态与待确认账单"
                        onClicked: vm.refreshStatus()
                    }
                ]
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.maximumWidth: Adaptive.isDesktop ? 820 : 100000
                Layout.alignment: Qt.AlignHCenter
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                spacing: 10

                ZorvelSegmentedButton {
                    objectName: "auto_bill_tabs"
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    keyPrefix: ""
                    value: vm.currentTab
                    segments: [
                        { value: 0, label: "智能识账", key: "auto_bill_tab_smart" },
                        { value: 1, label: vm.draftsTabLabel, key: "auto_bill_tab_drafts" },
                        { value: 2, label: "映射规则", key: "auto_bill_tab_rules" }
                    ]
                    onActivated: v => vm.selectTab(v)
                }

                StackLayout {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    currentIndex: vm.currentTab

                    Loader {
                        id: smartTab
                        active: false
                        sourceComponent: SmartEntryTab {
                            notifier: vm // qmllint disable unqualified
                            onConfigureRequested: page.openOcrSettings() // qmllint disable unqualified
                        }
                    }
                    DraftsTabView {
                        notifier: vm
                        onStrategyRequested: page.openStrategySettingsSheet()
                        onGuideRequested: page.showIosShortcutsGuideDialog()
                        onEditRequested: id => page.openDraft(id)
                        onClearAllRequested: clearConfirm.ask("清空待确认账单",
                                                              "确定清空全部待确认账单吗？已配置的映射规则不会受影响。", "清空")
                    }
                    Loader {
                        id: rulesTab
                        active: false
                        sourceComponent: RulesTabView {
                            onAddRequested: page.openRuleDialog(0) // qmllint disable unqualified
                            onEditRequested: id => page.openRuleDialog(id)
                            onCustomRulesRequested: page.openCustomRegexSheet() // qmllint disable unqualified
                            onDeleteRequested: (id, keyword) => page.askDeleteRule(id, keyword)
                        }
                    }
                }
            }
        }
    }

    Connections {
        target: vm // qmllint disable
        function onTabChanged() { page.activateShownTab() }
    }
    function activateShownTab() {
        if (vm.currentTab === 0) smartTab.active = true
        if (vm.currentTab === 2) rulesTab.active = true
    }
    Component.onCompleted: {
        activateShownTab()
        // Capture hosting starts once the first build has finished.
        Qt.callLater(() => { if (vm) vm.startHosting() }) // qmllint disable type
    }
}
