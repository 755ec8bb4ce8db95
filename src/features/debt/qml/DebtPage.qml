import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The loans ("/debts"): the three totals, the in-progress / settled switch
// kept in step with its two pages, and one card per loan. A card opens the
// loan's detail; "新建借贷" opens the editor.
FocusScope {
    id: page
    objectName: "debt_page"
    property var route
    // Set by the workspace, which shows the page as one of its modules.
    property bool embedded: false
    property var moduleTarget: ({})
    readonly property bool isModal: !!(route && route.centeredModal)

    DebtListNotifier { id: vm } // qmllint disable property

    function openEditor() {
        Router.openDialog("/debts/new")
    }
    function openDetail(id) {
        Router.openDialog("/debts/" + id)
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
                title: "借贷管理"
                isModal: page.isModal
                showBack: !page.embedded && !page.isModal && Router.canPop()
                onBackRequested: Router.pop()
                onCloseRequested: Router.pop()
                actions: [
                    ZorvelTopBarPill {
                        objectName: "debt_scope_toggle"
                        label: vm.scopeLabel
                        highlighted: vm.allBooks
                        onClicked: vm.toggleScope()
                    },
                    ZorvelSoftButton {
                        objectName: "add_debt_button"
                        visible: Adaptive.isDesktop
                        compact: true
                        iconName: "add"
                        text: "新建借贷"
                        onClicked: page.openEditor()
                    }
                ]
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                ZorvelLoading { anchors.centerIn: parent; visible: vm.loading }
                Label {
                    anchors.centerIn: parent
                    visible: !vm.loading && vm.error !== ""
                    textFormat: Text.PlainText
                    text: vm.error
                    color: Theme.error
                }

                ColumnLayout {
                    id: content
                    visible: !vm.loading && vm.error === ""
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(parent.width - 24, Adaptive.isDesktop ? 800 : 100000)
                    spacing: 12

                    ZorvelCard {
                        objectName: "debt_summary_card"
                        Layout.fillWidth: true
                        Layout.topMargin: 8
                        RowLayout {
                            width: parent.width
                            spacing: 8
                            // The columns are made once; their texts follow the figures by name.
                            Repeater {
                                model: [
                                    { label: "借出应收", figure: "receivableText", key: "debt_total_receivable" },
                                    { label: "借入应付", figure: "payableText", key: "debt_total_payable" },
                                    { label: "净债权", figure: "netText", key: "debt_net_receivable" }
                                ]
                                ColumnLayout {
                                    id: entryColumn
                                    required property var modelData
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 1
                                    spacing: 4
                                    Label {
                                        textFormat: Text.PlainText
                                        text: entryColumn.modelData.label
                                        color: Theme.onSurfaceVariant
                                        font.pixelSize: 12
                                    }
                                    Label {
                                        objectName: entryColumn.modelData.key
                                        Layout.fillWidth: true
                                        textFormat: Text.PlainText
                                        text: vm[modelData.figure] // qmllint disable unqualified
                                        color: Theme.onSurface
                                        font.pixelSize: 20
                                        font.weight: Font.DemiBold
                                        fontSizeMode: Text.HorizontalFit
                                        minimumPixelSize: 11
                                        elide: Text.ElideRight
                                    }
                                }
                            }
                        }
                    }

                    ZorvelSegmentedButton {
                        objectName: "debt_state_tabs"
                        Layout.fillWidth: true
                        keyPrefix: "debt_tab_"
                        value: vm.statusTab
                        segments: [
                            { value: AccountStatuses.active, label: "进行中 (" + vm.activeItems.length + ")", key: "debt_tab_active" },
                            { value: AccountStatuses.settled, label: "已结清 (" + vm.settledItems.length + ")", key: "debt_tab_settled" }
                        ]
                        onActivated: v => vm.setStatusTab(v)
                    }

                    ZorvelSwipeView {
                        id: pages
                        objectName: "debt_page_view"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        clip: true
                        currentIndex: vm.statusTab === AccountStatuses.settled ? 1 : 0
                        onCurrentIndexChanged: {
                            const tab = currentIndex === 1 ? AccountStatuses.settled : AccountStatuses.active
                            if (tab !== vm.statusTab) vm.setStatusTab(tab)
                        }

                        DebtTabList {
                            items: vm.activeItems
                            settled: false
                            onOpen: id => page.openDetail(id)
                        }
                        DebtTabList {
                            items: vm.settledItems
                            settled: true
                            onOpen: id => page.openDetail(id)
                        }
                    }
                }
            }
        }
    }

    ZorvelFilledButton {
        objectName: "add_debt_button"
        visible: !Adaptive.isDesktop
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        text: "新建借贷"
        onClicked: page.openEditor()
    }
}
