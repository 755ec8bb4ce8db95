import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// The one date-and-time picker body: the date half (calendar or year/month/
// day wheels) and the time half (24-hour dial with a keyboard entry, or
// hour/minute wheels), "切换样式", the pill to the other half (or "回到今天"
// for date-only pickers), "取消" and "完成". State and rules live in
// DateTimePickerState; this file only draws it. Used in a modal through
// RecordDateTimeDialog and inline (with `onBack`) inside other dialogs.
FocusScope {
    id: body
    property var host: null
    property date initial: new Date()
    property var firstDate: null
    property var lastDate: null
    property int selectionMode: DateTimePickerState.DateAndTime
    property bool initialDateWheelStyle: false
    property bool initialTimeDialStyle: false
    property string title: ""
    property bool showBack: false
    property real dialSize: (body.Window.window && body.Window.window.height >= 620) ? 208 : 192
    readonly property alias pickerState: st

    signal confirmed(var result)
    signal cancelled()
    signal styleChanged(bool dateWheelStyle, bool timeDialStyle)

    implicitWidth: 348
    implicitHeight: column.implicitHeight + 28

    DateTimePickerState { // qmllint disable property
        id: st
        onStyleChanged: (dw, td) => body.styleChanged(dw, td)
    }
    Component.onCompleted: st.start(initial, firstDate ? firstDate : new Date(NaN), lastDate ? lastDate : new Date(NaN),
                                     selectionMode, initialDateWheelStyle, initialTimeDialStyle)
    onSelectionModeChanged: st.setSelectionMode(selectionMode)

    function two(v) { return (v < 10 ? "0" : "") + v }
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
    Keys.onReturnPressed: e => { if (!hourBox.activeFocus && !minuteBox.activeFocus) confirm(); else e.accepted = false }

    ColumnLayout {
        id: column
        x: 16
        y: 14
        width: body.width - 32
        spacing: 8

        RowLayout {
            visible: body.showBack
            Layout.fillWidth: true
            ZorvelTextButton {
                objectName: "dt-back-btn"
                text: "返回"
                onClicked: body.cancel()
            }
            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: body.title !== "" ? body.title : "选择日期时间"
                elide: Text.ElideRight
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: Theme.onSurface
            }
        }

        Item {
            id: viewArea
            objectName: "dt-view-area"
            Layout.fillWidth: true
            Layout.preferredHeight: 344

            // Date half, calendar style.
            ColumnLayout {
                anchors.fill: parent
                visible: !st.timeMode && !st.dateWheelStyle
                spacing: 6
                Label {
                    objectName: "dt-summary"
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: st.summaryText
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: Theme.primary
                    horizontalAlignment: Text.AlignHCenter
                }
                PickerCalendarGrid {
                    Layout.fillWidth: true
                    state: st
                    keyPrefix: "dt"
                    dayDelegate: AbstractButton {
                        id: cell
                        property int day: 0
                        property int column: 0
                        objectName: "dt-day-" + day
                        readonly property bool selected: st.displayedYear === st.year && st.displayedMonth === st.month // qmllint disable unqualified
                                                         && st.day === day
                        readonly property bool today: st.isToday(day) // qmllint disable unqualified
                        enabled: st.dayEnabled(day) // qmllint disable unqualified
                        focusPolicy: Qt.NoFocus
                        hoverEnabled: true
                        background: Item {
                            Rectangle {
                                anchors.centerIn: parent
                                width: 34; height: 34; radius: 17
                                color: cell.selected ? Theme.primary
                                     : cell.today && cell.enabled ? Theme.alpha(Theme.primary, 0.14)
                                     : cell.hovered && cell.enabled ? Theme.alpha(Theme.onSurface, 0.07) : "transparent"
                            }
                        }
                        contentItem: Label {
                            textFormat: Text.PlainText
                            text: cell.day
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            font.pixelSize: 14
                            font.weight: cell.selected || cell.today ? Font.Bold : Font.Normal
                            color: cell.selected ? Theme.onPrimary
                                 : !cell.enabled ? Theme.alpha(Theme.onSurface, 0.3)
                                 : cell.today ? Theme.primary : Theme.onSurface
                        }
                        onClicked: st.selectDay(day) // qmllint disable unqualified
                    }
                }
            }

            // Date half, wheel style.
            ColumnLayout {
                anchors.fill: parent
                visible: !st.timeMode && st.dateWheelStyle
                spacing: 6
                Label { Layout.fillWidth: true; horizontalAlignment: Text.AlignHCenter; text: "选择日期"
                        font.pixelSize: 15; font.weight: Font.DemiBold; color: Theme.onSurface }
                WheelBand {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 240
                    columns: ["年", "月", "日"]
                    PickerWheel {
                        id: yearWheel
                        objectName: "dt-wheel-year"
                        labels: { const a = []; for (let y = st.firstYear; y <= st.lastYear; ++y) a.push(String(y)); return a }
                        currentIndex: Math.max(0, Math.min(st.lastYear - st.firstYear, st.year - st.firstYear)) // qmllint disable type
                        onSettled: i => st.applyDateWheel(st.firstYear + i, st.month, st.day)
                    }
                    PickerWheel {
                        id: monthWheel
                        objectName: "dt-wheel-month"
                        labels: ["1月", "2月", "3月", "4月", "5月", "6月", "7月", "8月", "9月", "10月", "11月", "12月"]
                        isEnabled: i => st.monthEnabled(i + 1)
                        currentIndex: st.month - 1
                        onSettled: i => st.applyDateWheel(st.year, i + 1, st.day)
                    }
                    PickerWheel {
                        id: dayWheel
                        objectName: "dt-wheel-day"
                        labels: { const a = []; for (let d = 1; d <= st.selectedMonthDays; ++d) a.push(d + "日"); return a }
                        isEnabled: i => st.wheelDayEnabled(i + 1)
                        currentIndex: st.day - 1
                        onSettled: i => st.applyDateWheel(st.year, st.month, i + 1)
                    }
                }
            }

            // Time half, wheel style.
            ColumnLayout {
                anchors.fill: parent
                visible: st.timeMode && !st.timeDialStyle
                spacing: 6
                Label { Layout.fillWidth: true; horizontalAlignment: Text.AlignHCenter; text: "选择时间"
                        font.pixelSize: 15; font.weight: Font.DemiBold; color: Theme.onSurface }
                WheelBand {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 240
                    columns: ["时", "分"]
                    separator: ":"
                    PickerWheel {
                        objectName: "dt-wheel-hour"
                        live: true
                        labels: { const a = []; for (let h = 0; h < 24; ++h) a.push(body.two(h)); return a }
                        currentIndex: st.hour
                        onSettled: i => st.setHour(i)
                    }
                    PickerWheel {
                        objectName: "dt-wheel-minute"
                        live: true
                        labels: { const a = []; for (let m = 0; m < 60; ++m) a.push(body.two(m)); return a }
                        currentIndex: st.minute
                        onSettled: i => st.setMinute(i)
                    }
                }
            }

            // Time half, dial style (or its keyboard entry).
            ColumnLayout {
                anchors.fill: parent
                visible: st.timeMode && st.timeDialStyle
                spacing: 8
                RowLayout {
                    Layout.alignment: Qt.AlignHCenter
                    spacing: 6
                    visible: !st.dialKeyboardInput
                    DialTab { objectName: "dt-dial-hour-tab"; text: body.two(st.hour); active: !st.minuteUnit
                              onClicked: st.setMinuteUnit(false) }
                    Label { text: ":"; font.pixelSize: 30; font.weight: Font.Bold; color: Theme.onSurface }
                    DialTab { objectName: "dt-dial-minute-tab"; text: body.two(st.minute); active: st.minuteUnit
                              onClicked: st.setMinuteUnit(true) }
                }
                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    visible: !st.dialKeyboardInput
                    ClockDial24h {
                        id: dial
                        objectName: "dt-clock-dial"
                        anchors.centerIn: parent
                        width: body.dialSize
                        height: body.dialSize
                        minuteUnit: st.minuteUnit
                        hour: st.hour
                        minute: st.minute
                        faceColor: Theme.alpha(Theme.surfaceContainerHighest, Theme.dark ? 155 / 255 : 135 / 255)
                        accentColor: Theme.primary
                        onAccentColor: Theme.onPrimary // qmllint disable
                        labelColor: Theme.onSurface
                        innerLabelColor: Theme.onSurfaceVariant
                        font: Theme.font
                        onPointerAt: (x, y, lift) => st.dialPointer(x, y, width, lift)
                    }
                    ZorvelIconButton {
                        objectName: "dt-dial-keyboard-btn"
                        anchors { left: parent.left; bottom: parent.bottom }
                        size: 36
                        tip: "键盘输入时间"
                        iconName: "tune"
                        onClicked: st.openKeyboardInput()
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    visible: st.dialKeyboardInput
                    spacing: 10
                    Label { Layout.fillWidth: true; horizontalAlignment: Text.AlignHCenter; text: "输入时间"
                            font.pixelSize: 15; font.weight: Font.DemiBold; color: Theme.onSurface }
                    RowLayout {
                        Layout.alignment: Qt.AlignHCenter
                        spacing: 8
                        TimeInputBox { id: hourBox; objectName: "dt-hour-input"; caption: "时 (00–23)"
                                       source: st.hourInput; onEdited: t => st.typeHour(t)
                                       onSubmitted: minuteBox.forceFocus(); onFocusLost: st.commitInputs(true) }
                        Label { text: ":"; font.pixelSize: 34; font.weight: Font.Bold; color: Theme.onSurface
                                Layout.alignment: Qt.AlignTop }
                        TimeInputBox { id: minuteBox; objectName: "dt-minute-input"; caption: "分 (00–59)"
                                       source: st.minuteInput; onEdited: t => st.typeMinute(t)
                                       onSubmitted: { st.commitInputs(true); body.forceActiveFocus() }
                                       onFocusLost: st.commitInputs(true) }
                    }
                    Item { Layout.fillHeight: true }
                    ZorvelIconButton {
                        objectName: "dt-back-to-dial-btn"
                        size: 36
                        tip: "返回表盘选择"
                        iconName: "arrow_back"
                        onClicked: { body.forceActiveFocus(); st.closeKeyboardInput() }
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            ZorvelTextButton {
                objectName: "dt-toggle-style-btn"
                text: "切换样式"
                onClicked: { body.forceActiveFocus(); st.toggleStyle() }
            }
            Item { Layout.fillWidth: true }
            ZorvelPeriodResetPill {
                objectName: "dt-mode-pill"
                visible: st.selectionMode === DateTimePickerState.DateAndTime
                compact: true
                label: st.timeMode ? st.dateText : st.timeText
                onClicked: { body.forceActiveFocus(); st.toggleMode() }
            }
            ZorvelPeriodResetPill {
                objectName: "dt-today-pill"
                visible: st.showsTodayPill
                compact: true
                label: "回到今天"
                onClicked: st.jumpToToday()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            ZorvelTextButton {
                objectName: "dt-cancel-btn"
                text: "取消"
                onClicked: body.cancel()
            }
            ZorvelFilledButton {
                objectName: "dt-confirm-btn"
                text: "完成"
                onClicked: body.confirm()
            }
        }
    }
}
