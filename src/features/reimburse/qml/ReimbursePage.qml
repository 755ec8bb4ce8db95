import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// "报销管理" ("/reimburse"): what is still owed on reimbursable expenses. The
// dashboard, the pending and settled tabs, the scope pill, batch mode with
// its bar, and the reimbursement sheets. A card opens its record.
FocusScope {
    id: page
    objectName: "reimburse_page"
    property var route
    // Set by the workspace, which shows the page as one of its modules.
    property bool embedded: false
    property var moduleTarget: ({})
    readonly property bool isModal: !!(route && route.centeredModal)
    readonly property bool showBatchBar: vm.batchMode && !vm.settledTab && vm.pendingRows.length > 0

    ReimburseNotifier { id: vm } // qmllint disable property

    function openNewReimbursable() { Router.push("/record/new?type=3") }
    function openRecord(id) { Router.push("/record/" + id) }
    function openSingle(id) {
        singleLoader.active = true
        singleLoader.item.openFor(id) // qmllint disable type
    }
    function openBatch() {
        const ids = vm.selection.ids
        if (ids.length === 0)
            return
        const refusal = vm.mergeRefusal()
        if (refusal !== "") {
            ShellMessages.clearAll()
            ShellMessages.showShort(refusal)
            return
        }
        batchLoader.active = true
        batchLoader.item.openFor(ids) // qmllint disable type
    }
    function tapCard(id) {
        if (vm.batchMode)
            vm.toggleSelectOne(id)
        else
            page.openRecord(id)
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
                title: "报销管理"
                isModal: page.isModal
                showBack: !page.embedded && !page.isModal && Router.canPop()
                onBackRequested: Router.pop()
                onCloseRequested: Router.pop()
                actions: [
                    ZorvelTopBarPill {
                        objectName: "reimburse-scope-toggle"
                        label: vm.scopeLabel
                        highlighted: vm.allBooks
                        onClicked: vm.toggleScope()
                    },
                    ZorvelSoftButton {
                        objectName: "reimburse-add-btn"
                        visible: Adaptive.isDesktop
                        compact: true
                        iconName: "add"
                        text: "记一笔报销"
                        onClicked: page.openNewReimbursable()
                    }
                ]
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                ZorvelLoading { anchors.centerIn: parent; visible: vm.loading }
                ZorvelErrorView {
                    anchors.centerIn: parent
                    visible: !vm.loading && vm.error !== ""
                    error: vm.error
                    onRetry: vm.retry()
                }

                ColumnLayout {
                    id: content
                    visible: !vm.loading && vm.error === ""
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(parent.width - 24, Adaptive.isDesktop ? 820 : 100000)
                    spacing: 12

                    ReimburseDashboard {
                        Layout.fillWidth: true
                        Layout.topMargin: 8
                        summary: vm.summary
                    }

                    ZorvelSegmentedButton {
                        objectName: "reimburse-tabs"
                        Layout.fillWidth: true
                        keyPrefix: "reimburse-tab-"
                        value: vm.settledTab ? 1 : 0
                        segments: [
                            { value: 0, label: "待报销 (" + vm.summary.pendingItems + ")", key: "reimburse-tab-pending" },
                            { value: 1, label: "已报销 (" + vm.summary.settledItems + ")", key: "reimburse-tab-settled" }
                        ]
                        onActivated: v => vm.setTab(v)
                    }

                    ZorvelSwipeView {
                        id: pages
                        objectName: "reimburse-page-view"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        clip: true
                        currentIndex: vm.settledTab ? 1 : 0
                        onCurrentIndexChanged: vm.setTab(currentIndex)

                        ReimburseBillList {
                            rows: vm.pendingRows
                            settled: false
                            allBooks: vm.allBooks
                            batchMode: vm.batchMode
                            selection: vm.selection
                            onTapped: id => page.tapCard(id)
                            onReimburse: id => page.openSingle(id)
                            onToggleSelected: id => vm.toggleSelectOne(id)
                            onToggleBatch: vm.toggleBatchMode()
                            onToggleAll: vm.toggleSelectAll()
                        }
                        ReimburseBillList {
                            rows: vm.settledRows
                            settled: true
                            allBooks: vm.allBooks
                            onTapped: id => page.openRecord(id)
                        }
                    }

                    Rectangle {
                        objectName: "reimburse-batch-bar"
                        Layout.fillWidth: true
                        Layout.bottomMargin: 12
                        visible: page.showBatchBar
                        implicitHeight: 60
                        radius: 16
                        color: Theme.cardColor
                        border.color: Theme.outlineVariant
                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 16
                            anchors.rightMargin: 12
                            spacing: 12
                            Label {
                                objectName: "reimburse-batch-text"
                                Layout.fillWidth: true
                                textFormat: Text.PlainText
                                text: vm.selection.barText
                                color: Theme.onSurface
                                font.pixelSize: 14
                                elide: Text.ElideRight
                            }
                            ZorvelFilledButton {
                                objectName: "reimburse-batch-submit"
                                text: "合并报销"
                                enabled: vm.selection.canMerge
                                onClicked: page.openBatch()
                            }
                        }
                    }
                }
            }
        }
    }

    ZorvelFilledButton {
        objectName: "reimburse-add-btn"
        visible: !Adaptive.isDesktop && !page.showBatchBar
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        text: "+ 记一笔报销"
        onClicked: page.openNewReimbursable()
    }

    Loader {
        id: singleLoader
        active: false
        sourceComponent: Component { SingleReimburseSheet {} }
        Connections {
            target: singleLoader.item
            function onFinished(message) {
                if (message) {
                    ShellMessages.clearAll()
                    ShellMessages.showShort(message)
                }
            }
        }
    }
    Loader {
        id: batchLoader
        active: false
        sourceComponent: Component { BatchReimburseSheet {} }
        Connections {
            target: batchLoader.item
            function onFinished(message) {
                if (message) {
                    vm.leaveBatchMode()
                    ShellMessages.clearAll()
                    ShellMessages.showShort(message)
                }
            }
        }
    }
}
