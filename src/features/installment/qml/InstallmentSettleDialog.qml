import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// Settling a plan early: the remaining principal in one record and the fee
// the user actually pays (all of the remaining fee by default, 0 when waived).
// Closes with { fee, waive } once the fee is valid.
FocusScope {
    id: root
    property var host
    property var setup: ({})
    property var vm
    property bool waive: false
    property string error: ""
    objectName: "installment_settle_dialog"
    implicitHeight: 360

    Component.onCompleted: feeField.text = setup.defaultFee || "0.00"

    function confirm() {
        const check = vm.checkSettleFee(feeField.text, waive)
        if (!check.ok) { error = check.error; return }
        host.close({ fee: feeField.text, waive: waive })
    }

    ZorvelModalScaffold {
        anchors.fill: parent
        host: root.host
        title: "提前结清分期"
        actions: [
            ZorvelSoftButton { text: "取消"; onClicked: root.host.close(undefined) },
            ZorvelFilledButton { objectName: "confirm_early_settle_button"; text: "确认结清"; onClicked: root.confirm() }
        ]
        ColumnLayout {
            width: parent.width
            spacing: 12
            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: root.setup.text || ""
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
                lineHeight: 1.4
            }
            ZorvelSwitchRow {
                Layout.fillWidth: true
                title: "免除剩余手续费"
                switchObjectName: "waive_fee_switch"
                isOn: root.waive
                onSwitched: v => {
                    root.waive = v
                    feeField.text = v ? "0.00" : (root.setup.defaultFee || "0.00")
                    root.error = ""
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Label { text: "结清实收手续费"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                ZorvelTextField {
                    id: feeField
                    objectName: "settlement_fee_input"
                    Layout.fillWidth: true
                    enabled: !root.waive
                    hasError: root.error !== ""
                    leftPadding: 14 + prefix.implicitWidth + 2
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    validator: PlainAmountValidator {}
                    Label {
                        id: prefix
                        x: 14
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: root.setup.prefix || "¥ "
                        color: Theme.onSurfaceVariant
                    }
                }
                Label {
                    objectName: "settlement_fee_error"
                    visible: root.error !== ""
                    textFormat: Text.PlainText
                    text: root.error
                    color: Theme.error
                    font.pixelSize: 12
                }
            }
        }
    }
}
