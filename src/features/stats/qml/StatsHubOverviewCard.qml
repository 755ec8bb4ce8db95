import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The hub's first card: expense, income (each a tap that switches the
// dimension) and balance of the period; the dimension's strip (count,
// daily average, change) and its trend. The pointer picks a bucket; the
// series and the picked bucket are two painters, so a move repaints only
// the highlight, and only when the bucket changes.
Rectangle {
    id: card
    property var vm
    readonly property color incomeColor: Theme.dark ? "#4DB6AC" : "#00796B"
    readonly property color lineColor: vm.dimension === StatDimensions.income ? Theme.primary : Theme.error
    readonly property var buckets: vm.overview.buckets

    objectName: "stats-overview-trend-card"
    radius: 16
    color: Theme.tonalCardColor
    implicitHeight: column.implicitHeight + 32

    function pick(x) {
        const index = seriesPainter.bucketAt(x)
        if (index >= 0)
            card.vm.trendIndex = index
    }

    component Metric: AbstractButton {
        id: metric
        property string label
        property string value
        property color valueColor
        property bool emphasized: false
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        hoverEnabled: enabled
        implicitHeight: 52
        background: Rectangle { radius: 10; color: Theme.onSurface; opacity: metric.enabled && metric.hovered ? 0.05 : 0 }
        contentItem: ColumnLayout {
            spacing: 4
            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: metric.label
                font.pixelSize: 12
                font.weight: metric.emphasized ? Font.Bold : Font.Medium
                elide: Text.ElideRight
                color: Theme.onSurfaceVariant
            }
            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: metric.value
                font.pixelSize: 20
                font.weight: Font.Bold
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 11
                color: metric.valueColor
            }
        }
    }

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
        spacing: 10

        Item {
            visible: card.vm.summary.loading
            Layout.fillWidth: true
            implicitHeight: 52
            BusyIndicator { anchors.centerIn: parent; width: 24; height: 24; running: parent.visible }
        }
        Label {
            visible: card.vm.summary.error !== ""
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: card.vm.summary.error
            color: Theme.error
        }
        RowLayout {
            visible: !card.vm.summary.loading && card.vm.summary.error === ""
            Layout.fillWidth: true
            spacing: 4
            Metric {
                objectName: "stats-overview-tap-expense"
                label: "总支出"
                value: card.vm.summary.expenseText || ""
                valueColor: Theme.error
                emphasized: card.vm.dimension === StatDimensions.expense
                onClicked: card.vm.dimension = StatDimensions.expense
            }
            Metric {
                objectName: "stats-overview-tap-income"
                label: "总收入"
                value: card.vm.summary.incomeText || ""
                valueColor: card.incomeColor
                emphasized: card.vm.dimension === StatDimensions.income
                onClicked: card.vm.dimension = StatDimensions.income
            }
            Metric {
                objectName: "stats-overview-balance"
                enabled: false
                label: "结余"
                value: card.vm.summary.balanceText || ""
                valueColor: card.vm.summary.balanceNegative ? Theme.error : Theme.onSurface
            }
        }

        Item { visible: card.vm.overview.loading; Layout.fillWidth: true; implicitHeight: 164 }
        Label {
            visible: card.vm.overview.error !== ""
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: card.vm.overview.error
            color: Theme.error
        }
        Label {
            objectName: "stats-overview-metric-strip"
            visible: !card.vm.overview.loading && card.vm.overview.error === ""
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: card.vm.overview.strip || ""
            font.pixelSize: 12
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 9
            color: Theme.onSurfaceVariant
        }
        Item {
            id: chart
            objectName: "stats-overview-chart"
            visible: !card.vm.overview.loading && card.vm.overview.error === ""
            Layout.fillWidth: true
            Layout.topMargin: 2
            implicitHeight: 152
            HubTrendPainter {
                id: seriesPainter
                objectName: "stats-trend-series-painter"
                anchors.fill: parent
                series: true
                buckets: card.buckets
                lineColor: card.lineColor
                dividerColor: Theme.outlineVariant
                labelColor: Theme.onSurfaceVariant
                font: Theme.font
            }
            HubTrendPainter {
                objectName: "stats-trend-highlight-painter"
                anchors.fill: parent
                series: false
                buckets: card.buckets
                selectedIndex: card.vm.trendIndex
                lineColor: card.lineColor
                onSurfaceColor: Theme.onSurface // qmllint disable
                surfaceColor: Theme.surface
                font: Theme.font
            }
            MouseArea {
                objectName: "stats-trend-input"
                anchors.fill: parent
                hoverEnabled: Adaptive.isDesktop
                onPressed: (m) => card.pick(m.x)
                onPositionChanged: (m) => card.pick(m.x)
                onReleased: card.vm.trendIndex = -1
                onExited: if (Adaptive.isDesktop && card.vm.trendIndex >= 0) card.vm.trendIndex = -1
            }
        }
    }
}
