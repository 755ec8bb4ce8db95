import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The category statistics ("/stats/category"): the total, trend, donut (wide
// windows) and ranking of one period's categories, for expense or income,
// with a multi-filter and optional outlier smoothing of the trend.
FocusScope {
    id: page
    objectName: "category-stats-page"
    property var route
    readonly property bool isModal: !!route && route.centeredModal
    readonly property bool wide: Adaptive.isExpandedWorkspace

    CategoryStatsNotifier { id: statsVm } // qmllint disable property

    // Custom ranges and old offsets do not survive reopening the screen.
    Component.onCompleted: Qt.callLater(() => statsVm.resetOnOpen()) // qmllint disable type

    Rectangle { anchors.fill: parent; color: Theme.surface }

    function openDrilldown(categoryId) {
        if (page.route && page.route.openedAsDialog === true)
            Router.openDialog("/stats/category/" + categoryId)
        else
            Router.push("/stats/category/" + categoryId)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ZorvelAppBar {
            Layout.fillWidth: true
            title: "分类统计"
            isModal: page.isModal
            showBack: !page.isModal && Router.canPop()
            onBackRequested: Router.pop()
            onCloseRequested: page.route.maybeClose()
            actions: [
                ZorvelIconButton {
                    objectName: "category-stats-iqr-toggle"
                    iconName: statsVm.smoothing ? "show_chart" : "show_chart_outlined"
                    iconColor: statsVm.smoothing ? Theme.primary : Theme.onSurfaceVariant
                    highlighted: statsVm.smoothing
                    tip: statsVm.smoothing ? "关闭异常峰值平滑" : "开启异常峰值平滑 (Tukey IQR)"
                    onClicked: statsVm.toggleSmoothing()
                },
                ZorvelIconButton {
                    objectName: "category-stats-filter-button"
                    iconName: "tune_rounded"
                    tip: "多维筛选"
                    onClicked: filterSheet.show()
                }
            ]
        }

        // Wide: switch and period bar on one row, then the two panes.
        RowLayout {
            visible: page.wide
            Layout.fillWidth: true
            Layout.maximumWidth: 1440
            Layout.alignment: Qt.AlignHCenter
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 8
            spacing: 12
            Loader {
                active: page.wide
                Layout.preferredWidth: 210
                sourceComponent: dimensionSwitch
            }
            Loader {
                active: page.wide
                Layout.fillWidth: true
                sourceComponent: periodBar
            }
        }

        Loader {
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: page.wide ? wideBody : narrowBody
        }
    }

    Component {
        id: dimensionSwitch
        ZorvelSegmentedButton {
            objectName: "stat-dimension-switch"
            keyPrefix: "stat-dimension-"
            segments: [{ value: "expense", label: "支出", icon: "arrow_upward_rounded" },
                       { value: "income", label: "收入", icon: "arrow_downward_rounded" }]
            value: statsVm.dimension === StatDimensions.income ? "income" : "expense" // qmllint disable unqualified
            onActivated: (v) => statsVm.dimension = (v === "income" ? StatDimensions.income : StatDimensions.expense)
        }
    }

    Component {
        id: periodBar
        StatsPeriodBar { vm: statsVm; wide: page.wide; pickers: periodPickers } // qmllint disable unqualified
    }

    Component {
        id: summaryCard
        StatsSummaryCard { vm: statsVm } // qmllint disable unqualified
    }

    Component {
        id: trendCard
        StatsTrendCard {
            visible: statsVm.hasResult // qmllint disable unqualified
            buckets: statsVm.trend // qmllint disable unqualified
            smoothing: statsVm.smoothing // qmllint disable unqualified
            expense: statsVm.dimension !== StatDimensions.income // qmllint disable unqualified
        }
    }

    Component {
        id: rankingsCard
        StatsRankingsCard { vm: statsVm; onOpenCategory: (id) => page.openDrilldown(id) } // qmllint disable unqualified
    }

    Component {
        id: narrowBody
        Flickable {
            id: flick
            objectName: "category-stats-list"
            clip: true
            contentHeight: narrowColumn.implicitHeight + 32
            ScrollBar.vertical: ScrollBar {}
            ColumnLayout {
                id: narrowColumn
                width: Math.min(flick.width - 32, Adaptive.isDesktop ? 760 : 100000)
                x: (flick.width - width) / 2
                y: 8
                spacing: 12
                Loader { Layout.fillWidth: true; sourceComponent: dimensionSwitch } // qmllint disable unqualified
                Loader { Layout.fillWidth: true; sourceComponent: periodBar } // qmllint disable unqualified
                Loader { Layout.fillWidth: true; sourceComponent: summaryCard } // qmllint disable unqualified
                Loader { Layout.fillWidth: true; sourceComponent: trendCard; visible: statsVm.hasResult } // qmllint disable unqualified
                Loader { Layout.fillWidth: true; sourceComponent: rankingsCard } // qmllint disable unqualified
            }
        }
    }

    Component {
        id: wideBody
        Item {
            RowLayout {
                objectName: "category-stats-desktop-split"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width - 32, 1440)
                height: parent.height
                spacing: 0
                Flickable {
                    id: left
                    objectName: "category-stats-left-pane"
                    Layout.fillHeight: true
                    Layout.preferredWidth: 46
                    Layout.fillWidth: true
                    clip: true
                    contentHeight: leftColumn.implicitHeight + 24
                    ScrollBar.vertical: ScrollBar {}
                    ColumnLayout {
                        id: leftColumn
                        width: left.width - 16
                        spacing: 12
                        Loader { Layout.fillWidth: true; sourceComponent: summaryCard } // qmllint disable unqualified
                        StatsDonutCard {
                            objectName: "category-stats-donut-card"
                            Layout.fillWidth: true
                            visible: statsVm.hasResult // qmllint disable unqualified
                            vm: statsVm // qmllint disable unqualified
                        }
                        Loader { Layout.fillWidth: true; sourceComponent: trendCard; visible: statsVm.hasResult } // qmllint disable unqualified
                    }
                }
                Rectangle { Layout.fillHeight: true; Layout.preferredWidth: 1; color: Theme.outlineVariant }
                Flickable {
                    id: right
                    objectName: "category-stats-right-pane"
                    Layout.fillHeight: true
                    Layout.preferredWidth: 54
                    Layout.fillWidth: true
                    clip: true
                    contentHeight: rightColumn.implicitHeight + 24
                    ScrollBar.vertical: ScrollBar {}
                    ColumnLayout {
                        id: rightColumn
                        x: 16
                        width: right.width - 16
                        Loader { Layout.fillWidth: true; sourceComponent: rankingsCard } // qmllint disable unqualified
                    }
                }
            }
        }
    }

    // The filter sheet and the period pickers, loaded at their first use.
    Loader {
        id: filterSheet
        active: false
        source: "CategoryStatsFilterSheet.qml"
        function show() {
            active = true
            item.vm = statsVm
            item.open()
        }
    }
    StatsPeriodPickers { id: periodPickers; vm: statsVm }
}
