import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The two schedule cards of the periodic editor: "重复周期" (type, interval,
// week days, month days or yearly dates) and "起止与时间" (start, end
// condition, fixed time). They hold no state: every control writes the
// editor's view model.
ColumnLayout {
    id: root
    property var vm
    property var form: ({})
    signal pickStart()
    signal pickEnd()
    signal pickTime()
    spacing: 12

    readonly property var weekNames: ["周一", "周二", "周三", "周四", "周五", "周六", "周日"]
    readonly property var intervalHints: ["上限 100 天（超限自动钳制）", "上限 3 周（超限自动钳制）",
                                          "上限 10 个月（超限自动钳制）", "间隔年数 >= 1"]

    ZorvelFormCard {
        Layout.fillWidth: true
        title: "重复周期"
        ZorvelSegmentedButton {
            Layout.fillWidth: true
            keyPrefix: "period_type_"
            value: root.form.periodType
            segments: [{ value: PeriodicCodes.daily, label: "每日" }, { value: PeriodicCodes.weekly, label: "每周" }, { value: PeriodicCodes.monthly, label: "每月" }, { value: PeriodicCodes.yearly, label: "每年" }]
            onActivated: v => root.vm.setPeriodType(v)
        }
        Label { text: "重复间隔步长"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
        ZorvelTextField {
            objectName: "periodic_frequency_input"
            Layout.fillWidth: true
            text: root.form.intervalText
            inputMethodHints: Qt.ImhDigitsOnly
            validator: RegularExpressionValidator { regularExpression: /\d*/ }
            onTextEdited: root.vm.setIntervalText(text)
        }
        Label {
            textFormat: Text.PlainText
            text: root.intervalHints[root.form.periodType] || ""
            color: Theme.onSurfaceVariant
            font.pixelSize: 11
        }
        Label {
            visible: root.form.periodType === PeriodicCodes.weekly
            text: "选择星期（可多选）"
            color: Theme.onSurfaceVariant
            font.pixelSize: 12
        }
        Flow {
            visible: root.form.periodType === PeriodicCodes.weekly
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: 7
                ZorvelChip {
                    required property int index
                    readonly property string token: String(index + 1)
                    objectName: "weekly_day_" + token
                    text: root.weekNames[index] // qmllint disable unqualified
                    checkable: true
                    checked: (root.form.weekly || []).indexOf(token) >= 0 // qmllint disable unqualified
                    onClicked: root.vm.toggleWeekly(token) // qmllint disable unqualified
                }
            }
        }
        Label {
            visible: root.form.periodType === PeriodicCodes.monthly
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: "选择每月日期（可多选，不足月自动取当月末日并锚定初始日）"
            color: Theme.onSurfaceVariant
            font.pixelSize: 12
        }
        ZorvelMonthDayGrid {
            visible: root.form.periodType === PeriodicCodes.monthly
            Layout.fillWidth: true
            selectedDays: root.form.monthly || []
            onToggled: token => root.vm.toggleMonthly(token)
        }
        RowLayout {
            visible: root.form.periodType === PeriodicCodes.yearly
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: "选择每年月日（02-29 平年自动于 02-28 触发）"
                color: Theme.onSurfaceVariant
                font.pixelSize: 12
            }
            ZorvelSoftButton {
                objectName: "add_yearly_date_button"
                compact: true
                iconName: "add"
                text: "添加月日"
                onClicked: yearlyDialog.open({ vm: root.vm })
            }
        }
        Flow {
            visible: root.form.periodType === PeriodicCodes.yearly
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: root.form.yearly || []
                ZorvelChip {
                    required property string modelData
                    objectName: "yearly_date_chip_" + modelData
                    text: modelData
                    checkable: false
                    removable: (root.form.yearly || []).length > 1 // qmllint disable unqualified
                    removeObjectName: "yearly_date_chip_remove_" + modelData
                    onRemoveRequested: root.vm.removeYearly(modelData) // qmllint disable unqualified
                }
            }
        }
    }

    ZorvelFormCard {
        Layout.fillWidth: true
        title: "起止与时间"
        ZorvelDateFormField {
            objectName: "periodic_start_date_tile"
            Layout.fillWidth: true
            label: "开始日期"
            placeholder: "请选择开始日期"
            value: root.form.startDate || ""
            onTapped: root.pickStart()
        }
        Label { text: "结束条件"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
        ZorvelSegmentedButton {
            Layout.fillWidth: true
            keyPrefix: "periodic_end_mode_"
            value: root.form.endMode
            segments: [{ value: PeriodicCodes.endNever, label: "永不结束" }, { value: PeriodicCodes.endCount, label: "按次数" }, { value: PeriodicCodes.endDate, label: "按日期" }]
            onActivated: v => root.vm.setEndMode(v)
        }
        Label { visible: root.form.endMode === PeriodicCodes.endCount; text: "累计执行次数上限（1–366）"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
        ZorvelTextField {
            objectName: "periodic_end_count_input"
            visible: root.form.endMode === PeriodicCodes.endCount
            Layout.fillWidth: true
            text: root.form.countText
            inputMethodHints: Qt.ImhDigitsOnly
            validator: RegularExpressionValidator { regularExpression: /\d*/ }
            onTextEdited: root.vm.setCountText(text)
        }
        ZorvelDateFormField {
            objectName: "periodic_end_date_tile"
            visible: root.form.endMode === PeriodicCodes.endDate
            Layout.fillWidth: true
            label: "截止日期"
            placeholder: "请选择截止日期"
            value: root.form.endDate || ""
            onTapped: root.pickEnd()
        }
        ZorvelSwitchRow {
            Layout.fillWidth: true
            title: "指定固定记账时间"
            subtitle: "关闭时当天取当前时刻，历史补记取中午 12:00"
            switchObjectName: "periodic_rte_switch"
            isOn: root.form.fixedTime === true
            onSwitched: v => root.vm.setFixedTime(v)
        }
        ZorvelDateFormField {
            objectName: "periodic_rt_tile"
            visible: root.form.fixedTime === true
            Layout.fillWidth: true
            label: "记账时间"
            placeholder: "请选择"
            value: root.form.timeText || ""
            onTapped: root.pickTime()
        }
    }

    AdaptiveSheetOrDialog {
        id: yearlyDialog
        maxDialogWidth: 400
        dialogObjectName: "periodic_yearly_dialog"
        content: Component { PeriodicYearlyDateDialog {} }
    }
}
