import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// A deposit into a free plan, by this deposit's amount or by the cumulative
// total to reach (with the deposit it implies previewed as the user types).
// A plan whose amounts are hidden offers the direct mode only, so the saved
// total never shows. A refusal shows above the fields.
FocusScope {
    id: root
    property var host
    property var setup: ({})
    property var vm
    property bool cumulative: false
    property string error: ""
    readonly property bool masked: setup.masked === true
    readonly property bool byTarget: cumulative && !masked
    objectName: "free_checkin_dialog_body"
    implicitHeight: byTarget ? 400 : 340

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
        vm.submitFreeCheckIn(byTarget, byTarget ? cumulativeField.text : amountField.text, remarkField.text)
    }

    ZorvelModalScaffold {
        anchors.fill: parent
        host: root.host
        title: "打卡存钱"
        actions: [
            ZorvelSoftButton {
                text: "取消"
                enabled: !root.vm.busy
                onClicked: root.host.close(false)
            },
            ZorvelFilledButton {
                objectName: "confirm_free_checkin_button"
                text: "确认存入"
                enabled: !root.vm.busy
                onClicked: root.submit()
            }
        ]
        ColumnLayout {
            width: parent.width
            spacing: 10
            Label {
                objectName: "free_checkin_error"
                visible: root.error !== ""
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: root.error
                color: Theme.error
                wrapMode: Text.Wrap
            }
            ZorvelSegmentedButton {
                objectName: "free_mode_selector"
                visible: !root.masked
                Layout.fillWidth: true
                enabled: !root.vm.busy
                value: root.cumulative ? 1 : 0
                segments: [
                    { value: 0, label: "按本次金额", key: "free_mode_direct" },
                    { value: 1, label: "按累计目标额", key: "free_mode_cumulative" }
                ]
                onActivated: v => { root.cumulative = v === 1; root.error = "" }
            }
            Label { visible: !root.byTarget; text: "本次存入金额"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
            RowLayout {
                visible: !root.byTarget
                Layout.fillWidth: true
                spacing: 6
                Label { text: (root.setup.symbol || "") + " "; color: Theme.onSurfaceVariant; font.pixelSize: 15; textFormat: Text.PlainText }
                ZorvelTextField {
                    id: amountField
                    objectName: "free_amount_input"
                    Layout.fillWidth: true
                    enabled: !root.vm.busy
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    placeholderText: "0.00"
                }
            }
            Label {
                visible: root.byTarget
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: "当前已存：" + (root.setup.savedText || "")
                color: Theme.onSurface
                font.pixelSize: 14
            }
            Label { visible: root.byTarget; text: "目标累计已存金额"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
            RowLayout {
                visible: root.byTarget
                Layout.fillWidth: true
                spacing: 6
                Label { text: (root.setup.symbol || "") + " "; color: Theme.onSurfaceVariant; font.pixelSize: 15; textFormat: Text.PlainText }
                ZorvelTextField {
                    id: cumulativeField
                    objectName: "free_cumulative_input"
                    Layout.fillWidth: true
                    enabled: !root.vm.busy
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    placeholderText: "0.00"
                }
            }
            Label {
                objectName: "free_backcalc_preview"
                visible: root.byTarget
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: root.vm ? root.vm.cumulativePreview(cumulativeField.text) : ""
                color: Theme.onSurface
                font.pixelSize: 14
                font.weight: Font.Bold
                wrapMode: Text.Wrap
            }
            Label { text: "备注（可选）"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
            ZorvelTextField {
                id: remarkField
                objectName: "free_remark_input"
                Layout.fillWidth: true
                enabled: !root.vm.busy
            }
        }
    }
}
