import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The money dialogs of a loan: a repayment (collection) with optional
// interest and, for a borrowed loan, a discount (`mode` "repay"); interest
// alone ("interest"); added principal ("add"). The date is picked in place
// with the shared date picker. "保存" writes through the view model and stays
// disabled until it answers; a refusal shows under the fields. A repayment
// above the remaining principal is asked about first and booked only once
// the user confirms.
FocusScope {
    id: root
    property var host
    property var setup: ({})
    property var vm
    property string mode: "repay"

    readonly property bool isAdd: mode === "add"
    readonly property bool interestOnly: mode === "interest"
    readonly property bool borrowed: setup.borrowed === true
    property int fundingId: -1
    property int bookId: setup.initialBookId !== undefined ? setup.initialBookId : 1
    property bool excludeBudget: false
    property date operateDate: { const d = new Date(); return new Date(d.getFullYear(), d.getMonth(), d.getDate()) }
    property string error: ""
    property bool pickerShown: false
    readonly property bool discountShown: mode === "repay" && borrowed && fundingId !== -1
    readonly property string fundingCurrency: vm ? vm.fundingCurrencyOf(fundingId) : "CNY"
    readonly property var preview: discountShown && vm ? vm.discountPreview(discountField.text, principalField.text, fundingId) : ({})

    objectName: "debt_money_dialog"
    implicitHeight: pickerShown ? pickerLoader.implicitHeight : 600

    Connections {
        target: root.vm
        function onDialogFinished(ok, message) {
            if (ok) { root.host.close(true); return }
            root.error = message
        }
    }

    function submit() {
        if (root.vm.busy || overAsk.isOpen) return
        if (mode === "repay") {
            const q = vm.overRepaymentQuestion(principalField.text)
            if (q.title) {
                overAsk.ask(q.title, q.message, "仍然保存")
                return
            }
        }
        book()
    }

    function book() {
        if (root.vm.busy) return
        error = ""
        if (isAdd) {
            const a = vm.newPrincipalForm()
            a.amount = principalField.text
            a.fundingId = fundingId
            a.bookId = bookId
            a.dateMs = operateDate.getTime()
            a.remark = remarkField.text
            vm.submitAddPrincipal(a)
            return
        }
        const v = vm.newRepayForm()
        v.fundingId = fundingId
        v.bookId = bookId
        v.dateMs = operateDate.getTime()
        v.remark = remarkField.text
        v.interestOnly = interestOnly
        v.principal = principalField.text
        v.interest = interestField.text
        v.excludeBudget = borrowed && excludeBudget
        v.hasDiscount = discountShown
        if (discountShown) v.discount = discountField.text
        vm.submitRepay(v)
    }

    Component.onCompleted: {
        if (mode === "repay") principalField.text = setup.initialPrincipal || ""
    }

    ZorvelConfirm {
        id: overAsk
        dialogObjectName: "debt-over-repayment-dialog"
        onAnswered: ok => { if (ok) root.book() }
    }

    Loader {
        id: pickerLoader
        anchors.fill: parent
        active: root.pickerShown
        visible: active
        focus: active
        sourceComponent: RecordDateTimePickerBody {
            objectName: "debt_date_picker"
            showBack: true
            title: "选择操作日期"
            initial: root.operateDate // qmllint disable unqualified
            firstDate: new Date(2000, 0, 1)
            lastDate: new Date(2100, 0, 1)
            selectionMode: DateTimePickerState.DateOnly
            focus: true
            onConfirmed: result => {
                const d = result.dateTime
                root.operateDate = new Date(d.getFullYear(), d.getMonth(), d.getDate())
                root.pickerShown = false
            }
            onCancelled: root.pickerShown = false // qmllint disable unqualified
        }
    }

    ZorvelModalScaffold {
        anchors.fill: parent
        visible: !root.pickerShown
        host: root.host
        title: root.isAdd ? (root.setup.addTitle || "") : (root.setup.title || "")
        actions: [
            ZorvelSoftButton {
                text: "取消"
                enabled: !root.vm.busy
                onClicked: root.host.close(undefined)
            },
            ZorvelFilledButton {
                objectName: root.isAdd ? "confirm_add_principal_button" : "confirm_repay_button"
                text: "保存"
                enabled: !root.vm.busy
                onClicked: root.submit()
            }
        ]

        ColumnLayout {
            width: parent.width
            spacing: 12

            ColumnLayout {
                visible: !root.interestOnly
                Layout.fillWidth: true
                spacing: 4
                Label {
                    textFormat: Text.PlainText
                    text: root.isAdd ? (root.setup.addLabel || "") : (root.setup.principalLabel || "")
                    color: Theme.onSurfaceVariant
                    font.pixelSize: 12
                }
                ZorvelTextField {
                    id: principalField
                    objectName: root.isAdd ? "add_principal_input" : "repay_principal_input"
                    Layout.fillWidth: true
                    enabled: !root.vm.busy
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    validator: PlainAmountValidator {}
                    placeholderText: "0.00"
                }
                Label {
                    visible: root.mode === "repay"
                    text: "填 0 表示仅记录纯利息"
                    color: Theme.onSurfaceVariant
                    font.pixelSize: 11
                }
            }
            ColumnLayout {
                visible: !root.isAdd
                Layout.fillWidth: true
                spacing: 4
                Label { text: root.setup.interestLabel || ""; color: Theme.onSurfaceVariant; font.pixelSize: 12; textFormat: Text.PlainText }
                ZorvelTextField {
                    id: interestField
                    objectName: root.interestOnly ? "pure_interest_input" : "repay_interest_input"
                    Layout.fillWidth: true
                    enabled: !root.vm.busy
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    validator: PlainAmountValidator {}
                    placeholderText: "0.00"
                }
            }
            ZorvelSelectField {
                objectName: root.isAdd ? "add_principal_funding_selector" : "repay_funding_selector"
                Layout.fillWidth: true
                enabled: !root.vm.busy
                label: "资金账户"
                sheetTitle: "资金账户"
                value: root.fundingId
                options: root.setup.funding || []
                onChanged: v => root.fundingId = (v === undefined || v === null) ? -1 : v
            }
            ColumnLayout {
                visible: root.discountShown
                Layout.fillWidth: true
                spacing: 4
                Label { text: "还款优惠/立减（可选）"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                ZorvelTextField {
                    id: discountField
                    objectName: "debt-repay-discount"
                    Layout.fillWidth: true
                    enabled: !root.vm.busy
                    leftPadding: 14 + sign.implicitWidth + 2
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    validator: PlainAmountValidator {}
                    placeholderText: "0.00"
                    Label {
                        id: sign
                        x: 14
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: root.fundingCurrency === "CNY" ? "¥ " : root.fundingCurrency + " "
                        color: Theme.onSurfaceVariant
                    }
                }
                Label {
                    objectName: "debt-repay-discount-preview"
                    visible: root.preview.shown === true
                    textFormat: Text.PlainText
                    text: root.preview.text || ""
                    color: root.preview.isError ? Theme.error : Theme.primary
                    font.pixelSize: 12
                }
            }
            ZorvelSelectField {
                objectName: root.isAdd ? "add_principal_book_selector" : "repay_book_selector"
                visible: (root.setup.books || []).length > 1
                Layout.fillWidth: true
                enabled: !root.vm.busy
                label: "记入账本"
                sheetTitle: "记入账本"
                value: root.bookId
                options: root.setup.books || []
                onChanged: v => { if (v !== undefined && v !== null) root.bookId = v }
            }
            ZorvelSwitchRow {
                visible: !root.isAdd && root.borrowed
                Layout.fillWidth: true
                enabled: !root.vm.busy
                title: "利息不计入预算"
                switchObjectName: "repay_interest_exclude_budget"
                isOn: root.excludeBudget
                onSwitched: v => root.excludeBudget = v
            }
            ZorvelDateFormField {
                objectName: "debt_operate_date"
                Layout.fillWidth: true
                enabled: !root.vm.busy
                label: "操作日期"
                value: Kit.formatDate(root.operateDate)
                onTapped: root.pickerShown = true
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Label { text: "备注（可选）"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                ZorvelTextField {
                    id: remarkField
                    objectName: root.isAdd ? "add_principal_remark_input" : "repay_remark_input"
                    Layout.fillWidth: true
                    enabled: !root.vm.busy
                }
            }
            Label {
                objectName: "debt_dialog_error"
                visible: root.error !== ""
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: root.error
                wrapMode: Text.Wrap
                color: Theme.error
                font.pixelSize: 12
            }
        }
    }
}
