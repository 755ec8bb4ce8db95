import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The asset trend ("/stats/trend", "/stats/trend?assetId="): year chips, the
// perspective or currency switch, the distribution, the month-end chart
// and the monthly flows of the chosen account scope. Wide windows split the
// cards into two panes; narrow ones stack them in one column.
FocusScope {
    id: page
    objectName: "asset-trend-page"
    property var route
    readonly property bool wide: Adaptive.isExpandedWorkspace
    readonly property color inflowColor: Theme.dark ? "#81C784" : "#388E3C"
    readonly property color outflowColor: Theme.dark ? "#E57373" : "#D32F2F"

    AssetTrendNotifier { // qmllint disable property
        id: vm
        assetId: page.route && page.route.args ? page.route.args.assetId : undefined
    }

    // The opened scope is written into the app-wide state once the first
    // frame is on screen.
    property bool opened: false
    function markOpened() {
        if (opened)
            return
        opened = true
        vm.firstFrameDrawn()
    }
    Connections {
        target: page.Window.window
        enabled: !page.opened
        function onFrameSwapped() { page.markOpened() }
    }
    Timer { interval: 120; running: !page.opened; onTriggered: page.markOpened() }

    Keys.onEscapePressed: (event) => {
        event.accepted = !!(page.route && page.route.modal) && Router.popKey(page.route.routeKey)
    }

    Rectangle { anchors.fill: parent; color: Theme.surface }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        TrendPageBar {
            route: page.route
            title: vm.title
            ZorvelIconButton {
                objectName: "trend-filter-button"
                iconName: "tune_rounded"
                tip: "筛选账户范围"
                onClicked: picker.open({})
            }
        }

        ZorvelErrorView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: vm.errorMessage !== ""
            error: vm.errorMessage
        }

        // Narrow: one scrolling column. The header holds the year chips,
        // the switch and the distribution card's top; the rows are the
        // legend, one row with the distribution's bottom, the chart card and
        // the flow card's top, then the monthly flows. Only the rows on
        // screen are built, and the rows are updated in place, so a write
        // keeps the scroll position.
        ListView {
            id: narrowScroll
            objectName: "asset-trend-column"
            readonly property real columnWidth: Math.min(width - 24, Adaptive.isDesktop ? 760 : 100000)
            readonly property bool showDistribution: !page.wide && !vm.singleAccount
            visible: !page.wide && vm.errorMessage === ""
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            model: page.wide ? null : vm.columnRows // qmllint disable type
            header: Item {
                width: narrowScroll.width // qmllint disable unqualified
                implicitHeight: narrowHead.implicitHeight + (narrowScroll.showDistribution ? 0 : 12) // qmllint disable unqualified
                ColumnLayout {
                    id: narrowHead
                    width: narrowScroll.columnWidth // qmllint disable unqualified
                    x: (narrowScroll.width - width) / 2 // qmllint disable unqualified
                    spacing: 12
                    Loader { Layout.fillWidth: true; active: !page.wide; sourceComponent: yearChips } // qmllint disable unqualified
                    Loader { Layout.fillWidth: true; active: !page.wide; sourceComponent: modeSwitch; visible: !!item && item.shown } // qmllint disable type unqualified
                    Loader {
                        Layout.fillWidth: true
                        active: narrowScroll.showDistribution // qmllint disable unqualified
                        visible: active
                        sourceComponent: distributionTop // qmllint disable unqualified
                    }
                }
            }
            delegate: Item {
                id: columnRow
                required property string kind
                required property var row
                required property int rowIndex
                width: narrowScroll.columnWidth // qmllint disable unqualified
                x: (narrowScroll.width - width) / 2 // qmllint disable unqualified
                height: rowLoader.height
                Loader {
                    id: rowLoader
                    width: parent.width
                    sourceComponent: columnRow.kind === "legend" ? narrowLegendRow
                                     : columnRow.kind === "flow" ? narrowFlowRow : narrowCards
                }
                Component {
                    id: narrowLegendRow
                    LegendRow { row: columnRow.row; rowIndex: columnRow.rowIndex } // qmllint disable unqualified
                }
                Component {
                    id: narrowFlowRow
                    FlowCardRow { row: columnRow.row; rowIndex: columnRow.rowIndex } // qmllint disable unqualified
                }
                Component {
                    id: narrowCards
                    ColumnLayout {
                        spacing: 12
                        DistributionBottom { Layout.fillWidth: true; visible: narrowScroll.showDistribution } // qmllint disable unqualified
                        Loader { Layout.fillWidth: true; sourceComponent: chartCard } // qmllint disable unqualified
                        FlowCardTop { Layout.fillWidth: true; visible: vm.trendReady } // qmllint disable unqualified
                    }
                }
            }
            footer: FlowCardBottom {
                width: narrowScroll.columnWidth // qmllint disable unqualified
                x: (narrowScroll.width - width) / 2 // qmllint disable unqualified
                bottomGap: 24
            }
        }

        // Wide: a header line, then two panes.
        ColumnLayout {
            visible: page.wide && vm.errorMessage === ""
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.maximumWidth: 1440
            Layout.alignment: Qt.AlignHCenter
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            spacing: 12
            RowLayout {
                Layout.fillWidth: true
                spacing: 16
                Loader { Layout.fillWidth: true; active: page.wide; sourceComponent: yearChips }
                Loader {
                    active: page.wide
                    sourceComponent: modeSwitch
                    visible: !!item && item.shown // qmllint disable type
                    Layout.preferredWidth: vm.singleAccount ? Math.min(340, implicitWidth) : 280
                }
            }
            RowLayout {
                objectName: "asset-trend-desktop-split"
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 0
                // The distribution's legend rows are this list's delegates,
                // so only the rows on screen are built; the card's top is the
                // header, its bottom and the chart card the footer. Both
                // panes' rows are updated in place: a write keeps the place.
                ListView {
                    id: leftPane
                    objectName: "trend-legend-pane"
                    readonly property bool showDistribution: page.wide && !vm.singleAccount
                    readonly property real cardWidth: width - 16
                    Layout.fillHeight: true
                    Layout.preferredWidth: 48
                    Layout.fillWidth: true
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}
                    model: page.wide ? vm.legendRows : null // qmllint disable type
                    header: Loader {
                        width: leftPane.cardWidth // qmllint disable unqualified
                        active: leftPane.showDistribution // qmllint disable unqualified
                        sourceComponent: distributionTop // qmllint disable unqualified
                    }
                    delegate: LegendRow { width: leftPane.cardWidth } // qmllint disable unqualified
                    footer: ColumnLayout {
                        width: leftPane.cardWidth // qmllint disable unqualified
                        spacing: 12
                        DistributionBottom { Layout.fillWidth: true; visible: leftPane.showDistribution } // qmllint disable unqualified
                        Loader { Layout.fillWidth: true; active: page.wide; sourceComponent: chartCard } // qmllint disable unqualified
                        Item { Layout.preferredHeight: 4 }
                    }
                }
                Rectangle { Layout.fillHeight: true; Layout.preferredWidth: 1; color: Theme.outlineVariant }
                // The monthly flows, one row per delegate: only the rows on
                // screen are built.
                ListView {
                    id: rightPane
                    objectName: "trend-flow-pane"
                    Layout.fillHeight: true
                    Layout.preferredWidth: 52
                    Layout.fillWidth: true
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}
                    model: page.wide ? vm.flowRowsModel : null // qmllint disable type
                    header: Item {
                        width: rightPane.width // qmllint disable unqualified
                        implicitHeight: vm.trendReady ? rightTop.implicitHeight : 0 // qmllint disable unqualified
                        FlowCardTop {
                            id: rightTop
                            x: 16
                            width: rightPane.width - 16 // qmllint disable unqualified
                            visible: page.wide && vm.trendReady // qmllint disable unqualified
                        }
                    }
                    delegate: FlowCardRow {
                        x: 16
                        width: rightPane.width - 16 // qmllint disable unqualified
                    }
                    footer: FlowCardBottom {
                        x: 16
                        width: rightPane.width - 16 // qmllint disable unqualified
                        bottomGap: 16
                    }
                }
            }
        }
    }

    // ---- year chips --------------------------------------------------------------
    Component {
        id: yearChips
        Flickable {
            implicitHeight: 44
            contentWidth: chipRow.implicitWidth
            clip: true
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            Row {
                id: chipRow
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Repeater {
                    model: vm.yearChips // qmllint disable unqualified
                    ZorvelChip {
                        required property var modelData
                        objectName: modelData.key
                        text: modelData.label
                        checked: modelData.selected
                        onClicked: {
                            checked = Qt.binding(() => modelData.selected)
                            vm.chooseYear(modelData.year)
                        }
                    }
                }
            }
        }
    }

    // ---- perspective or currency switch -------------------------------------------------
    Component {
        id: modeSwitch
        Item {
            readonly property bool shown: !vm.singleAccount || vm.showCurrencySwitch // qmllint disable unqualified
            implicitHeight: shown ? Math.max(perspective.implicitHeight, currency.implicitHeight) : 0
            implicitWidth: vm.singleAccount ? currency.implicitWidth : perspective.implicitWidth // qmllint disable unqualified
            ZorvelSegmentedButton {
                id: perspective
                anchors.fill: parent
                visible: !vm.singleAccount // qmllint disable unqualified
                keyPrefix: "trend-perspective-"
                segments: [{ value: "netWorth", label: "净资产" }, { value: "totalAsset", label: "总资产" },
                           { value: "totalLiability", label: "总负债" }]
                value: ["netWorth", "totalAsset", "totalLiability"][vm.perspective] // qmllint disable unqualified
                onActivated: (v) => vm.choosePerspective(["netWorth", "totalAsset", "totalLiability"].indexOf(v))
            }
            ZorvelSegmentedButton {
                id: currency
                objectName: "trend-currency-switch"
                anchors.fill: parent
                visible: vm.singleAccount && vm.showCurrencySwitch // qmllint disable unqualified
                keyPrefix: "trend-currency-"
                segments: [{ value: "base", label: "折算本币 (¥)" }, { value: "original", label: vm.originalCurrencyLabel }] // qmllint disable unqualified
                value: vm.useOriginalCurrency ? "original" : "base" // qmllint disable unqualified
                onActivated: (v) => vm.chooseOriginalCurrency(v === "original")
            }
        }
    }

    // ---- distribution ----------------------------------------------------------------
    // The distribution card in three parts, like the flow card: the top
    // (title, donut, empty or masked text), one part per legend row and the
    // bottom, so that the legend rows can be list delegates in both layouts.
    Component {
        id: distributionTop
        Item {
            objectName: "trend-card-distribution"
            implicitHeight: topColumn.implicitHeight + 16
            Rectangle { anchors.fill: parent; radius: 16; color: Theme.tonalCardColor }
            Rectangle {
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                height: 16
                color: Theme.tonalCardColor
            }
            ColumnLayout {
                id: topColumn
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 12
                RowLayout {
                    Layout.fillWidth: true
                    Label { text: "资产状况"; font.pixelSize: 16; font.weight: Font.DemiBold; color: Theme.onSurface; Layout.fillWidth: true }
                    ZorvelSegmentedButton {
                        keyPrefix: "trend-distribution-"
                        segments: [{ value: "assets", label: "资产" }, { value: "liabilities", label: "负债" }]
                        value: vm.showLiabilities ? "liabilities" : "assets" // qmllint disable unqualified
                        onActivated: (v) => vm.showLiabilities = v === "liabilities"
                    }
                }
                ZorvelLoading { visible: !vm.distributionReady; Layout.fillWidth: true; Layout.preferredHeight: 180 } // qmllint disable unqualified
                TrendDonutChart {
                    objectName: "trend-donut"
                    visible: vm.distributionReady // qmllint disable unqualified
                    Layout.preferredWidth: 180
                    Layout.preferredHeight: 180
                    Layout.alignment: Qt.AlignHCenter
                    shares: vm.donutShares // qmllint disable unqualified
                    centerLabel: vm.donutLabel // qmllint disable unqualified
                    amountText: vm.donutAmount // qmllint disable unqualified
                    textColor: Theme.onSurface
                    trackColor: Theme.surfaceContainerHighest
                }
                Label {
                    objectName: "trend-distribution-masked"
                    visible: vm.distributionReady && vm.distributionMasked // qmllint disable unqualified
                    Layout.alignment: Qt.AlignHCenter
                    text: "金额已隐藏"
                    color: Theme.onSurfaceVariant
                }
                Label {
                    objectName: "trend-distribution-empty"
                    visible: vm.distributionReady && !vm.distributionMasked && vm.legend.length === 0 // qmllint disable unqualified
                    Layout.alignment: Qt.AlignHCenter
                    textFormat: Text.PlainText
                    text: vm.distributionEmptyText // qmllint disable unqualified
                    color: Theme.onSurfaceVariant
                }
            }
        }
    }

    component LegendRow: Rectangle {
        id: legendRow
        required property var row
        required property int rowIndex
        objectName: "trend-legend-" + rowIndex
        color: Theme.tonalCardColor
        implicitHeight: legendLine.implicitHeight + 12
        RowLayout {
            id: legendLine
            x: 16
            y: 12
            width: legendRow.width - 32
            spacing: 8
            Rectangle { width: 12; height: 12; radius: 6; color: legendRow.row.color }
            Label { text: legendRow.row.name; elide: Text.ElideRight; Layout.fillWidth: true; color: Theme.onSurface; textFormat: Text.PlainText }
            Label { text: legendRow.row.shareText; color: Theme.onSurfaceVariant; textFormat: Text.PlainText }
            Label {
                textFormat: Text.PlainText
                text: legendRow.row.amountText
                font.weight: Font.Bold
                color: Theme.onSurface
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 9
                horizontalAlignment: Text.AlignRight
                Layout.preferredWidth: Math.min(128, implicitWidth)
                Layout.maximumWidth: 128
            }
        }
    }

    // The card's rounded bottom below the last legend row.
    component DistributionBottom: Item {
        implicitHeight: 16
        Rectangle { width: parent.width; height: 16; radius: 16; color: Theme.tonalCardColor }
        Rectangle { width: parent.width; height: 8; color: Theme.tonalCardColor }
    }

    // ---- chart -------------------------------------------------------------------------
    Component {
        id: chartCard
        TrendCard {
            objectName: "trend-card-chart"
            RowLayout {
                Layout.fillWidth: true
                Label { text: vm.chartTitle; font.pixelSize: 16; font.weight: Font.DemiBold; color: Theme.onSurface; Layout.fillWidth: true; textFormat: Text.PlainText } // qmllint disable unqualified
                Label {
                    objectName: "trend-selected-key"
                    visible: text !== ""
                    textFormat: Text.PlainText
                    text: vm.selectedKey // qmllint disable unqualified
                    color: Theme.primary
                    font.weight: Font.Bold
                }
            }
            ZorvelLoading { visible: !vm.trendReady; Layout.fillWidth: true; Layout.preferredHeight: 220 } // qmllint disable unqualified
            TrendLineChart {
                id: chart
                objectName: "trend-line-chart"
                visible: vm.trendReady // qmllint disable unqualified
                Layout.fillWidth: true
                Layout.preferredHeight: 220
                points: vm.chartPoints // qmllint disable unqualified
                selectedIndex: vm.selectedIndex // qmllint disable unqualified
                masked: vm.chartMasked // qmllint disable unqualified
                lineColor: Theme.primary
                gridColor: Theme.outlineVariant
                labelColor: Theme.onSurfaceVariant
                dotColor: Theme.surface
                MouseArea {
                    anchors.fill: parent
                    hoverEnabled: Adaptive.isDesktop
                    preventStealing: true
                    onPressed: (mouse) => vm.touchChart(mouse.x, chart.width)
                    onPositionChanged: (mouse) => vm.touchChart(mouse.x, chart.width)
                    onExited: if (Adaptive.isDesktop) vm.clearSelection() // qmllint disable unqualified
                }
            }
            Label {
                objectName: "trend-chart-methodology-hint"
                text: "按已入账流水逆推期末余额，不含未入账分期"
                font.pixelSize: 12
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
    }

    // ---- monthly flows ---------------------------------------------------------------------
    // The flow card is drawn in three parts so that its rows can be list
    // delegates: the top (title, or the empty text), one part per row and
    // the bottom; together they look like one TrendCard.
    component FlowCardTop: Item {
        id: flowTop
        readonly property bool hasRows: vm.flowRowCount > 0 // qmllint disable unqualified
        objectName: "trend-card-flow"
        implicitHeight: topColumn.implicitHeight + 16 + (hasRows ? 0 : 16)
        Rectangle { anchors.fill: parent; radius: 16; color: Theme.tonalCardColor }
        Rectangle {
            visible: flowTop.hasRows
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 16
            color: Theme.tonalCardColor
        }
        ColumnLayout {
            id: topColumn
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 12
            Label { text: "资产流水"; font.pixelSize: 16; font.weight: Font.DemiBold; color: Theme.onSurface }
            Label {
                objectName: "trend-flow-empty"
                visible: !flowTop.hasRows
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 12
                Layout.bottomMargin: 12
                text: "暂无月度流水明细"
                color: Theme.onSurfaceVariant
            }
        }
    }

    component FlowCardRow: Rectangle {
        id: flowRow
        required property var row
        required property int rowIndex
        objectName: "trend-flow-row-" + rowIndex
        color: Theme.tonalCardColor
        implicitHeight: rowLine.implicitHeight + 12
        RowLayout {
            id: rowLine
            x: 16
            y: 12
            width: flowRow.width - 32
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Label { text: flowRow.row.key; font.weight: Font.Bold; color: Theme.onSurface; textFormat: Text.PlainText }
                    Label { visible: flowRow.row.carried; text: "(结转)"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    Label {
                        objectName: "trend-flow-inflow"
                        textFormat: Text.PlainText
                        text: flowRow.row.inflowText
                        font.pixelSize: 12
                        color: flowRow.row.masked ? Theme.onSurfaceVariant : page.inflowColor
                    }
                    Label {
                        textFormat: Text.PlainText
                        text: flowRow.row.outflowText
                        font.pixelSize: 12
                        color: flowRow.row.masked ? Theme.onSurfaceVariant : page.outflowColor
                    }
                }
            }
            Item { Layout.fillWidth: true }
            Label {
                objectName: "trend-flow-balance"
                textFormat: Text.PlainText
                text: flowRow.row.balanceText
                font.weight: Font.Bold
                color: Theme.onSurface
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 9
                horizontalAlignment: Text.AlignRight
                Layout.preferredWidth: Math.min(136, implicitWidth)
                Layout.maximumWidth: 136
            }
        }
    }

    // The card's rounded bottom below the last row, then `bottomGap` of space.
    component FlowCardBottom: Item {
        property real bottomGap: 0
        implicitHeight: visible ? 16 + bottomGap : 0
        visible: vm.trendReady && vm.flowRowCount > 0 // qmllint disable unqualified
        Rectangle { width: parent.width; height: 16; radius: 16; color: Theme.tonalCardColor }
        Rectangle { width: parent.width; height: 8; color: Theme.tonalCardColor }
    }

    // ---- scope picker ---------------------------------------------------------------------
    AdaptiveSheetOrDialog {
        id: picker
        maxDialogWidth: 460
        maxDialogHeight: 620
        content: AssetTrendScopePicker { trend: vm } // qmllint disable unqualified
    }
}
