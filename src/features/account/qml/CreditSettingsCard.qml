import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The card "账单与还款设置" of a credit account's editor: limit, bill day,
// bill-day spending, the repayment mode with its day fields, and the default
// repayment account. The state and its rules live in the editor's `vm`.
ZorvelFormCard {
    id: card
    title: "账单与还款设置"
    property var vm
    property alias limitText: limitField.text
    // Which day the open picker sets: "bill", "repay" or "repayEnd".
    property string picking: ""

    function pick(which, current, title) {
        picking = which
        dayPicker.choose(current, title)
    }

    Label { text: "信用额度"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
    ZorvelTextField {
        id: limitField
        objectName: "credit-limit"
        Layout.fillWidth: true
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        validator: PlainAmountValidator {}
        placeholderText: "0.00"
    }
    ZorvelSelectField {
        objectName: "bill-day"
        Layout.fillWidth: true
        label: "账单日"
        customTap: true
        displayText: card.vm.billDayLabel
        onCustomTapped: card.pick("bill", card.vm.billDay, "选择账单日")
    }
    ZorvelSwitchRow {
        Layout.fillWidth: true
        title: "账单日当天消费计入本期"
        switchObjectName: "bill-day-counted-switch"
        isOn: card.vm.billDayCounted
        onSwitched: v => card.vm.billDayCounted = v
    }
    ZorvelSelectField {
        objectName: "repay-mode"
        Layout.fillWidth: true
        label: "还款日方式"
        sheetTitle: "还款日方式"
        value: card.vm.repayMode
        options: card.vm.repayModeOptions
        onChanged: v => { if (v !== undefined && v !== null) card.vm.repayMode = v }
    }
    // fixedDay
    ZorvelSelectField {
        objectName: "repay-day"
        visible: card.vm.repayMode === CreditRepaymentModes.fixedDay
        Layout.fillWidth: true
        label: "还款日"
        customTap: true
        displayText: card.vm.repayDayLabel
        onCustomTapped: card.pick("repay", card.vm.repayDay, "选择还款日")
    }
    // fixedRange
    RowLayout {
        visible: card.vm.repayMode === CreditRepaymentModes.fixedRange
        Layout.fillWidth: true
        spacing: 8
        ZorvelSelectField {
            objectName: "repay-day"
            Layout.fillWidth: true
            label: "起始还款日"
            customTap: true
            displayText: card.vm.repayDayLabel
            onCustomTapped: card.pick("repay", card.vm.repayDay, "选择起始还款日")
        }
        ZorvelSelectField {
            objectName: "repay-day-end"
            Layout.fillWidth: true
            label: "结束还款日"
            customTap: true
            displayText: card.vm.repayDayEndLabel
            onCustomTapped: card.pick("repayEnd", card.vm.repayDayEnd, "选择结束还款日")
        }
    }
    Label {
        objectName: "repay-range-note"
        visible: card.vm.repayMode === CreditRepaymentModes.fixedRange
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: card.vm.rangeNote
        color: Theme.onSurfaceVariant
        font.pixelSize: 11
    }
    // afterBillDays / afterBillRange
    RowLayout {
        visible: card.vm.repayMode === CreditRepaymentModes.afterBillDays || card.vm.repayMode === CreditRepaymentModes.afterBillRange
        Layout.fillWidth: true
        spacing: 8
        ColumnLayout {
            Layout.fillWidth: true
            Label {
                textFormat: Text.PlainText
                text: card.vm.repayMode === CreditRepaymentModes.afterBillDays ? "账单日后天数" : "起始天数"
                color: Theme.onSurfaceVariant
                font.pixelSize: 12
            }
            ZorvelTextField {
                objectName: "repay-after-days"
                Layout.fillWidth: true
                inputMethodHints: Qt.ImhDigitsOnly
                validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                text: card.vm.afterBillStart
                onTextEdited: card.vm.afterBillStart = text
                rightPadding: 36
                Label { anchors.right: parent.right; anchors.rightMargin: 12; anchors.verticalCenter: parent.verticalCenter; text: "天"; color: Theme.onSurfaceVariant }
            }
        }
        ColumnLayout {
            visible: card.vm.repayMode === CreditRepaymentModes.afterBillRange
            Layout.fillWidth: true
            Label { text: "结束天数"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
            ZorvelTextField {
                objectName: "repay-after-days-end"
                Layout.fillWidth: true
                inputMethodHints: Qt.ImhDigitsOnly
                validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                text: card.vm.afterBillEnd
                onTextEdited: card.vm.afterBillEnd = text
                rightPadding: 36
                Label { anchors.right: parent.right; anchors.rightMargin: 12; anchors.verticalCenter: parent.verticalCenter; text: "天"; color: Theme.onSurfaceVariant }
            }
        }
    }
    Label {
        visible: card.vm.repayMode === CreditRepaymentModes.afterBillRange
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        text: "范围 0–60 天，日历提醒、最短免息期与逾期按起始天数起算"
        color: Theme.onSurfaceVariant
        font.pixelSize: 11
    }
    Label {
        objectName: "repay-unset-hint"
        visible: card.vm.repayMode === CreditRepaymentModes.unset
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        text: "不设固定还款日时，仍按账单日正常统计每期账单，日历不标还款日、不计算免息期与逾期。"
        color: Theme.onSurfaceVariant
        font.pixelSize: 11
    }
    ZorvelSelectField {
        objectName: "repay-account"
        Layout.fillWidth: true
        label: "默认还款账户（可选）"
        sheetTitle: "默认还款账户"
        value: card.vm.shownRepayAssetId
        options: card.vm.repayAccountOptions
        onChanged: v => card.vm.repayAssetId = (v === undefined || v === null) ? -1 : v
    }

    ZorvelCreditDayPicker {
        id: dayPicker
        onPicked: day => {
            if (card.picking === "bill") card.vm.billDay = day
            else if (card.picking === "repay") card.vm.repayDay = day
            else if (card.picking === "repayEnd") card.vm.repayDayEnd = day
            card.picking = ""
        }
        onDismissed: card.picking = ""
    }
}
