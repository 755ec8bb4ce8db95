import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The "统计" tab ("/stats"): one billing month or year of the current book
// as a column of cards (a two-column workspace on expanded windows), and the
// way into every detailed statistics screen, each opened after the hub's
// period and dimension were copied into its holders.
FocusScope {
    id: page
    objectName: "stats-hub-page"
    property var route
    readonly property bool expanded: Adaptive.isExpandedWorkspace

    StatsHubNotifier { id: hubVm } // qmllint disable property

    Rectangle { anchors.fill: parent; color: Theme.surface }

    function openCategoryStats() { hubVm.syncCategoryStatsState(); Router.push("/stats/category") }
    function openDrilldown(id) { hubVm.syncCategoryStatsState(); Router.push("/stats/category/" + id) }
    function openTagRankings() { hubVm.syncTagStatsState(); Router.push("/stats/tags") }
    function openTag(tagId) { hubVm.syncTagStatsState(); Router.push("/stats/tag/" + tagId) }
    function openAnnual() { Router.push("/stats/annual?year=" + hubVm.year) }
    function pickPeriod() {
        const current = hubVm.currentPeriod()
        if (hubVm.granularity === StatRangeKinds.year) {
            yearLoader.active = true
            yearLoader.item.choose(hubVm.year, current.billingYear)
        } else {
            monthLoader.active = true
            monthLoader.item.choose(hubVm.month, hubVm.year, current.month, current.year)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The app bar: the workspace form with its stepper, else the book
        // title and the period button.
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 56
            color: Theme.surface
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 8
                spacing: 8
                Label {
                    visible: page.expanded
                    text: "统计总览"
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                    color: Theme.onSurface
                }
                Rectangle {
                    visible: page.expanded
                    radius: 18
                    color: Theme.cardColor
                    implicitHeight: 36
                    implicitWidth: stepper.implicitWidth + 8
                    RowLayout {
                        id: stepper
                        anchors.centerIn: parent
                        spacing: 2
                        ZorvelIconButton {
                            objectName: "stats-period-prev"
                            iconName: "chevron_left_rounded"
                            tip: "上一期"
                            onClicked: hubVm.previousPeriod()
                        }
                        AbstractButton {
                            objectName: "stats-period-picker-trigger"
                            implicitWidth: Math.max(92, periodText.implicitWidth + 12)
                            implicitHeight: 32
                            hoverEnabled: true
                            onClicked: page.pickPeriod()
                            background: Rectangle { radius: 8; color: Theme.onSurface; opacity: parent.hovered ? 0.06 : 0 } // qmllint disable type
                            contentItem: Label { // qmllint disable deferred-property-id
                                id: periodText
                                objectName: "stats-period-label"
                                textFormat: Text.PlainText
                                text: hubVm.periodLabel
                                font.weight: Font.DemiBold
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                color: Theme.onSurface
                            }
                        }
                        ZorvelIconButton {
                            objectName: "stats-period-next"
                            iconName: "chevron_right_rounded"
                            tip: "下一期"
                            onClicked: hubVm.nextPeriod()
                        }
                        ZorvelPeriodResetPill {
                            objectName: "stats-period-reset"
                            visible: hubVm.offset !== 0
                            compact: true
                            label: hubVm.granularity === StatRangeKinds.year ? "回今年" : "回本月"
                            onClicked: hubVm.resetPeriod()
                        }
                    }
                }
                AbstractButton {
                    objectName: "stats-book-switcher"
                    visible: !page.expanded
                    onClicked: bookSwitcher.open()
                    Layout.maximumWidth: Math.max(80, page.width - 280)
                    implicitHeight: 40
                    implicitWidth: bookText.implicitWidth + 8
                    background: Item {}
                    contentItem: Label { // qmllint disable deferred-property-id
                        id: bookText
                        textFormat: Text.PlainText
                        text: hubVm.bookTitle
                        font.pixelSize: 19
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                        verticalAlignment: Text.AlignVCenter
                        color: Theme.onSurface
                    }
                }
                ZorvelTopBarPeriodButton {
                    visible: !page.expanded
                    objectName: !page.expanded ? "stats-period-picker-trigger" : ""
                    labelObjectName: !page.expanded ? "stats-period-label" : ""
                    Layout.maximumWidth: 148
                    label: hubVm.periodLabel
                    emphasized: hubVm.offset !== 0
                    onClicked: page.pickPeriod()
                }
                Item { Layout.fillWidth: true }
                ZorvelIconButton {
                    objectName: "stats-annual-action"
                    iconName: "bar_chart_rounded"
                    tip: "年度统计"
                    onClicked: page.openAnnual()
                }
                ZorvelIconButton {
                    objectName: "stats-trend-action"
                    iconName: "show_chart"
                    tip: "资产趋势"
                    onClicked: Router.push("/stats/trend")
                }
            }
        }

        Flickable {
            id: flick
            objectName: "stats-hub-list"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentHeight: body.implicitHeight + 32
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: body
                objectName: page.expanded ? "stats-desktop-grid" : ""
                width: Math.min(flick.width - 32, page.expanded ? 1360 : (Adaptive.useSideNavigation ? 760 : 100000))
                x: (flick.width - width) / 2
                y: 8
                spacing: 12

                StatsHubControlBar { Layout.fillWidth: true; vm: hubVm }
                StatsHubOverviewCard { Layout.fillWidth: true; vm: hubVm }

                GridLayout {
                    Layout.fillWidth: true
                    columns: page.expanded ? 2 : 1
                    columnSpacing: 12
                    rowSpacing: 12
                    StatsHubCategoryCard {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.alignment: Qt.AlignTop
                        vm: hubVm
                        onOpenFullAnalysis: page.openCategoryStats()
                        onOpenDrilldown: (id) => page.openDrilldown(id)
                    }
                    StatsHubTopBillsCard {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.alignment: Qt.AlignTop
                        vm: hubVm
                        onOpenRecord: (id) => Router.push("/record/" + id)
                    }
                    StatsHubMonthlyCard {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.alignment: Qt.AlignTop
                        vm: hubVm
                        onOpenAnnualReport: page.openAnnual()
                    }
                    StatsHubRankingCards {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.alignment: Qt.AlignTop
                        vm: hubVm
                        onOpenTagRankings: page.openTagRankings()
                        onOpenTag: (id) => page.openTag(id)
                        onOpenAccount: (id) => Router.push("/assets/" + id)
                    }
                }
                Loader { Layout.fillWidth: true; source: ShellSlots.url("asset-trend-card") }
            }
        }
    }

    Loader {
        id: yearLoader
        active: false
        sourceComponent: Component { ZorvelYearPicker {} }
        Connections {
            target: yearLoader.item
            function onPicked(year) { hubVm.pickYear(year) }
        }
    }
    Loader {
        id: monthLoader
        active: false
        sourceComponent: Component { ZorvelYearMonthPicker {} }
        Connections {
            target: monthLoader.item
            function onPicked(month, year) { hubVm.pickMonth(year, month) }
        }
    }

    Loader {
        id: bookSwitcher
        source: ShellSlots.url("book-switcher")
        onLoaded: {
            item.route = Qt.binding(() => page.route) // qmllint disable type
            item.mobileManageLabel = "管理账本…" // qmllint disable type
        }
        function open() { item.open() } // qmllint disable type
    }
}
