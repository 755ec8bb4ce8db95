import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The instalment plans ("/installments"): ongoing and finished tabs with
// their summaries, the book scope, the catch-up button, and a quiet catch-up
// each time the screen opens. A card opens the plan's detail; "新建分期"
// opens the editor.
FocusScope {
    id: page
    objectName: "installment_page"
    property var route
    // Set by the workspace, which shows the page as one of its modules.
    property bool embedded: false
    property var moduleTarget: ({})
    readonly property bool isModal: !!(route && route.centeredModal)
    property string snackText: ""
    property int tab: 0

    InstallmentListNotifier { // qmllint disable property
        id: vm
        onMessage: text => page.snack(text)
    }
    Component.onCompleted: vm.runCatchUp(true)

    function snack(text) { snackText = text; snackTimer.restart() }
    function openEditor() {
        Router.openDialog("/installments/new")
    }
    function openDetail(id) {
        Router.openDialog("/installments/" + id)
    }

    Timer { id: snackTimer; interval: 3000 }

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
                title: "分期管理"
                isModal: page.isModal
                showBack: !page.embedded && !page.isModal && Router.canPop()
                onBackRequested: Router.pop()
                onCloseRequested: Router.pop()
                actions: [
                    ZorvelTopBarPill {
                        objectName: "installment_book_scope_button"
                        label: vm.scopeLabel
                        highlighted: vm.allBooks
                        onClicked: vm.toggleScope()
                    },
                    ZorvelAppBarIconButton {
                        objectName: "installment_catchup_button"
                        iconName: "sync_rounded"
                        tip: "检查到期入账"
                        enabled: !vm.busy
                        opacity: enabled ? 1 : 0.4
                        onClicked: vm.runCatchUp(false)
                    },
                    ZorvelSoftButton {
                        objectName: "add_installment_fab"
                        visible: Adaptive.isDesktop
                        compact: true
                        iconName: "add"
                        text: "新建分期"
                        onClicked: page.openEditor()
                    }
                ]
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                ZorvelLoading { anchors.centerIn: parent; visible: vm.loading }

                ColumnLayout {
                    visible: !vm.loading
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(parent.width - 24, Adaptive.isDesktop ? 800 : 100000)
                    spacing: 12

                    ZorvelSegmentedButton {
                        objectName: "installment_tabs"
                        Layout.fillWidth: true
                        Layout.topMargin: 8
                        keyPrefix: "installment_tab_"
                        value: page.tab
                        segments: [
                            { value: 0, label: "进行中 (" + vm.activeItems.length + ")", key: "installment_tab_active" },
                            { value: 1, label: "已完结 (" + vm.finishedItems.length + ")", key: "installment_tab_finished" }
                        ]
                        onActivated: v => page.tab = v
                    }

                    ZorvelSwipeView {
                        objectName: "installment_page_view"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        clip: true
                        currentIndex: page.tab
                        onCurrentIndexChanged: page.tab = currentIndex

                        InstallmentTabList {
                            items: vm.activeItems
                            summary: vm.activeSummary
                            error: vm.activeError
                            finished: false
                            onOpen: id => page.openDetail(id)
                        }
                        InstallmentTabList {
                            items: vm.finishedItems
                            summary: vm.finishedSummary
                            error: vm.finishedError
                            finished: true
                            onOpen: id => page.openDetail(id)
                        }
                    }
                }

                Rectangle {
                    objectName: "installment_snack"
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
                        objectName: "installment_snack_text"
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
                        text: page.snackText
                        color: Theme.surface
                    }
                }
            }
        }
    }

    ZorvelFilledButton {
        objectName: "add_installment_fab"
        visible: !Adaptive.isDesktop
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        text: "新建分期"
        onClicked: page.openEditor()
    }
}
