import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// Content of the year picker: title, reset pill and the year grid.
FocusScope {
    id: body
    property var host
    property int initialYear
    property int currentYear
    readonly property bool resetShown: currentYear >= 2000 && currentYear <= 2100 && currentYear !== initialYear
    implicitHeight: 20 + 36 + 12 + 256 + 20

    RowLayout {
        id: headerRow
        x: 20
        y: 20
        width: body.width - 40
        height: 36
        Label {
            Layout.fillWidth: true
            text: "选择年份"
            font.pixelSize: 17
            font.weight: Font.Bold
            color: Theme.onSurface
        }
        Item {
            objectName: "picker-reset-current-btn"
            visible: body.resetShown
            implicitWidth: pill.implicitWidth
            implicitHeight: pill.implicitHeight
            ZorvelPeriodResetPill {
                id: pill
                objectName: "y-picker-jump-current"
                label: "回到今年"
                compact: true
                onClicked: body.host.close(body.currentYear)
            }
        }
    }
    Flickable {
        id: flick
        objectName: "y-picker-year-grid"
        x: 20
        y: headerRow.y + headerRow.height + 12
        width: body.width - 40
        height: 256
        clip: true
        contentHeight: yearItems.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        Component.onCompleted: contentY = Kit.yearGridScrollOffset(body.initialYear)
        Grid {
            id: yearItems
            width: flick.width
            columns: 3
            rowSpacing: 8
            columnSpacing: 8
            Repeater {
                model: 101
                PickerGridTile {
                    required property int index
                    readonly property int year: 2000 + index
                    objectName: "y-picker-year-" + year
                    width: (yearItems.width - 16) / 3 // qmllint disable unqualified
                    label: year + "年"
                    selected: year === body.initialYear // qmllint disable unqualified
                    current: year === body.currentYear // qmllint disable unqualified
                    onClicked: body.host.close(year) // qmllint disable unqualified
                }
            }
        }
    }
}
