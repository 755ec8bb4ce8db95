import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The dialog that sets, changes or deletes a budget: the period's total
// (`setup.budgetType` BudgetTypes.total) or an expense or savings category
// budget. Its buttons follow the model's `busy`.
// "保存" hands the amount to the page's model and closes once it is saved
// (a failure keeps the dialog open and shows why under the fields); an
// empty amount or a missing category is refused there before anything is
// sent. A new category budget offers only the categories without a budget
// in the shown period, so a save never replaces one the user did not open.
// "删除" closes with {deleteRequested: true} and the page asks first.
FocusScope {
    id: root
    property var host
    property var pageModel
    property var setup: ({})

    readonly property int budgetType: setup.budgetType || BudgetTypes.total
    readonly property bool isTotal: budgetType === BudgetTypes.total
    readonly property bool editing: setup.existing === true
    readonly property string prefix: isTotal ? "total_budget" : "category_budget"
    property var chosenCategory: {
        if (setup.categoryId !== undefined && setup.categoryId !== null)
            return setup.categoryId
        const options = setup.options || []
        return options.length > 0 ? options[0].value : 0
    }
    property bool acopy: setup.acopy === true
    property bool forward: setup.forward === true
    property string error: ""

    objectName: isTotal ? "total-budget-dialog" : "category-budget-dialog"
    implicitHeight: (isTotal || editing ? 380 : 450) + (error !== "" ? 28 : 0)

    function save() {
        if (!isTotal && !(chosenCategory > 0)) {
            error = (setup.options || []).length === 0 ? "所有分类都已设置预算" : "请选择分类"
            return
        }
        if (amountField.text.trim() === "") {
            error = budgetType === BudgetTypes.savingsCategory ? "请输入储蓄目标金额" : "请输入预算金额"
            amountField.forceActiveFocus()
            return
        }
        error = ""
        if (isTotal)
            pageModel.saveTotal(amountField.text, acopy, forward)
        else
            pageModel.saveCategory(budgetType, chosenCategory, amountField.text, acopy, forward,
                                   editing ? (setup.budgetId || -1) : -1)
    }

    Connections {
        target: root.pageModel
        // The dialog is modal: while it is open, every save the model
        // reports is its own.
        function onSaved() { root.host.close({ saved: true }) }
        function onFailed(message) { root.error = message }
    }

    Component.onCompleted: {
        amountField.text = setup.amountText || ""
        amountField.forceActiveFocus()
        // Every category has its budget already: say so at once rather
        // than after an amount was typed.
        if (!isTotal && !editing && (setup.options || []).length === 0)
            error = "所有分类都已设置预算"
    }

    ZorvelModalScaffold {
        anchors.fill: parent
        host: root.host
        title: {
            if (root.isTotal)
                return root.editing ? "修改总预算" : "设置总预算"
            if (root.budgetType === BudgetTypes.savingsCategory)
                return root.editing ? "修改储蓄预算" : "添加储蓄预算"
            return root.editing ? "修改支出分类预算" : "添加支出分类预算"
        }
        actions: [
            ZorvelTextButton {
                objectName: root.isTotal ? "delete_total_budget_button" : "delete_category_budget_button"
                visible: root.editing
                text: "删除"
                textColor: Theme.error
                onClicked: root.host.close({ deleteRequested: true })
            },
            ZorvelTextButton {
                text: "取消"
                onClicked: root.host.close(undefined)
            },
            ZorvelFilledButton {
                objectName: root.isTotal ? "save_total_budget_button" : "save_category_budget_button"
                text: "保存"
                enabled: !root.pageModel.busy
                onClicked: root.save()
            }
        ]

        ColumnLayout {
            width: parent.width
            spacing: 14

            ZorvelSelectField {
                objectName: "category_budget_picker"
                visible: !root.isTotal && !root.editing
                Layout.fillWidth: true
                label: "选择分类"
                sheetTitle: "选择分类"
                value: root.chosenCategory
                options: root.setup.options || []
                onChanged: (v) => { root.chosenCategory = (v === undefined || v === null) ? 0 : v; root.error = "" }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Label {
                    textFormat: Text.PlainText
                    text: root.budgetType === BudgetTypes.savingsCategory ? "储蓄目标金额 (元)" : "预算金额 (元)"
                    color: Theme.onSurfaceVariant
                    font.pixelSize: 12
                }
                ZorvelTextField {
                    id: amountField
                    objectName: root.prefix + "_amount_input"
                    Layout.fillWidth: true
                    leftPadding: 14 + yuan.implicitWidth + 4
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    placeholderText: "0.00"
                    Keys.onReturnPressed: root.save()
                    Keys.onEnterPressed: root.save()
                    onTextChanged: root.error = ""
                    Label {
                        id: yuan
                        x: 14
                        anchors.verticalCenter: parent.verticalCenter
                        text: "¥ "
                        color: Theme.onSurfaceVariant
                        font.pixelSize: 15
                    }
                }
            }

            Label {
                objectName: "budget_dialog_error"
                visible: root.error !== ""
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: root.error
                color: Theme.error
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }

            ZorvelSettingsCard {
                Layout.fillWidth: true
                ZorvelSwitchRow {
                    width: parent ? parent.width : 0
                    switchObjectName: root.prefix + "_acopy_switch"
                    title: "自动复制到下期"
                    subtitle: "新周期无预算时自动沿用"
                    isOn: root.acopy
                    onSwitched: (v) => root.acopy = v
                }
                ZorvelSwitchRow {
                    width: parent ? parent.width : 0
                    switchObjectName: root.prefix + "_forward_switch"
                    title: "结余结转"
                    subtitle: "上期结余或超支自动结转至下期"
                    isOn: root.forward
                    onSwitched: (v) => root.forward = v
                }
            }
        }
    }
}
