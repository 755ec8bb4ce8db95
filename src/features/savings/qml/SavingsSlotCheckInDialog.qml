import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// Checking in one pending slot: the amount (the slot's planned amount, or
// empty when the plan's amounts are hidden) and a remark; the deposit lands
// on the slot's day at the current time of day. A refusal shows above the
// fields and the dialog stays open with what was typed.
FocusScope {
    id: root
    property var host
    property var setup: ({})
    property var vm
    property string error: ""
    objectName: "slot_checkin_dialog_body"
    implicitHeight: 330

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
        vm.submitSlotCheckIn(setup.index, amountField.text, remarkField.text)
    }

    Component.onCompleted: amountField.text = setup.amount || ""

    ZorvelModalScaffold {
        anchors.fill: parent
        host: root.host
        title: root.setup.title || ""
        actions: [
            ZorvelSoftButton {
                text: "取消"
                enabled: !root.vm.busy
                onClicked: root.host.close(false)
            },
            ZorvelFilledButton {
                objectName: "confirm_slot_checkin_button"
                text: "确认存入"
                enabled: !root.vm.busy
                onClicked: root.submit()
            }
        ]
        ColumnLayout {
            width: parent.width
            spacing: 10
            Label {
                objectName: "slot_checkin_error"
                visible: root.error !== ""
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: root.error
                color: Theme.error
                wrapMode: Text.Wrap
            }
            Label { text: "存入金额"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                Label { text: (root.setup.symbol || "") + " "; color: Theme.onSurfaceVariant; font.pixelSize: 15; textFormat: Text.PlainText }
                ZorvelTextField {
                    id: amountField
                    objectName: "slot_checkin_amount_input"
                    Layout.fillWidth: true
                    enabled: !root.vm.busy
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    placeholderText: "0.00"
                }
            }
            Label { text: "备注（可选）"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
            ZorvelTextField {
                id: remarkField
                objectName: "slot_checkin_remark_input"
                Layout.fillWidth: true
                enabled: !root.vm.busy
            }
        }
    }
}
