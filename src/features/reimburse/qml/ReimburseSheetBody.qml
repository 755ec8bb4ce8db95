import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The body both reimbursement forms share: the single form (one bill, a typed
// amount with its preview) or the batch form (several bills of one currency,
// each settled with its pending amount), the receiving account, the date of
// receipt (picked in place of the form), the remark. Closes with the snack
// text on success; a refusal stays on the form.
FocusScope {
    id: root
    property var host
    property var billIds: []
    property bool batch: false

    readonly property string keyPrefix: batch ? "reimburse-batch" : "reimburse-dialog"
    property date receiptDate: new Date()
    property bool pickerShown: false
    property var chosenAccount: -1
    property bool accountChosen: false
    readonly property var preview: { amountField.text; return vm.preview(amountField.text) }
    readonly property bool darkTheme: Theme.dark

    objectName: keyPrefix + "-form"
    implicitHeight: pickerShown ? pickerLoader.implicitHeight : (batch ? 420 : 500)

    ReimburseSheetNotifier { // qmllint disable property
        id: vm
        billIds: root.billIds
        batch: root.batch
        onSubmitted: message => root.host.close(message)
        onSetupChanged: {
            if (vm.setup.ready && !root.batch && amountField.text === "")
                amountField.text = vm.setup.initialAmount
        }
    }

    function accountValue() {
        if (accountChosen)
            return chosenAccount
        return vm.setup.proposedAssetId
    }
    function submit() {
        vm.submit(root.batch ? "" : amountField.text, accountValue(), receiptDate, remarkField.text)
    }
    function two(v) { return v < 10 ? "0" + v : "" + v }
    function dateText(d) { return d.getFullYear() + "-" + two(d.getMonth() + 1) + "-" + two(d.getDate()) }

    Component.onCompleted: {
        if (vm.setup.ready && !root.batch)
            amountField.text = vm.setup.initialAmount
    }

    Loader {
        id: pickerLoader
        anchors.fill: parent
        active: root.pickerShown
        visible: active
        focus: active
        sourceComponent: RecordDateTimePickerBody {
            objectName: root.keyPrefix + "-date-picker" // qmllint disable unqualified
            showBack: true
            title: "选择收款日期"
            initial: root.receiptDate // qmllint disable unqualified
            firstDate: new Date(2000, 0, 1)
            lastDate: new Date(new Date().getFullYear() + 5, 11, 31)
            selectionMode: DateTimePickerState.DateOnly
            focus: true
            onConfirmed: result => {
                const d = result.dateTime
                root.receiptDate = new Date(d.getFullYear(), d.getMonth(), d.getDate()) // qmllint disable unqualified
                root.pickerShown = false // qmllint disable unqualified
            }
            onCancelled: root.pickerShown = false // qmllint disable unqualified
        }
    }

    ZorvelModalScaffold {
        anchors.fill: parent
        visible: !root.pickerShown
        focus: !root.pickerShown
        host: root.host
        title: vm.setup.title

        actions: [
            ZorvelTextButton {
                text: "取消"
                enabled: !vm.busy
                onClicked: root.host.close(undefined)
            },
            ZorvelFilledButton {
                objectName: root.keyPrefix + "-confirm"
                enabled: !vm.busy && vm.setup.ready
                text: root.batch ? (vm.busy ? "合并报销中…" : "确认合并报销") : (vm.busy ? "提交中…" : "确认报销")
                onClicked: root.submit()
            }
        ]

        ColumnLayout {
            width: parent.width
            spacing: 14

            Label {
                objectName: root.keyPrefix + "-summary"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: vm.setup.summary
                color: Theme.onSurfaceVariant
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }

            ColumnLayout {
                Layout.fillWidth: true
                visible: !root.batch
                spacing: 4
                Label {
                    text: "报销金额"
                    color: Theme.onSurfaceVariant
                    font.pixelSize: 12
                }
                ZorvelTextField {
                    id: amountField
                    objectName: "reimburse-dialog-amount"
                    Layout.fillWidth: true
                    leftPadding: 14 + prefix.implicitWidth + 4
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    validator: PlainAmountValidator {}
                    hasError: vm.error !== ""
                    placeholderText: "0.00"
                    onTextEdited: vm.clearError()
                    Keys.onReturnPressed: root.submit()
                    Keys.onEnterPressed: root.submit()
                    Label {
                        id: prefix
                        x: 14
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: vm.setup.symbol + " "
                        color: Theme.onSurfaceVariant
                        font.pixelSize: 15
                    }
                }
                Label {
                    objectName: vm.error !== "" ? "reimburse-dialog-error" : "reimburse-dialog-preview"
                    visible: text !== ""
                    textFormat: Text.PlainText
                    text: vm.error !== "" ? vm.error : root.preview.text
                    color: vm.error !== "" ? Theme.error
                         : root.preview.full ? (root.darkTheme ? "#81C784" : "#2E7D32")
                         : root.preview.overage ? Theme.primary : Theme.onSurfaceVariant
                    font.pixelSize: 12
                }
            }

            ZorvelAccountSelectField {
                objectName: root.keyPrefix + "-account"
                Layout.fillWidth: true
                label: "收款账户"
                enabled: !vm.busy
                allowNone: true
                noneLabel: "不选账户"
                assets: vm.setup.accounts
                assetId: root.accountValue() === -1 ? null : root.accountValue()
                onChanged: id => {
                    root.chosenAccount = (id === null || id === undefined) ? -1 : id
                    root.accountChosen = true
                }
            }

            ZorvelSoftButton {
                objectName: root.keyPrefix + "-date"
                Layout.fillWidth: Adaptive.useCenteredModalDialog
                enabled: !vm.busy
                iconName: "calendar_today_rounded"
                text: "收款日期 " + root.dateText(root.receiptDate)
                onClicked: {
                    amountField.focus = false
                    remarkField.focus = false
                    root.pickerShown = true
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Label {
                    textFormat: Text.PlainText
                    text: root.batch ? "统一备注（选填）" : "备注（选填）"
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

            Label {
                objectName: "reimburse-batch-error"
                Layout.fillWidth: true
                visible: root.batch && vm.error !== ""
                textFormat: Text.PlainText
                text: vm.error
                color: Theme.error
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }
        }
    }
}
