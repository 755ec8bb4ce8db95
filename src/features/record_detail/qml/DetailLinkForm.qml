import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features

// The refund / reimbursement form and the advance settlement form (with
// `settlement`): amount in the record's origin currency, account, date and
// time, remark, and for a settlement whether it settles the advance fully.
// Closes with {amount, assetId, recordTime, remark[, finish]} or nothing.
ZorvelModalScaffold {
    id: form
    property var setup: ({})
    property bool settlement: false

    readonly property string keyPrefix: settlement ? "settle" : "link"
    property string amountError: ""
    property date recordTime: new Date()
    property bool finish: true
    property bool editingTime: false
    property var chosenAccount: {
        const pre = setup.preselectedId
        const list = setup.accounts || []
        for (let i = 0; i < list.length; ++i)
            if (list[i].value === pre)
                return pre
        return -1
    }

    objectName: keyPrefix + "-form"
    title: settlement ? (setup.advanceIncome ? "结算预收款" : "结算预支款") : (setup.title || "")
    implicitHeight: 520

    function submit() {
        const message = DetailAmount.error(amountField.text, settlement)
        if (message !== "") {
            amountError = message
            return
        }
        const result = {
            amount: amountField.text,
            assetId: chosenAccount,
            recordTime: recordTime.getTime(),
            remark: remarkField.text.trim()
        }
        if (settlement)
            result.finish = finish
        host.close(result)
    }

    function two(v) { return v < 10 ? "0" + v : "" + v }
    function timeText(d) {
        return d.getFullYear() + "-" + two(d.getMonth() + 1) + "-" + two(d.getDate()) + " " + two(d.getHours()) + ":" + two(d.getMinutes())
    }

    Component.onCompleted: {
        if (settlement)
            amountField.text = setup.initialAmount || ""
        amountField.forceActiveFocus()
    }

    actions: [
        ZorvelTextButton {
            text: "取消"
            onClicked: form.host.close(undefined)
        },
        ZorvelFilledButton {
            objectName: form.keyPrefix + "-save"
            text: form.settlement ? "确认结算" : "保存"
            onClicked: form.submit()
        }
    ]

    ColumnLayout {
        width: parent.width
        spacing: 14

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Label {
                text: form.settlement ? "实际结算金额" : "金额"
                color: Theme.onSurfaceVariant
                font.pixelSize: 12
            }
            ZorvelTextField {
                id: amountField
                objectName: form.keyPrefix + "-amount"
                Layout.fillWidth: true
                leftPadding: 14 + prefix.implicitWidth + 4
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                validator: RegularExpressionValidator { regularExpression: /^\d*\.?\d{0,2}$/ }
                hasError: form.amountError !== ""
                placeholderText: "0.00"
                Keys.onReturnPressed: form.submit()
                Keys.onEnterPressed: form.submit()
                Label {
                    id: prefix
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    text: (form.setup.symbol || "") + " "
                    color: Theme.onSurfaceVariant
                    font.pixelSize: 15
                }
            }
            Label {
                objectName: form.keyPrefix + "-amount-error"
                visible: form.amountError !== ""
                text: form.amountError
                color: Theme.error
                font.pixelSize: 12
            }
        }

        ZorvelSelectField {
            objectName: form.keyPrefix + "-account"
            Layout.fillWidth: true
            label: form.settlement ? (form.setup.advanceIncome ? "收款账户" : "扣款账户") : "入账账户"
            sheetTitle: label
            value: form.chosenAccount
            options: [{ value: -1, label: "不选账户" }].concat(form.setup.accounts || [])
            onChanged: v => form.chosenAccount = (v === undefined || v === null) ? -1 : v
        }

        ZorvelDateFormField {
            objectName: form.keyPrefix + "-datetime-tile"
            Layout.fillWidth: true
            label: form.settlement ? "结算时间" : "日期时间"
            value: form.timeText(form.recordTime)
            onTapped: {
                form.editingTime = !form.editingTime
                if (form.editingTime) {
                    dateField.text = form.timeText(form.recordTime).slice(0, 10)
                    timeField.text = form.timeText(form.recordTime).slice(11)
                }
            }
        }
        RowLayout {
            visible: form.editingTime
            Layout.fillWidth: true
            spacing: 8
            ZorvelTextField {
                id: dateField
                objectName: form.keyPrefix + "-date-input"
                Layout.fillWidth: true
                placeholderText: "yyyy-MM-dd"
                validator: RegularExpressionValidator { regularExpression: /^\d{0,4}-?\d{0,2}-?\d{0,2}$/ }
            }
            ZorvelTextField {
                id: timeField
                objectName: form.keyPrefix + "-time-input"
                Layout.preferredWidth: 96
                placeholderText: "HH:mm"
                validator: RegularExpressionValidator { regularExpression: /^\d{0,2}:?\d{0,2}$/ }
            }
            ZorvelSoftButton {
                compact: true
                text: "确定"
                onClicked: {
                    const d = dateField.text.split("-").map(Number)
                    const t = timeField.text.split(":").map(Number)
                    const picked = new Date(d[0], (d[1] || 1) - 1, d[2] || 1, t[0] || 0, t[1] || 0)
                    if (!isNaN(picked.getTime()) && d[0] >= 2000 && d[0] <= 2100)
                        form.recordTime = picked
                    form.editingTime = false
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Label {
                text: form.settlement ? "备注（可选，留空沿用原备注）" : "备注（可选）"
                color: Theme.onSurfaceVariant
                font.pixelSize: 12
            }
            ZorvelTextField {
                id: remarkField
                objectName: form.keyPrefix + "-remark"
                Layout.fillWidth: true
                maximumLength: 200
            }
        }

        CheckBox {
            id: finishBox
            objectName: "settle-finish"
            visible: form.settlement
            Layout.fillWidth: true
            checked: form.finish
            onToggled: form.finish = checked
            contentItem: Column {
                leftPadding: finishBox.indicator.width + 8
                Label { text: "结清本笔预收/预支"; color: Theme.onSurface; font.pixelSize: 14 }
                Label { text: "取消勾选则按部分结算保留剩余待结金额"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
            }
        }
    }
}
