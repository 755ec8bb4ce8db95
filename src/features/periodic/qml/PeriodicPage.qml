import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The periodic rules ("/periodic"): three tabs by state with their live
// counts, one card per rule with its schedule and account issue, the banner
// of rules the last catch-up skipped, the manual catch-up and the card menu
// (history, edit, pause or resume, delete).
FocusScope {
    id: page
    objectName: "periodic_page"
    property var route
    // Set by the workspace, which shows the page as one of its modules.
    property bool embedded: false
    property var moduleTarget: ({})
    readonly property bool isModal: !!(route && route.centeredModal)
    property string snackText: ""
    property var menuRule: ({})
    property int pendingDelete: -1

    PeriodicListNotifier { // qmllint disable property
        id: vm
        onMessage: text => page.snack(text)
    }

    function snack(text) { snackText = text; snackTimer.restart() }
    function openEditor(id) {
        Router.openDialog(id === undefined ? "/periodic/new" : "/periodic/" + id + "/edit")
            .then(saved => { if (saved !== undefined && saved !== null && saved !== false) vm.catchUp(false) })
    }
    function openHistory(id) {
        Router.openDialog("/periodic/" + id + "/history")
    }
    function ruleAction(action, rule) {
        if (action === "history") openHistory(rule.id)
        else if (action === "edit") openEditor(rule.id)
        else if (action === "pause") vm.pause(rule.id)
        else if (action === "resume") vm.resume(rule.id)
        else if (action === "delete") {
            pendingDelete = rule.id
            confirm.ask("删除周期记账", "确认删除该周期记账规则？已生成的历史账单和账户余额将完整保留。", "删除")
        }
    }

    Component.onCompleted: Qt.callLater(() => vm.catchUp(false, true)) // qmllint disable type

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
                title: "周期记账"
                isModal: page.isModal
                showBack: !page.embedded && !page.isModal && Router.canPop()
                onBackRequested: Router.pop()
                onCloseRequested: Router.pop()
                actions: [
                    ZorvelIconButton {
                        objectName: "periodic_catchup_button"
                        iconName: "sync_rounded"
                        tip: "立即检查补记"
                        enabled: !vm.syncing
                        onClicked: vm.catchUp(true)
                    },
                    ZorvelSoftButton {
                        objectName: "add_periodic_button"
                        visible: Adaptive.isDesktop
                        compact: true
                        iconName: "add"
                        text: "新建周期"
                        ToolTip.visible: hovered
                        ToolTip.text: "新建周期记账"
                        onClicked: page.openEditor()
                    }
                ]
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.maximumWidth: Adaptive.isDesktop ? 800 : 100000
                Layout.alignment: Qt.AlignHCenter
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                spacing: 10

                ZorvelSegmentedButton {
                    objectName: "periodic_state_tabs"
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    keyPrefix: "periodic_tab_"
                    value: vm.tab
                    segments: [
                        { value: 0, label: vm.tabLabels[0] },
                        { value: 1, label: vm.tabLabels[1] },
                        { value: 2, label: vm.tabLabels[2] }
                    ]
                    onActivated: v => vm.selectTab(v)
                }

                Rectangle {
                    objectName: "periodic_skipped_banner"
                    visible: vm.bannerText !== ""
                    Layout.fillWidth: true
                    implicitHeight: bannerRow.implicitHeight + 20
                    radius: 10
                    color: "#FFF4E0"
                    border.color: "#F2C46B"
                    RowLayout {
                        id: bannerRow
                        anchors.fill: parent
                        anchors.margins: 10
                        spacing: 8
                        ZorvelIcon { name: "warning_amber_rounded"; color: "#B26A00"; width: 20; height: 20 }
                        Label {
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: vm.bannerText
                            wrapMode: Text.Wrap
                            color: "#6B4000"
                            font.pixelSize: 13
                        }
                    }
                }

                ZorvelSwipeView {
                    id: pager
                    objectName: "periodic_page_view"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    currentIndex: vm.tab
                    onCurrentIndexChanged: if (currentIndex !== vm.tab) vm.selectTab(currentIndex)

                    Repeater {
                        model: 3
                        PeriodicRuleList {
                            required property int index
                            state: index
                            tabPage: vm.pages.length > index ? vm.pages[index] : ({ loading: true, items: [] }) // qmllint disable unqualified
                            onOpenHistory: id => page.openHistory(id)
                            onOpenMenu: (rule, anchor) => {
                                page.menuRule = rule
                                ruleMenu.popup(anchor, 0, anchor.height)
                            }
                            onRefresh: vm.catchUp(false) // qmllint disable unqualified
                        }
                    }
                }
            }
        }
    }

    ZorvelFilledButton {
        objectName: "add_periodic_button_fab"
        visible: !Adaptive.isDesktop
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        text: "新建周期"
        onClicked: page.openEditor()
    }

    Rectangle {
        objectName: "periodic_snack"
        visible: snackTimer.running
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottomMargin: 24
        width: snackLabel.implicitWidth + 32
        height: 40
        radius: 8
        color: Theme.onSurface
        Label {
            id: snackLabel
            objectName: "periodic_snack_text"
            anchors.centerIn: parent
            textFormat: Text.PlainText
            text: page.snackText
            color: Theme.surface
        }
    }
    Timer { id: snackTimer; interval: 3000 }

    // The card menu offers the entries the rule's state allows (its `menu`).
    function menuEntry(action) {
        const entries = page.menuRule.menu ? page.menuRule.menu : []
        for (let i = 0; i < entries.length; ++i)
            if (entries[i].value === action)
                return entries[i]
        return null
    }
    component RuleMenuItem: ZorvelMenuItem {
        property string entryKey
        readonly property var entry: page.menuEntry(entryKey) // qmllint disable unqualified
        objectName: "periodic_menu_item_" + entryKey
        text: entry ? entry.label : ""
        visible: entry !== null
        height: visible ? 48 : 0
        onTriggered: page.ruleAction(entryKey, page.menuRule) // qmllint disable unqualified
    }
    ZorvelMenu {
        id: ruleMenu
        RuleMenuItem { entryKey: "history" }
        RuleMenuItem { entryKey: "edit" }
        RuleMenuItem { entryKey: "pause" }
        RuleMenuItem { entryKey: "resume" }
        RuleMenuItem { entryKey: "delete" }
    }

    ZorvelConfirm {
        id: confirm
        onAnswered: confirmed => {
            const id = page.pendingDelete
            page.pendingDelete = -1
            if (confirmed && id >= 0) vm.deleteRule(id)
        }
    }
}
