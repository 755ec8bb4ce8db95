import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// "收支趋势": the period's trend line; pressing, dragging or (desktop)
// hovering picks the nearest bucket and shows its label and amount; lifting
// the pointer or leaving the chart clears it. The series and the picked
// bucket are painted by two painters, so a move repaints only the latter.
Rectangle {
    id: card
    property var buckets: []
    property bool smoothing: false
    property bool expense: true
    property int selectedIndex: -1
    readonly property color lineColor: expense ? Theme.error : Theme.primary

    objectName: "category-stats-trend-card"
    radius: 16
    color: Theme.tonalCardColor
    implicitHeight: header.implicitHeight + 160 + 40

    // Picks the bucket under `x` of the chart (nothing on a chart too narrow).
    function pick(x) {
        const index = seriesPainter.bucketAt(x)
        if (index >= 0)
            card.selectedIndex = index
    }

    RowLayout {
        id: header
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
        Label {
            Layout.fillWidth: true
            text: "收支趋势"
            font.pixelSize: 15
            font.weight: Font.Bold
            elide: Text.ElideRight
            color: Theme.onSurface
        }
        Rectangle {
            objectName: "trend-smoothing-pill"
            visible: card.smoothing
            radius: 12
            color: Theme.primaryContainer
            implicitWidth: pillText.implicitWidth + 16
            implicitHeight: pillText.implicitHeight + 6
            Label {
                id: pillText
                anchors.centerIn: parent
                text: "IQR 平滑已开启"
                font.pixelSize: 11
                color: Theme.onPrimaryContainer
            }
        }
    }

    Item {
        id: chart
        objectName: "trend-chart"
        anchors { left: parent.left; right: parent.right; top: header.bottom; topMargin: 8; leftMargin: 4; rightMargin: 4 }
        height: 160

        TrendChartPainter {
            id: seriesPainter
            objectName: "trend-series-painter"
            anchors.fill: parent
            series: true
            buckets: card.buckets
            lineColor: card.lineColor
            dividerColor: Theme.outlineVariant
            dark: Theme.dark
            font: Theme.font
        }
        TrendChartPainter {
            objectName: "trend-highlight-painter"
            anchors.fill: parent
            series: false
            buckets: card.buckets
            selectedIndex: card.selectedIndex
            lineColor: card.lineColor
            onSurfaceColor: Theme.onSurface // qmllint disable
            surfaceColor: Theme.surface
            dark: Theme.dark
            font: Theme.font
        }
        MouseArea {
            objectName: "trend-chart-input"
            anchors.fill: parent
            hoverEnabled: Adaptive.isDesktop
            onPressed: (m) => card.pick(m.x)
            onPositionChanged: (m) => card.pick(m.x)
            onReleased: card.selectedIndex = -1
            onExited: if (Adaptive.isDesktop && card.selectedIndex >= 0) card.selectedIndex = -1
        }
    }
}
