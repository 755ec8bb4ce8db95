import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// The month view shared by both pickers: a navigation row with the two month
// buttons and the month title, the Monday-first weekday header and a 6 × 7
// grid of day cells. Buttons, scroll signals, trackpad pans and drags across
// the grid all page through the picker state (CalendarMonthState), which
// holds the paging rules. `dayDelegate` draws one day; it receives `day`
// (1-based) and `column` (0 Monday … 6 Sunday).
ColumnLayout {
    id: grid
    required property var state
    property Component dayDelegate
    property string keyPrefix: "dt"
    property real cellHeight: 36
    spacing: 4

    RowLayout {
        Layout.fillWidth: true
        Layout.preferredHeight: 40
        ZorvelIconButton {
            objectName: grid.keyPrefix + "-prev-month"
            iconName: "chevron_left"
            size: 36
            tip: "上个月"
            iconColor: Theme.onSurface
            enabled: grid.state.canGoPrevMonth
            onClicked: grid.state.stepMonth(-1)
        }
        Label {
            objectName: grid.keyPrefix + "-month-title"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            text: grid.state.displayedYear + "年" + grid.state.displayedMonth + "月"
            font.pixelSize: 16
            font.weight: Font.Bold
            color: Theme.onSurface
        }
        ZorvelIconButton {
            objectName: grid.keyPrefix + "-next-month"
            iconName: "chevron_right"
            size: 36
            tip: "下个月"
            iconColor: Theme.onSurface
            enabled: grid.state.canGoNextMonth
            onClicked: grid.state.stepMonth(1)
        }
    }

    Row {
        Layout.fillWidth: true
        Repeater {
            model: ["一", "二", "三", "四", "五", "六", "日"]
            Label {
                required property string modelData
                width: grid.width / 7 // qmllint disable unqualified
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
                text: modelData
                font.pixelSize: 12
                color: Theme.onSurfaceVariant
            }
        }
    }

    Item {
        id: cells
        objectName: grid.keyPrefix + "-calendar-grid"
        Layout.fillWidth: true
        Layout.preferredHeight: grid.cellHeight * 6

        Repeater {
            model: 42
            Loader {
                id: slot
                required property int index
                readonly property int day: index - grid.state.leadingBlanks + 1 // qmllint disable unqualified
                readonly property int column: index % 7
                x: column * cells.width / 7 // qmllint disable unqualified
                y: Math.floor(index / 7) * grid.cellHeight // qmllint disable unqualified
                width: cells.width / 7 // qmllint disable unqualified
                height: grid.cellHeight // qmllint disable unqualified
                active: day >= 1 && day <= grid.state.displayedMonthDays // qmllint disable unqualified
                sourceComponent: grid.dayDelegate // qmllint disable unqualified
                onLoaded: {
                    item.day = Qt.binding(() => slot.day)
                    item.column = Qt.binding(() => slot.column)
                }
            }
        }

        // A horizontal drag anywhere on the grid (gaps and blanks included).
        DragHandler {
            id: drag
            target: null
            xAxis.enabled: true
            yAxis.enabled: false
            property real lastX: 0
            property real lastVelocity: 0
            onActiveChanged: {
                if (active) {
                    lastX = 0
                    lastVelocity = 0
                    grid.state.dragStart()
                } else {
                    grid.state.dragEnd(lastVelocity)
                }
            }
            onTranslationChanged: {
                grid.state.dragUpdate(translation.x - lastX)
                lastX = translation.x
                lastVelocity = centroid.velocity.x
            }
            onCanceled: grid.state.dragCancel()
        }

        // Wheel input: pixel deltas without angle deltas come from a
        // trackpad's two-finger pan (they follow the fingers); everything else
        // is a scroll signal (120 per notch ≈ 20 logical pixels, positive to
        // the right).
        WheelHandler {
            id: wheel
            target: null
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
            onWheel: event => {
                const pan = event.pixelDelta.x !== 0 || event.pixelDelta.y !== 0
                if (pan && event.angleDelta.x === 0 && event.angleDelta.y === 0) {
                    if (!panEnd.running)
                        grid.state.panStart()
                    panEnd.restart()
                    grid.state.panUpdate(event.pixelDelta.x, event.pixelDelta.y)
                } else {
                    grid.state.scrollSignal(-event.angleDelta.x / 6, -event.angleDelta.y / 6)
                }
            }
        }
        Timer {
            id: panEnd
            interval: 180
            onTriggered: grid.state.panEnd()
        }
    }
}
