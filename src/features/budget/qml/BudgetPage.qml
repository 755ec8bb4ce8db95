import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// "/budget" (query "initialOffset"), also a module of the workspace: one
// period of the current book's budgets, moved by the shared budget offset.
// Monthly / yearly toggle, period bar, the total card, the expense-category
// and savings-category budgets with their dialogs, the records a budget
// counts (drill-down) and the home-card switch.
FocusScope {
    id: page
    objectName: "budget_page"
    property var route
    property bool embedded: false
    property var moduleTarget: ({})
    readonly property bool isModal: route ? route.modal === true : false
    readonly property var initialOffset: route && route.args ? route.args.initialOffset : null

    BudgetPageNotifier { // qmllint disable property
        id: vm
        onFailed: (message) => snack.show(message)
    }

    // After the first frame: the shared offset goes to the route's offset.
    Timer {
        id: initialReset
        interval: 0
        onTriggered: vm.applyInitialOffset(page.initialOffset)
    }
    Component.onCompleted: initialReset.start()
    onInitialOffsetChanged: initialReset.restart()

    function openTotalDialog() {
        const total = vm.total
        dialog.lastSetup = {
            budgetType: BudgetTypes.total,
            existing: total.exists,
            amountText: total.amountText,
            acopy: total.acopy,
            forward: total.forward,
            budgetId: total.id // qmllint disable type
        }
        dialog.open({ setup: dialog.lastSetup })
    }
    function openCategoryDialog(type, row) {
        dialog.lastSetup = {
            budgetType: type,
            existing: row !== undefined && row !== null,
            amountText: row ? row.editAmount : "",
            acopy: row ? row.acopy : false,
            forward: row ? row.forward : false,
            categoryId: row ? row.categoryId : undefined,
            budgetId: row ? row.budgetId : -1,
            options: type === BudgetTypes.savingsCategory ? vm.savingOptions : vm.expenseOptions
        }
        dialog.open({ setup: dialog.lastSetup })
    }
    function openDrilldown(type, categoryId) {
        const args = vm.drilldownArgs(type, categoryId)
        if (!args.title)
            return
        Router.openDialog("/budget/drilldown", {
            title: args.title,
            budgetType: args.budgetType,
            categoryId: args.categoryId,
            recordIds: args.recordIds,
            periodLabel: args.periodLabel,
            isSavings: args.isSavings,
            sumLine: args.sumLine,
            countText: args.countText
        })
    }
    function pickPeriod() {
        if (vm.yearly)
            yearPicker.choose(vm.periodYear, vm.currentYear)
        else
            monthPicker.choose(vm.periodMonth, vm.periodYear, vm.currentMonth, vm.currentYear)
    }

    Rectangle { anchors.fill: parent; color: Theme.surface }

    DesktopModalEscapeScope {
        anchors.fill: parent
        active: page.isModal

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ZorvelAppBar {
            Layout.fillWidth: true
            title: "预算管理"
            isModal: page.isModal
            showBack: !page.embedded && !page.isModal && Router.canPop()
            onBackRequested: Router.pop()
            onCloseRequested: page.route.maybeClose()
            actions: [
                ZorvelSegmentedButton {
                    objectName: "budget_mode_toggle"
                    visible: vm.modeLoaded
                    keyPrefix: "budget-mode-"
                    segments: [{ value: false, label: "月预算" }, { value: true, label: "年预算" }]
                    value: vm.yearly
                    onActivated: (v) => vm.setYearly(v)
                },
                ZorvelIconButton {
                    objectName: "budget_display_settings_button"
                    iconName: "tune_rounded"
                    tip: "预算显示设置"
                    onClicked: settingsSheet.open({})
                }
            ]
        }

        Item {
            objectName: "budget_period_bar"
            Layout.fillWidth: true
            Layout.maximumWidth: 880
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredHeight: 52
            ProgressBar {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                indeterminate: true
                visible: !vm.periodLoaded && vm.periodError === ""
            }
            Label {
                anchors.centerIn: parent
                visible: vm.periodError !== ""
                textFormat: Text.PlainText
                text: "账期错误: " + vm.periodError
                color: Theme.error
            }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                visible: vm.periodLoaded
                ZorvelIconButton {
                    objectName: "budget_period_prev"
                    iconName: "chevron_left"
                    tip: vm.yearly ? "上一年" : "上个月"
                    onClicked: vm.previous()
                }
                Item { Layout.fillWidth: true }
                ZorvelTopBarPeriodButton {
                    objectName: "budget-period-picker-trigger"
                    labelObjectName: "budget_period_title"
                    label: vm.periodTitle
                    emphasized: vm.offset !== 0 // qmllint disable type
                    onClicked: page.pickPeriod()
                }
                ZorvelPeriodResetPill {
                    objectName: "budget_period_reset"
                    visible: vm.offset !== 0 // qmllint disable type
                    compact: true
                    label: vm.yearly ? "回本年" : "回本月"
                    onClicked: vm.resetOffset()
                }
                Item { Layout.fillWidth: true }
                ZorvelIconButton {
                    objectName: "budget_period_next"
                    iconName: "chevron_right"
                    tip: vm.yearly ? "下一年" : "下个月"
                    onClicked: vm.next()
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            ZorvelLoading { anchors.centerIn: parent; visible: !vm.overviewLoaded && vm.overviewError === "" }
            ZorvelErrorView {
                anchors.fill: parent
                visible: vm.overviewError !== ""
                error: vm.overviewError
            }
            Flickable {
                id: scroller
                anchors.fill: parent
                visible: vm.overviewLoaded
                contentHeight: cards.implicitHeight + 32
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

                ColumnLayout {
                    id: cards
                    x: Math.max(16, (scroller.width - 880) / 2)
                    y: 8
                    width: Math.min(scroller.width - 32, 880)
                    spacing: 12

                    BudgetSummaryCard {
                        Layout.fillWidth: true
                        hideWhenEmpty: false
                        setButtonKey: "set_total_budget_button"
                        trailing: vm.total.exists ? editTotal : null
                        onTapped: {
                            if (vm.total.exists)
                                page.openDrilldown(BudgetTypes.total, -1)
                            else
                                page.openTotalDialog()
                        }
                        Component {
                            id: editTotal
                            ZorvelIconButton {
                                objectName: "edit_total_budget_button"
                                size: 30
                                glyphSize: 18
                                iconName: "edit_outlined"
                                tip: "修改总预算"
                                onClicked: page.openTotalDialog() // qmllint disable unqualified
                            }
                        }
                    }

                    Repeater {
                        model: [
                            { type: BudgetTypes.expenseCategory, title: "支出分类预算", empty: "暂无支出分类预算", add: "add_expense_budget_button" },
                            { type: BudgetTypes.savingsCategory, title: "储蓄分类预算", empty: "暂无储蓄分类预算", add: "add_saving_budget_button" }
                        ]
                        delegate: Rectangle {
                            id: section
                            required property var modelData
                            readonly property var rows: modelData.type === BudgetTypes.savingsCategory ? vm.savingRows : vm.expenseRows
                            Layout.fillWidth: true
                            implicitHeight: sectionColumn.implicitHeight + 16
                            radius: 16
                            color: Theme.tonalCardColor
                            ColumnLayout {
                                id: sectionColumn
                                y: 8
                                width: parent.width
                                spacing: 0
                                RowLayout {
                                    Layout.fillWidth: true
                                    Layout.leftMargin: 16
                                    Layout.rightMargin: 8
                                    Label {
                                        Layout.fillWidth: true
                                        textFormat: Text.PlainText
                                        text: section.modelData.title
                                        font.pixelSize: 15
                                        font.weight: Font.Bold
                                    }
                                    ZorvelTextButton {
                                        objectName: section.modelData.add
                                        compact: true
                                        text: "＋ 添加"
                                        onClicked: page.openCategoryDialog(section.modelData.type, null) // qmllint disable unqualified
                                    }
                                }
                                Label {
                                    visible: section.rows.length === 0
                                    Layout.fillWidth: true
                                    Layout.topMargin: 12
                                    Layout.bottomMargin: 12
                                    horizontalAlignment: Text.AlignHCenter
                                    textFormat: Text.PlainText
                                    text: section.modelData.empty
                                    color: Theme.onSurfaceVariant
                                }
                                Repeater {
                                    model: section.rows
                                    delegate: BudgetCategoryRow {
                                        required property var modelData
                                        Layout.fillWidth: true
                                        entry: modelData
                                        savings: section.modelData.type === BudgetTypes.savingsCategory // qmllint disable unqualified
                                        onEdit: page.openCategoryDialog(section.modelData.type, modelData) // qmllint disable unqualified
                                        onOpen: page.openDrilldown(section.modelData.type, modelData.categoryId) // qmllint disable unqualified
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    }

    AdaptiveSheetOrDialog {
        id: dialog
        dialogObjectName: "budget-dialog"
        content: Component { BudgetDialogBody { pageModel: vm } } // qmllint disable unqualified
        property var lastSetup: null
        onFinished: (result) => {
            const setup = lastSetup
            if (result && result.deleteRequested && setup)
                deleteConfirm.askFor(setup)
        }
    }

    ZorvelConfirm {
        id: deleteConfirm
        property var setup: null
        function askFor(s) {
            setup = s
            if (s.budgetType === BudgetTypes.total)
                ask("删除总预算", "确定要删除当期总预算吗？", "确定")
            else
                ask("删除分类预算", "确定要删除此分类预算吗？", "确定")
        }
        onAnswered: (ok) => {
            if (ok && setup)
                vm.deleteBudget(setup.budgetId, setup.budgetType !== BudgetTypes.total)
            setup = null
        }
    }

    AdaptiveSheetOrDialog {
        id: settingsSheet
        dialogObjectName: "budget-display-settings"
        content: Component {
            ZorvelModalScaffold {
                implicitHeight: 200
                title: "预算显示设置"
                ZorvelSettingsCard {
                    width: parent ? parent.width : 0
                    ZorvelSwitchRow {
                        width: parent ? parent.width : 0
                        switchObjectName: "setting_show_budget_card_switch"
                        enabled: vm.settingsLoaded // qmllint disable unqualified
                        title: "明细展示本期预算进度"
                        isOn: vm.showHomeCard // qmllint disable unqualified
                        onSwitched: (v) => vm.setShowHomeCard(v)
                    }
                }
            }
        }
    }

    ZorvelYearMonthPicker {
        id: monthPicker
        onPicked: (month, year) => vm.pickMonth(year, month)
    }
    ZorvelYearPicker {
        id: yearPicker
        onPicked: (year) => vm.pickYear(year)
    }

    ZorvelSnackBar { id: snack }
}
