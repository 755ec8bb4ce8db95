import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// Creates a daily bookkeeping reminder or edits one: its time of day (picked
// on a sub-page of the same modal) and its optional tip. "保存" waits for the
// write and the notification resync; a refusal shows under the form, which
// stays open until the time or the tip changes it.
FocusScope {
    id: root
    property var host
    property var vm
    property var existing: null

    property int hour: existing ? existing.hour : 20
    property int minute: existing ? existing.minute : 0
    property bool timeDialStyle: false
    property string error: ""
    property bool pickerShown: false

    objectName: "reminder_editor"
    implicitHeight: pickerShown ? pickerLoader.implicitHeight : 360

    function two(n) { return (n < 10 ? "0" : "") + n }
    function save() {
        if (root.vm.busy) return
        error = ""
        vm.saveReminder(existing ? existing.id : -1, hour, minute, tipField.text)
    }

    Connections {
        target: root.vm
        function onEditorFinished(ok, message) {
            if (ok) { root.host.close(true); return }
            root.error = message
        }
    }

    Component.onCompleted: {
        vm.beginModal()
        tipField.text = existing ? existing.tip : ""
    }

    Loader {
        id: pickerLoader
        anchors.fill: parent
        active: root.pickerShown
        visible: active
        focus: active
        sourceComponent: RecordDateTimePickerBody {
            objectName: "pick-reminder-time"
            showBack: true
            title: "选择提醒时间"
            initial: { const d = new Date(); return new Date(d.getFullYear(), d.getMonth(), d.getDate(), root.hour, root.minute) }
            selectionMode: DateTimePickerState.TimeOnly
            initialDateWheelStyle: false
            initialTimeDialStyle: root.timeDialStyle // qmllint disable unqualified
            focus: true
            onStyleChanged: (dateWheel, timeDial) => root.timeDialStyle = timeDial
            onConfirmed: result => {
                const d = result.dateTime
                root.hour = d.getHours()
                root.minute = d.getMinutes()
                root.error = ""
                root.pickerShown = false
            }
            onCancelled: root.pickerShown = false // qmllint disable unqualified
        }
    }

    ZorvelModalScaffold {
        anchors.fill: parent
        visible: !root.pickerShown
        host: root.host
        title: root.existing ? "编辑记账提醒" : "新建记账提醒"
        actions: [
            ZorvelSoftButton {
                objectName: "cancel_reminder_button"
                text: "取消"
                enabled: !root.vm.busy
                onClicked: root.host.close(false)
            },
            ZorvelFilledButton {
                objectName: "save_reminder_button"
                text: root.vm.busy ? "保存中…" : "保存"
                enabled: !root.vm.busy
                onClicked: root.save()
            }
        ]

        ColumnLayout {
            width: parent.width
            spacing: 12

            ZorvelSettingsCard {
                Layout.fillWidth: true
                ZorvelValueNavRow {
                    objectName: "reminder_time_row"
                    width: parent ? parent.width : 0
                    title: "提醒时间"
                    valueText: "每天 " + root.two(root.hour) + ":" + root.two(root.minute)
                    tone: "neutral"
                    enabled: !root.vm.busy
                    hasTapHandler: true
                    onTapped: root.pickerShown = true
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Label { text: "提醒文案（可选）"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                ZorvelTextField {
                    id: tipField
                    objectName: "reminder_tip_input"
                    Layout.fillWidth: true
                    enabled: !root.vm.busy
                    maximumLength: 60
                    placeholderText: "是时候来记账啦！"
                    onTextChanged: if (root.error !== "") root.error = ""
                }
            }
            Label {
                objectName: "reminder_dialog_error"
                visible: root.error !== ""
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: root.error
                color: Theme.error
                wrapMode: Text.Wrap
            }
        }
    }
}
