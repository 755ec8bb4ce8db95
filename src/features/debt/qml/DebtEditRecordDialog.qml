import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The amount, funding account, discount and remark of one loan record.
FocusScope {
    id: root
    property var host
    property var setup: ({})
    property var vm
    property string recordId: ""

    property int fundingId: setup.fundingId !== undefined ? setup.fundingId : -1
    property string error: ""
    readonly property bool discountShown: setup.discountAllowed === true && fundingId !== -1
    readonly property string fundingCurrency: vm ? vm.fundingCurrencyOf(fundingId) : "CNY"
    readonly property var preview: discountShown && vm ? vm.discountPreview(discountField.text, amountField.text, fundingId) : ({})

    objectName: "debt_edit_record_form"
    implicitHeight: 480

    Connections {
        target: root.vm
        function onDialogFinished(ok, message) {
            if (ok) { root.host.close(true); return }
            root.error = message
        }
    }

    function submit() {
        if (root.vm.busy) return
        error = ""
        const v = vm.newRecordEditForm()
        v.recordId = recordId
        v.amount = amountField.text
        v.fundingId = fundingId
        v.remark = remarkField.text
        v.hasDiscount = discountShown
        if (discountShown) v.discount = discountField.text
        vm.submitEditRecord(v)
    }

    Component.onCompleted: {
        amountField.text = setup.amount || ""
        discountField.text = setup.discount || ""
        remarkField.text = setup.remark || ""
    }

    ZorvelModalScaffold {
        anchors.fill: parent
        host: root.host
        title: root.setup.title || ""
        actions: [
            ZorvelSoftButton { text: "取消"; enabled: !root.vm.busy; onClicked: root.host.close(undefined) },
            ZorvelFilledButton {
                objectName: "confirm_edit_debt_record_button"
                text: "保存"
                enabled: !root.vm.busy
                onClicked: root.submit()
            }
        ]
        ColumnLayout {
            width: parent.width
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Label { text: "金额 (" + (root.setup.loanCurrency || "CNY") + ")"; color: Theme.onSurfaceVariant; font.pixelSize: 12; textFormat: Text.PlainText }
                ZorvelTextField {
                    id: amountField
                    objectName: "edit_debt_record_amount_input"
                    Layout.fillWidth: true
                    enabled: !root.vm.busy
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    validator: PlainAmountValidator {}
                }
            }
            ZorvelSelectField {
                objectName: "edit_debt_record_funding_selector"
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
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Label { text: "备注"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                ZorvelTextField {
                    id: remarkField
                    objectName: "edit_debt_record_remark_input"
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
