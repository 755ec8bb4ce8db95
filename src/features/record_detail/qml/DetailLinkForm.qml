import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The refund / reimbursement form and the advance settlement form (with
// `settlement`): amount in the record's origin currency, account, date and
// time, remark, and for a settlement whether it settles the advance fully.
// Closes with {amount, assetId, recordTime, remark[, finish]} or nothing.
// The date and time are picked with the shared picker, shown in place of the
// form; a style switched there is kept for this form and stored at once.
FocusScope {
    id: root
    property var host
    property var setup: ({})
    property bool settlement: false

    readonly property string keyPrefix: settlement ? "settle" : "link"
    property string amountError: ""
    property date recordTime: new Date()
    property bool finish: true
    property bool pickerShown: false
    property bool pickerSeen: false
    // The styles switched in this form's picker; undefined until then.
    property var dateWheelOverride: undefined
    property var timeDialOverride: undefined
    readonly property bool dateWheelStyle: dateWheelOverride !== undefined ? dateWheelOverride : styles.dateWheelStyle
    readonly property bool timeDialStyle: timeDialOverride !== undefined ? timeDialOverride : styles.timeDialStyle
    property var chosenAccount: {
        const pre = setup.preselectedId
        const list = setup.accounts || []
        for (let i = 0; i < list.length; ++i)
            if (list[i].value === pre)
                return pre
        return -1
    }

    objectName: keyPrefix + "-form"
    implicitHeight: pickerShown ? pickerLoader.implicitHeight : 520

    DetailPickerStylesNotifier { id: styles } // qmllint disable property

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
        root.host.close(result)
    }

    function two(v) { return v < 10 ? "0" + v : "" + v }
    function timeText(d) {
        return d.getFullYear() + "-" + two(d.getMonth() + 1) + "-" + two(d.getDate()) + " " + two(d.getHours()) + ":" + two(d.getMinutes())
    }

    function enterTimePicker() {
        amountField.focus = false
        remarkField.focus = false
        pickerSeen = true
        pickerShown = true
    }
    function leaveTimePicker() {
        pickerShown = false
        root.forceActiveFocus()
    }

    Component.onCompleted: {
        if (settlement)
            amountField.text = setup.initialAmount || ""
        if (!pickerSeen)
            amountField.forceActiveFocus()
    }

    Loader {
        id: pickerLoader
        anchors.fill: parent
        active: root.pickerShown
        visible: active
        focus: active
        sourceComponent: RecordDateTimePickerBody {
            objectName: root.keyPrefix + "-datetime-picker" // qmllint disable unqualified
            showBack: true
            title: root.settlement ? "选择结算时间" : "选择日期时间" // qmllint disable unqualified
            initial: root.recordTime // qmllint disable unqualified
            firstDate: new Date(2000, 0, 1)
            lastDate: new Date(2100, 11, 31)
            selectionMode: DateTimePickerState.DateAndTime
            initialDateWheelStyle: root.dateWheelStyle // qmllint disable unqualified
            initialTimeDialStyle: root.timeDialStyle // qmllint disable unqualified
            focus: true
            onStyleChanged: (dateWheel, timeDial) => {
                root.dateWheelOverride = dateWheel
                root.timeDialOverride = timeDial
                styles.persist(dateWheel, timeDial)
            }
            onConfirmed: result => {
                root.recordTime = result.dateTime
                root.dateWheelOverride = result.dateWheelStyle
                root.timeDialOverride = result.timeDialStyle
                root.leaveTimePicker()
            }
            onCancelled: root.leaveTimePicker() // qmllint disable unqualified
        }
    }

    ZorvelModalScaffold {
        id: form
        anchors.fill: parent
        visible: !root.pickerShown
        focus: !root.pickerShown
        host: root.host
        title: root.settlement ? (root.setup.advanceIncome ? "结算预收款" : "结算预支款") : (root.setup.title || "")

        actions: [
            ZorvelTextButton {
                text: "取消"
                onClicked: root.host.close(undefined)
            },
            ZorvelFilledButton {
                objectName: root.keyPrefix + "-save"
                text: root.settlement ? "确认结算" : "保存"
                onClicked: root.submit()
            }
        ]

        ColumnLayout {
            width: parent.width
            spacing: 14

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Label {
                    textFormat: Text.PlainText
                    text: root.settlement ? "实际结算金额" : "金额"
                    color: Theme.onSurfaceVariant
                    font.pixelSize: 12
                }
                ZorvelTextField {
                    id: amountField
                    objectName: root.keyPrefix + "-amount"
                    Layout.fillWidth: true
                    leftPadding: 14 + prefix.implicitWidth + 4
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    validator: PlainAmountValidator {}
                    hasError: root.amountError !== ""
                    placeholderText: "0.00"
                    Keys.onReturnPressed: root.submit()
                    Keys.onEnterPressed: root.submit()
                    Label {
                        id: prefix
                        x: 14
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: (root.setup.symbol || "") + " "
                        color: Theme.onSurfaceVariant
                        font.pixelSize: 15
                    }
                }
                Label {
                    objectName: root.keyPrefix + "-amount-error"
                    visible: root.amountError !== ""
                    textFormat: Text.PlainText
                    text: root.amountError
                    color: Theme.error
                    font.pixelSize: 12
                }
            }

            ZorvelSelectField {
                objectName: root.keyPrefix + "-account"
                Layout.fillWidth: true
                label: root.settlement ? (root.setup.advanceIncome ? "收款账户" : "扣款账户") : "入账账户"
                sheetTitle: label
                value: root.chosenAccount
                options: root.setup.accountOptions ? root.setup.accountOptions : [{ value: -1, label: "不选账户" }]
                onChanged: v => root.chosenAccount = (v === undefined || v === null) ? -1 : v
            }

            ZorvelDateFormField {
                objectName: root.keyPrefix + "-datetime-tile"
                Layout.fillWidth: true
                label: root.settlement ? "结算时间" : "日期时间"
                value: root.timeText(root.recordTime)
                onTapped: root.enterTimePicker()
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Label {
                    textFormat: Text.PlainText
                    text: root.settlement ? "备注（可选，留空沿用原备注）" : "备注（可选）"
                    color: Theme.onSurfaceVariant
                    font.pixelSize: 12
                }
                ZorvelTextField {
                    id: remarkField
                    objectName: root.keyPrefix + "-remark"
                    Layout.fillWidth: true
                    maximumLength: 200
                }
            }

            ZorvelCheckBox {
                id: finishBox
                objectName: "settle-finish"
                visible: root.settlement
                Layout.fillWidth: true
                text: "结清本笔预收/预支"
                subtitle: "取消勾选则按部分结算保留剩余待结金额"
                checked: root.finish
                onToggled: root.finish = checked
            }
        }
    }
}
