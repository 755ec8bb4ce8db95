import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// "账单模板": the bill templates (tab 0) and the frequent remarks (tab 1),
// opened at "/templates?tab=&categoryId=", "/remarks?categoryId=" and from
// the "me" workspace (its `templateTab` and `categoryId`). The templates tab
// has the book filter pill, the type chips and the reorderable cards; the
// add control is "新建模板" or "新增备注" (in the app bar on desktop, a
// floating button otherwise).
FocusScope {
    id: page
    objectName: "templates_page"
    property var route
    property bool embedded: false
    property var moduleTarget: ({})
    readonly property bool isModal: !!(route && route.centeredModal)
    readonly property string path: route && route.location ? String(route.location).split("?")[0] : ""
    readonly property var args: route && route.args ? route.args : ({})

    // The requested tab, clamped to 0..1 (not a number: 0).
    readonly property int requestedTab: {
        let t = 0
        if (embedded) t = moduleTarget && moduleTarget.templateTab !== undefined ? Number(moduleTarget.templateTab) : 0
        else if (path === "/remarks") t = 1
        else t = args.tab !== undefined ? parseInt(args.tab, 10) : 0
        return isNaN(t) ? 0 : Math.max(0, Math.min(1, t))
    }
    // The remarks tab's category argument (-999: none).
    readonly property int requestedCategory: {
        const raw = embedded ? (moduleTarget ? moduleTarget.categoryId : undefined) : args.categoryId
        const n = raw !== undefined && raw !== null ? parseInt(raw, 10) : NaN
        return isNaN(n) ? -999 : n
    }
    property int currentTab: requestedTab
    onRequestedTabChanged: currentTab = requestedTab
    property int pendingDelete: -1

    readonly property var typeChips: [
        { value: -1, label: "全部", key: "all" },
        { value: RecordTypes.expense, label: "支出", key: String(RecordTypes.expense) },
        { value: RecordTypes.income, label: "收入", key: String(RecordTypes.income) },
        { value: RecordTypes.transfer, label: "转账", key: String(RecordTypes.transfer) },
        { value: RecordTypes.reimbursableExpense, label: "报销", key: String(RecordTypes.reimbursableExpense) },
        { value: RecordTypes.advanceExpense, label: "预支", key: String(RecordTypes.advanceExpense) },
        { value: RecordTypes.advanceIncome, label: "预收", key: String(RecordTypes.advanceIncome) }
    ]

    TemplatesPageNotifier { // qmllint disable property
        id: vm
        onMessage: text => { ShellMessages.clearAll(); ShellMessages.showShort(text) }
    }

    // Opens the editor at `location` (a dialog on desktop windows); the
    // category map is read again once it closes.
    function openEditor(location) {
        const opened = Adaptive.isDesktop ? Router.openDialog(location) : Router.push(location)
        opened.then(() => { if (vm) vm.editorClosed() })
    }
    function addForCurrentTab() {
        if (currentTab === 1) remarksBody.openCreateDialog()
        else openEditor(vm.createLocation())
    }
    function askDelete(templateId) {
        page.pendingDelete = templateId
        confirm.ask("确认删除此模板？", "删除模板不会影响此前已生成的账单。", "删除")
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
                title: "账单模板"
                isModal: page.isModal
                showBack: !page.embedded && !page.isModal && Router.canPop()
                onBackRequested: Router.pop()
                onCloseRequested: Router.pop()
                actions: [
                    ZorvelTopBarPill {
                        objectName: "templates_book_filter"
                        visible: page.currentTab === 0
                        label: vm.bookPillLabel
                        highlighted: vm.effectiveBookFilter !== -1
                        onClicked: bookSheet.choose(vm.effectiveBookFilter, vm.bookFilterOptions, "筛选账本", false)
                    },
                    ZorvelSoftButton {
                        objectName: page.currentTab === 1 ? "add_remark_fab" : "add_template_fab"
                        visible: Adaptive.isDesktop
                        compact: true
                        iconName: "add"
                        text: page.currentTab === 1 ? "新增备注" : "新建模板"
                        onClicked: page.addForCurrentTab()
                    }
                ]
            }

            ZorvelSegmentedButton {
                objectName: "templates_tabs"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 4
                Layout.bottomMargin: 8
                Layout.fillWidth: false
                Layout.preferredWidth: Math.min(page.width - 24, 800)
                value: page.currentTab
                segments: [
                    { value: 0, label: "账单模板", key: "templates_tab_templates" },
                    { value: 1, label: "常用备注", key: "templates_tab_remarks" }
                ]
                onActivated: v => page.currentTab = v
            }

            ZorvelSwipeView {
                id: pages
                objectName: "templates_pages"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                currentIndex: page.currentTab
                onCurrentIndexChanged: if (currentIndex !== page.currentTab) page.currentTab = currentIndex

                Item {
                    id: templatesTab
                    ColumnLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        spacing: 8

                        Flickable {
                            Layout.fillWidth: true
                            Layout.maximumWidth: Adaptive.isDesktop ? 800 : 720
                            Layout.alignment: Qt.AlignHCenter
                            Layout.preferredHeight: chipRow.implicitHeight
                            contentWidth: chipRow.implicitWidth
                            flickableDirection: Flickable.HorizontalFlick
                            boundsBehavior: Flickable.StopAtBounds
                            clip: true
                            Row {
                                id: chipRow
                                spacing: 8
                                Repeater {
                                    model: page.typeChips
                                    ZorvelChip {
                                        required property var modelData
                                        objectName: "template_filter_" + modelData.key
                                        text: modelData.label
                                        checkable: false
                                        checked: vm.typeFilter === modelData.value // qmllint disable unqualified
                                        onClicked: vm.chooseType(modelData.value) // qmllint disable unqualified
                                    }
                                }
                            }
                        }

                        Item {
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            Layout.maximumWidth: Adaptive.isDesktop ? 800 : 720
                            Layout.alignment: Qt.AlignHCenter

                            ZorvelLoading { anchors.centerIn: parent; visible: vm.loading }
                            ZorvelErrorView {
                                anchors.fill: parent
                                visible: !vm.loading && vm.errorMessage !== ""
                                error: vm.errorMessage
                                onRetry: vm.retry()
                            }
                            ZorvelEmptyState {
                                objectName: "templates_empty_state"
                                anchors.centerIn: parent
                                visible: !vm.loading && vm.errorMessage === "" && vm.cardModel.count === 0
                                iconName: "bookmarks_outlined"
                                title: "暂无账单模板"
                                description: "把高频固定收支存为模板，记账时一键快速填入"
                            }
                            ZorvelReorderableList {
                                id: list
                                objectName: vm.listKey
                                anchors.fill: parent
                                visible: !vm.loading && vm.errorMessage === "" && vm.cardModel.count > 0
                                lazy: true
                                topMargin: 4
                                bottomMargin: 12 + (Adaptive.isDesktop ? 24 : 88)
                                spacing: 10
                                interactive: !vm.busy
                                model: vm.cardModel
                                onMoved: (from, to) => vm.moveCard(from, to)
                                delegate: TemplateCardTile {
                                    required property var cardData
                                    required property int index
                                    objectName: "template-reorder-item-" + cardData.id
                                    width: list.width // qmllint disable unqualified
                                    card: cardData
                                    rowIndex: index
                                    reorderList: list // qmllint disable unqualified
                                    busy: vm.busy // qmllint disable unqualified
                                    onOpenEdit: page.openEditor(vm.editLocation(cardData.id)) // qmllint disable unqualified
                                    onApply: vm.applyInstant(cardData.id) // qmllint disable unqualified
                                    onToggleAutoSave: on => vm.toggleAutoSave(cardData.id, on) // qmllint disable unqualified
                                    onDeleteTemplate: page.askDelete(cardData.id) // qmllint disable unqualified
                                }
                            }
                        }
                    }
                }

                RemarksBodyView {
                    id: remarksBody
                    initialFilter: page.requestedCategory
                }
            }
        }
    }

    ZorvelFilledButton {
        objectName: page.currentTab === 1 ? "add_remark_fab" : "add_template_fab"
        visible: !Adaptive.isDesktop
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        text: page.currentTab === 1 ? "新增备注" : "新建模板"
        onClicked: page.addForCurrentTab()
    }

    ZorvelSelectSheet {
        id: bookSheet
        onPicked: v => vm.chooseBook(v === null || v === undefined ? -1 : v)
    }

    ZorvelConfirm {
        id: confirm
        dialogObjectName: "template-delete-confirm"
        onAnswered: confirmed => {
            const id = page.pendingDelete
            page.pendingDelete = -1
            if (confirmed && id >= 0) vm.deleteTemplate(id)
        }
    }
}
