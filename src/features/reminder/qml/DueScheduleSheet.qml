import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The schedule every due reminder shares: on the due day only, or also one
// or three days before, and the time of day (picked on a sub-page). Saving
// keeps the four switches as they are stored at that moment.
FocusScope {
    id: root
    property var host
    property var vm

    property int mode: vm ? vm.advanceDaysMode : 3
    property int hour: vm ? vm.remindHour : 9
    property int minute: vm ? vm.remindMinute : 0
    property bool timeDialStyle: false
    property string error: ""
    property bool pickerShown: false

    objectName: "due_schedule_sheet"
    implicitHeight: pickerShown ? pickerLoader.implicitHeight : 440

    // Fixed once the sheet is open (the bindings above are broken here).
    Component.onCompleted: {
        vm.beginModal()
        mode = mode; hour = hour; minute = minute
    }

    function two(n) { return (n < 10 ? "0" : "") + n }
    function save() {
        if (root.vm.busy) return
        error = ""
        vm.saveDueSchedule(mode, hour, minute)
    }

    Connections {
        target: root.vm
        function onScheduleFinished(ok, message) {
            if (ok) { root.host.close(true); return }
            root.error = message
        }
    }

    Loader {
        id: pickerLoader
        anchors.fill: parent
        active: root.pickerShown
        visible: active
        focus: active
        sourceComponent: RecordDateTimePickerBody {
            objectName: "pick-due-time"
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
        title: "提醒时间与提前天数"
        actions: [
            ZorvelSoftButton {
                objectName: "cancel_due_schedule_button"
                text: "取消"
                enabled: !root.vm.busy
                onClicked: root.host.close(false)
            },
            ZorvelFilledButton {
                objectName: "save_due_schedule_button"
                text: root.vm.busy ? "保存中…" : "保存"
                enabled: !root.vm.busy
                onClicked: root.save()
            }
        ]

        ColumnLayout {
            width: parent.width
            spacing: 12

            ZorvelOptionListPage {
                Layout.fillWidth: true
                sectionTitle: "提前提醒时机"
                selected: root.mode
                enabled: !root.vm.busy
                items: [
                    { value: 0, key: "due_advance_days_option_0", title: "到期当天", subtitle: "仅在还款日或到期日当天发送一次提醒" },
                    { value: 1, key: "due_advance_days_option_1", title: "提前 1 天与当天", subtitle: "在提前 1 天与到期日当天各提醒一次" },
                    { value: 3, key: "due_advance_days_option_3", title: "提前 3 天与当天", subtitle: "在提前 3 天与到期日当天各提醒一次" }
                ]
                onChosen: value => { root.mode = value; root.error = "" }
            }
            ZorvelSettingsSection {
                Layout.fillWidth: true
                title: "统一提醒时间"
                ZorvelValueNavRow {
                    objectName: "due_time_row"
                    width: parent ? parent.width : 0
                    title: "提醒时间"
                    valueText: root.two(root.hour) + ":" + root.two(root.minute)
                    tone: "neutral"
                    enabled: !root.vm.busy
                    hasTapHandler: true
                    onTapped: root.pickerShown = true
                }
            }
            Label {
                objectName: "due_schedule_dialog_error"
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
