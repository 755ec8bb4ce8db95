import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// The date-range picker body: the start and end pills, the range calendar
// (band between the ends) or the wheels of the focused end, "切换样式",
// "取消" and "完成". State and rules live in DateRangePickerState.
FocusScope {
    id: body
    objectName: "zorvel-date-range-picker"
    property var host: null
    property var initialStart: null
    property var initialEnd: null
    property date firstDate: new Date(2000, 0, 1)
    property date lastDate: new Date(2100, 11, 31)
    readonly property alias pickerState: st
    signal confirmed(var range)
    signal cancelled()

    implicitWidth: 360
    implicitHeight: column.implicitHeight + (Adaptive.useCenteredModalDialog ? 28 : 24)

    DateRangePickerState { id: st } // qmllint disable property
    Component.onCompleted: st.start(initialStart ? initialStart : new Date(NaN), initialEnd ? initialEnd : new Date(NaN),
                                     firstDate, lastDate)

    function confirm() {
        const r = st.confirm()
        body.confirmed(r)
        if (body.host)
            body.host.close(r)
    }
    function cancel() {
        body.cancelled()
        if (body.host)
            body.host.close(undefined)
    }
    Keys.onReturnPressed: confirm()

    component FocusPill: AbstractButton {
        id: pill
        property bool focused: false
        property string label
        property string value
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        implicitHeight: 52
        focusPolicy: Qt.NoFocus
        hoverEnabled: true
        background: Rectangle {
            radius: 12
            color: pill.focused ? Theme.primaryContainer
                 : pill.hovered ? Theme.alpha(Theme.onSurface, 0.08) : Theme.alpha(Theme.onSurface, 0.05)
        }
        contentItem: Column {
            spacing: 2
            topPadding: 6
            Label {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
                text: pill.label
                font.pixelSize: 11
                font.weight: Font.DemiBold
                fontSizeMode: Text.HorizontalFit
                color: pill.focused ? Theme.primary : Theme.onSurfaceVariant
            }
            Label {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
                text: pill.value
                font.pixelSize: 15
                font.weight: Font.Bold
                fontSizeMode: Text.HorizontalFit
                color: pill.focused ? Theme.primary : Theme.onSurface
            }
        }
    }

    ColumnLayout {
        id: column
        x: 16
        y: Adaptive.useCenteredModalDialog ? 16 : 8
        width: body.width - 32
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            FocusPill { objectName: "range-start-pill"; label: "开始日期"; value: st.startText
                        focused: !st.endFocused; onClicked: st.focusEndpoint(false) }
            Label { text: "—"; color: Theme.onSurfaceVariant }
            FocusPill { objectName: "range-end-pill"; label: "结束日期"; value: st.endText
                        focused: st.endFocused; onClicked: st.focusEndpoint(true) }
        }

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 296

            PickerCalendarGrid {
                anchors { left: parent.left; right: parent.right; top: parent.top }
                visible: !st.dateWheelStyle
                state: st
                keyPrefix: "range"
                dayDelegate: AbstractButton {
                    id: cell
                    property int day: 0
                    property int column: 0
                    objectName: "range-day-" + day
                    readonly property var look: { st.startDate; st.endDate; st.displayedMonth; return st.dayCell(day, column) } // qmllint disable unqualified
                    enabled: !look.disabled
                    focusPolicy: Qt.NoFocus
                    hoverEnabled: true
                    background: Item {
                        Rectangle {
                            visible: cell.look.band !== "none"
                            readonly property bool leftHalf: cell.look.band === "left"
                            readonly property bool rightHalf: cell.look.band === "right"
                            x: rightHalf ? parent.width / 2 : 0
                            width: cell.look.band === "full" ? parent.width : parent.width / 2
                            anchors.verticalCenter: parent.verticalCenter
                            height: 34
                            color: Theme.alpha(Theme.primaryContainer, 0.75)
                            radius: cell.look.roundLeft || cell.look.roundRight ? 17 : 0
                            // Square off the side that joins the neighbour.
                            Rectangle {
                                visible: parent.radius > 0 && !(cell.look.roundLeft && cell.look.roundRight)
                                x: cell.look.roundLeft ? parent.width / 2 : 0
                                width: parent.width / 2
                                height: parent.height
                                color: parent.color
                            }
                        }
                        Rectangle {
                            anchors.centerIn: parent
                            width: 34; height: 34; radius: 17
                            color: cell.look.isStart || cell.look.isEnd ? Theme.primary
                                 : cell.look.today && !cell.look.inside && cell.enabled ? Theme.alpha(Theme.primary, 0.14)
                                 : cell.hovered && cell.enabled && !cell.look.inside ? Theme.alpha(Theme.onSurface, 0.07)
                                 : "transparent"
                        }
                    }
                    contentItem: Label {
                        textFormat: Text.PlainText
                        text: cell.day
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font.pixelSize: 14
                        font.weight: cell.look.isStart || cell.look.isEnd || cell.look.today ? Font.Bold
                                   : cell.look.inside ? Font.DemiBold : Font.Normal
                        color: cell.look.isStart || cell.look.isEnd ? Theme.onPrimary
                             : !cell.enabled ? Theme.alpha(Theme.onSurface, 0.3)
                             : cell.look.inside ? Theme.onPrimaryContainer
                             : cell.look.today ? Theme.primary : Theme.onSurface
                    }
                    onClicked: st.selectCalendarDay(day) // qmllint disable unqualified
                }
            }

            ColumnLayout {
                objectName: "range-date-wheel"
                anchors.fill: parent
                visible: st.dateWheelStyle
                spacing: 6
                Label { textFormat: Text.PlainText; Layout.fillWidth: true; horizontalAlignment: Text.AlignHCenter
                        text: st.endFocused ? "选择结束日期" : "选择开始日期"
                        font.pixelSize: 15; font.weight: Font.DemiBold; color: Theme.onSurface }
                WheelBand {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 240
                    columns: ["年", "月", "日"]
                    PickerWheel {
                        objectName: "range-wheel-year"
                        labels: { const a = []; for (let y = st.firstYear; y <= st.lastYear; ++y) a.push(String(y)); return a }
                        currentIndex: Math.max(0, Math.min(st.lastYear - st.firstYear, st.activeYear - st.firstYear)) // qmllint disable type
                        onSettled: i => st.applyWheelChange(st.firstYear + i, st.activeMonth, st.activeDay)
                    }
                    PickerWheel {
                        objectName: "range-wheel-month"
                        labels: ["1月", "2月", "3月", "4月", "5月", "6月", "7月", "8月", "9月", "10月", "11月", "12月"]
                        isEnabled: i => st.monthEnabled(i + 1)
                        currentIndex: st.activeMonth - 1
                        onSettled: i => st.applyWheelChange(st.activeYear, i + 1, st.activeDay)
                    }
                    PickerWheel {
                        objectName: "range-wheel-day"
                        labels: { const a = []; for (let d = 1; d <= st.activeMonthDays; ++d) a.push(d + "日"); return a }
                        isEnabled: i => st.wheelDayEnabled(i + 1)
                        currentIndex: st.activeDay - 1
                        onSettled: i => st.applyWheelChange(st.activeYear, st.activeMonth, i + 1)
                    }
                }
            }
        }

        ZorvelTextButton {
            objectName: "range-toggle-style-btn"
            text: "切换样式"
            onClicked: st.toggleStyle()
        }
        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            ZorvelTextButton { objectName: "range-cancel-btn"; text: "取消"; onClicked: body.cancel() }
            ZorvelFilledButton { objectName: "range-confirm-btn"; text: "完成"; onClicked: body.confirm() }
        }
    }
}
