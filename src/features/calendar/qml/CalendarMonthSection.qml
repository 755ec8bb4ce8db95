pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The calendar's month section: the month switcher, the month's totals, the
// weekday header and the pager of month grids. Wheel and trackpad scrolls
// over the pager page by month, one per 320 ms.
ColumnLayout {
    id: root
    required property CalendarNotifier vm
    property bool desktopPane: false
    signal pickerRequested()
    spacing: 10

    readonly property real windowHeight: root.Window.window ? root.Window.window.height : 800
    readonly property int shownRows: root.vm.rowsOfOffset(root.vm.monthOffset)
    readonly property real cellHeight: root.vm.cellHeight(root.desktopPane, Adaptive.isDesktop || Adaptive.isTablet,
                                                          root.windowHeight, root.shownRows)

    RowLayout {
        Layout.fillWidth: true
        ZorvelIconButton {
            objectName: "calendar-prev-month"
            iconName: "chevron_left_rounded"
            tip: "上个月"
            onClicked: root.vm.previousMonth()
        }
        Item { Layout.fillWidth: true }
        ZorvelTextButton {
            objectName: "calendar-period-picker-trigger"
            text: root.vm.header.title
            textColor: Theme.onSurface
            font.pixelSize: 17
            font.weight: Font.DemiBold
            onClicked: root.pickerRequested()
        }
        Item { Layout.fillWidth: true }
        ZorvelIconButton {
            objectName: "calendar-next-month"
            iconName: "chevron_right_rounded"
            tip: "下个月"
            onClicked: root.vm.nextMonth()
        }
    }

    Rectangle {
        objectName: "calendar-month-summary"
        Layout.fillWidth: true
        implicitHeight: 64
        radius: 12
        color: Theme.nestedSurfaceColor
        RowLayout {
            anchors.fill: parent
            anchors.margins: 10
            Repeater {
                model: [
                    { label: "结余", figure: "balance", tone: 0, key: "calendar-month-balance" },
                    { label: "支出", figure: "expense", tone: 1, key: "calendar-month-expense" },
                    { label: "收入", figure: "income", tone: 2, key: "calendar-month-income" }
                ]
                ColumnLayout {
                    id: column
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    spacing: 2
                    Label {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        textFormat: Text.PlainText
                        text: column.modelData.label
                        color: Theme.onSurfaceVariant
                        font.pixelSize: 12
                    }
                    Label {
                        objectName: column.modelData.key
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        textFormat: Text.PlainText
                        text: root.vm.header[column.modelData.figure] // qmllint disable type
                        color: column.modelData.tone === 1 ? (Theme.dark ? "#EF9A9A" : "#C62828")
                             : column.modelData.tone === 2 ? (Theme.dark ? "#81C784" : "#2E7D32") : Theme.onSurface
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 10
                    }
                }
            }
        }
    }

    Row {
        Layout.fillWidth: true
        Repeater {
            model: ["一", "二", "三", "四", "五", "六", "日"]
            Label {
                required property string modelData
                required property int index
                width: root.width / 7
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
                text: modelData
                font.pixelSize: 12
                color: index >= 5 ? "#EF6C00" : Theme.onSurfaceVariant
            }
        }
    }

    // One month per page, page = offset + 12000. The view makes only the
    // pages in sight: none before it has a width (zero-wide pages would all
    // be made at once) and none cached beside them. It reports a page only
    // when the user's drag or flick settles there; the view model moves it
    // otherwise (jumpToPage), and a new view starts at the shown month.
    ListView {
        id: pager
        objectName: "calendar-month-pageview"
        Layout.fillWidth: true
        Layout.preferredHeight: root.shownRows * root.cellHeight
        Behavior on Layout.preferredHeight {
            NumberAnimation { duration: 200 * Motion.factor; easing.type: Easing.OutCubic }
        }
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        preferredHighlightBegin: 0
        preferredHighlightEnd: width
        highlightMoveDuration: 0
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        model: width > 0 ? 24001 : 0
        cacheBuffer: 0

        function showPage(p) {
            if (count === 0)
                return
            currentIndex = p
            positionViewAtIndex(p, ListView.Beginning)
        }
        onCountChanged: showPage(root.vm.currentPage)
        onWidthChanged: if (count > 0) showPage(root.vm.currentPage)
        onMovementEnded: if (currentIndex >= 0) root.vm.pageChanged(currentIndex)

        Connections {
            target: root.vm // qmllint disable type
            function onJumpToPage(p) { pager.showPage(p) }
        }

        delegate: CalendarMonthGrid {
            required property int index
            width: pager.width
            height: pager.height
            offset: index - 12000
            current: index === root.vm.currentPage
            selectedDay: root.vm.selectedDay
            rowHeight: root.cellHeight
            onDayTapped: day => root.vm.selectDay(day)
        }

        // A mouse wheel pages by its delta; a trackpad's phased scroll pages
        // by the gesture's total pan. Vertical scrolls pass to the page.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.NoButton
            onWheel: wheel => {
                const d = wheel.pixelDelta.x !== 0 || wheel.pixelDelta.y !== 0 ? wheel.pixelDelta : wheel.angleDelta
                const moved = wheel.phase !== Qt.NoScrollPhase
                    ? root.vm.trackpadScroll(wheel.phase, wheel.pixelDelta, wheel.inverted)
                    : root.vm.wheel(wheel.pixelDelta, wheel.angleDelta)
                wheel.accepted = moved || Math.abs(d.x) > Math.abs(d.y)
            }
        }
    }

    Item { Layout.preferredHeight: 4 }
}
