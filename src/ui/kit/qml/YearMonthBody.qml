import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// Content of the year-month picker: year header with chevrons and the
// reset pill, then the month grid or the year grid (2000–2100).
FocusScope {
    id: body
    property var host
    property int initialYear
    property int initialMonth
    property int currentYear
    property int currentMonth
    property int browsingYear: initialYear
    property bool yearGrid: false
    readonly property bool currentInRange: currentYear >= 2000 && currentYear <= 2100
    readonly property bool resetShown: currentInRange && !(browsingYear === initialYear
        && initialYear === currentYear && initialMonth === currentMonth)
    implicitHeight: 20 + headerRow.height + 12 + (yearGrid ? 236 : monthGrid.implicitHeight) + 20

    RowLayout {
        id: headerRow
        x: 20
        y: 20
        width: body.width - 40
        height: 36
        spacing: 4
        ZorvelIconButton {
            objectName: "ym-picker-prev-year"
            iconName: "chevron_left"
            size: 36
            tip: "上一年"
            iconColor: Theme.onSurface
            enabled: body.browsingYear > 2000
            onClicked: body.browsingYear -= 1
        }
        AbstractButton {
            objectName: "ym-picker-toggle-year-grid"
            Layout.fillWidth: true
            implicitHeight: 36
            hoverEnabled: true
            background: Rectangle {
                radius: 10
                color: parent.hovered ? Theme.alpha(Theme.onSurface, 0.06) : "transparent" // qmllint disable type
            }
            contentItem: Label {
                textFormat: Text.PlainText
                text: body.browsingYear + "年"
                font.pixelSize: 17
                font.weight: Font.Bold
                color: Theme.onSurface
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            onClicked: {
                body.yearGrid = !body.yearGrid
                if (body.yearGrid)
                    yearFlick.contentY = Kit.yearGridScrollOffset(body.browsingYear)
            }
        }
        ZorvelIconButton {
            objectName: "ym-picker-next-year"
            iconName: "chevron_right"
            size: 36
            tip: "下一年"
            iconColor: Theme.onSurface
            enabled: body.browsingYear < 2100
            onClicked: body.browsingYear += 1
        }
        Item {
            objectName: "picker-reset-current-btn"
            visible: body.resetShown
            implicitWidth: resetPill.implicitWidth
            implicitHeight: resetPill.implicitHeight
            ZorvelPeriodResetPill {
                id: resetPill
                objectName: "ym-picker-jump-current"
                label: "回到本月"
                compact: true
                onClicked: body.host.close({ month: body.currentMonth, year: body.currentYear })
            }
        }
    }
    Grid {
        id: monthGrid
        visible: !body.yearGrid
        x: 20
        y: headerRow.y + headerRow.height + 12
        width: body.width - 40
        columns: 3
        rowSpacing: 8
        columnSpacing: 8
        Repeater {
            model: 12
            PickerGridTile {
                required property int index
                readonly property int month: index + 1
                objectName: "ym-picker-month-" + month
                width: (monthGrid.width - 16) / 3 // qmllint disable unqualified
                label: month + "月"
                selected: body.browsingYear === body.initialYear && month === body.initialMonth // qmllint disable unqualified
                current: body.browsingYear === body.currentYear && month === body.currentMonth // qmllint disable unqualified
                onClicked: body.host.close({ month: month, year: body.browsingYear }) // qmllint disable unqualified
            }
        }
    }
    Flickable {
        id: yearFlick
        objectName: "ym-picker-year-grid"
        visible: body.yearGrid
        x: 20
        y: headerRow.y + headerRow.height + 12
        width: body.width - 40
        height: 236
        clip: true
        contentHeight: yearGridItems.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        Grid {
            id: yearGridItems
            width: yearFlick.width
            columns: 3
            rowSpacing: 8
            columnSpacing: 8
            Repeater {
                model: 101
                PickerGridTile {
                    required property int index
                    readonly property int year: 2000 + index
                    objectName: "ym-picker-year-" + year
                    width: (yearGridItems.width - 16) / 3 // qmllint disable unqualified
                    label: year + "年"
                    selected: year === body.browsingYear // qmllint disable unqualified
                    current: year === body.currentYear // qmllint disable unqualified
                    onClicked: {
                        body.browsingYear = year // qmllint disable unqualified
                        body.yearGrid = false
                    }
                }
            }
        }
    }
}
