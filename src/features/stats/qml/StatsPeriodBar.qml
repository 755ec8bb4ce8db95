import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The period bar of the category statistics: month, year or custom range,
// previous and next, the period label that opens a picker, and the pill back
// to the current period. Wide: switch and navigation on one row.
GridLayout {
    id: bar
    property var vm
    property bool wide: false
    property var pickers
    readonly property bool custom: vm.rangeKind === StatRangeKinds.custom

    columns: wide ? 2 : 1
    columnSpacing: 12
    rowSpacing: 8

    ZorvelSegmentedButton {
        objectName: "category-stats-granularity-switch"
        Layout.fillWidth: !bar.wide
        Layout.preferredWidth: bar.wide ? 260 : -1
        keyPrefix: "period-kind-"
        segments: [{ value: "month", label: "按月" }, { value: "year", label: "按年" }, { value: "custom", label: "自定义" }]
        value: ["month", "year", "custom"][bar.vm.rangeKind]
        onActivated: (v) => {
            if (v === "custom")
                bar.pickers.chooseRange()
            else
                bar.vm.chooseRangeKind(v === "year" ? StatRangeKinds.year : StatRangeKinds.month)
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 4
        ZorvelIconButton {
            objectName: "period-prev-button"
            iconName: "chevron_left_rounded"
            tip: "上一周期"
            enabled: !bar.custom
            opacity: enabled ? 1 : 0.38
            onClicked: bar.vm.previousPeriod()
        }
        Item {
            Layout.fillWidth: true
            implicitHeight: 40
            Row {
                anchors.centerIn: parent
                spacing: 8
                AbstractButton {
                    id: label
                    objectName: "category-stats-period-picker-trigger"
                    hoverEnabled: true
                    width: Math.min(implicitWidth, bar.width - 140)
                    implicitWidth: labelText.implicitWidth + 16
                    implicitHeight: 36
                    onClicked: {
                        if (bar.custom) bar.pickers.chooseRange()
                        else if (bar.vm.rangeKind === StatRangeKinds.year) bar.pickers.chooseYear()
                        else bar.pickers.chooseMonth()
                    }
                    contentItem: Label { // qmllint disable deferred-property-id
                        id: labelText
                        objectName: "category-stats-period-label"
                        textFormat: Text.PlainText
                        text: bar.vm.periodLabel
                        font.pixelSize: 17
                        font.weight: Font.Bold
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 11
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        color: Theme.onSurface
                    }
                    background: Rectangle {
                        radius: 8
                        color: Theme.onSurface
                        opacity: label.hovered ? 0.06 : 0
                    }
                }
                ZorvelPeriodResetPill {
                    objectName: "category-stats-period-reset"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !bar.custom && bar.vm.offset !== 0
                    label: bar.vm.rangeKind === StatRangeKinds.year ? "回本年" : "回本月"
                    onClicked: bar.vm.resetPeriod()
                }
            }
        }
        ZorvelIconButton {
            objectName: "period-next-button"
            iconName: "chevron_right_rounded"
            tip: "下一周期"
            enabled: !bar.custom
            opacity: enabled ? 1 : 0.38
            onClicked: bar.vm.nextPeriod()
        }
    }
}
