import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// Adds one "MM-DD" date to a yearly rule: month and day start at 1; a day
// beyond the month's last (February counts 29) is lowered to it.
Item {
    id: root
    property var host
    property var vm
    property int month: 1
    property int day: 1
    readonly property int maxDay: vm ? vm.yearlyMaxDay(month) : 31
    implicitHeight: 300

    ZorvelModalScaffold {
        anchors.fill: parent
        host: root.host
        title: "添加每年记账月日"
        actions: [
            ZorvelSoftButton { text: "取消"; onClicked: root.host.close(undefined) },
            ZorvelFilledButton {
                objectName: "confirm_yearly_date_button"
                text: "添加"
                onClicked: {
                    root.vm.addYearly(root.month, Math.min(root.day, root.maxDay))
                    root.host.close(true)
                }
            }
        ]
        ColumnLayout {
            width: parent.width
            spacing: 12
            ZorvelSelectField {
                objectName: "yearly_month_picker"
                Layout.fillWidth: true
                label: "月份"
                sheetTitle: "月份"
                value: root.month
                options: Array.from({ length: 12 }, (_, i) => ({ value: i + 1, label: (i + 1) + " 月" }))
                onChanged: v => {
                    root.month = v
                    if (root.day > root.vm.yearlyMaxDay(v)) root.day = root.vm.yearlyMaxDay(v)
                }
            }
            ZorvelSelectField {
                objectName: "yearly_day_picker"
                Layout.fillWidth: true
                label: "日期"
                sheetTitle: "日期"
                value: Math.min(root.day, root.maxDay)
                options: Array.from({ length: root.maxDay },
                                    (_, i) => ({ value: i + 1, label: root.month === 2 && i === 28 ? "29 日(闰)" : (i + 1) + " 日" }))
                onChanged: v => root.day = v
            }
        }
    }
}
