pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The annual report ("/stats/annual", "/stats/annual?year="), titled
// "年度统计": a year row with the picker and "回本年", a pill switching
// between the current book and every book, and two tabs kept in step with
// the swipe: the yearly bills and the review of the year.
FocusScope {
    id: page
    objectName: "annual-report-page"
    property var route
    property int tabIndex: 0
    readonly property bool wide: Adaptive.isExpandedWorkspace
    readonly property color incomeColor: Theme.dark ? "#81C784" : "#2E7D32"
    readonly property color expenseColor: Theme.dark ? "#E57373" : "#D32F2F"
    readonly property color tealColor: Theme.dark ? "#4DB6AC" : "#00897B"
    readonly property color amberColor: Theme.dark ? "#FFCA28" : "#FFA000"

    function toneColor(tone) {
        switch (tone) {
        case "income": return incomeColor
        case "expense": return expenseColor
        case "teal": return tealColor
        case "muted": return Theme.alpha(Theme.onSurface, 0.38)
        }
        return Theme.onSurface
    }
    function openRecord(recordId) { Router.push("/record/" + recordId) }
    function showTab(index) {
        if (index === tabIndex)
            return
        tabIndex = index
        pager.setCurrentIndex(index)
    }

    AnnualReportNotifier { // qmllint disable property
        id: vm
        routeYear: page.route && page.route.args ? page.route.args.year : undefined
    }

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
            title: "年度统计"
            ZorvelTopBarPill {
                objectName: "annual-report-book-filter-chip"
                label: vm.bookLabel
                highlighted: vm.allBooks
                onClicked: vm.toggleAllBooks()
            }
        }

        GridLayout {
            id: controls
            Layout.fillWidth: true
            Layout.maximumWidth: page.wide ? 1400 : (Adaptive.isDesktop ? 760 : 100000)
            Layout.alignment: Qt.AlignHCenter
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 8
            columns: page.wide ? 2 : 1
            columnSpacing: 16
            rowSpacing: 8

            RowLayout {
                Layout.fillWidth: true
                Layout.alignment: page.wide ? Qt.AlignLeft : Qt.AlignHCenter
                spacing: 6
                Item { Layout.fillWidth: !page.wide }
                ZorvelIconButton {
                    objectName: "annual-report-prev-year-button"
                    iconName: "chevron_left_rounded"
                    tip: "上一年"
                    enabled: vm.canGoBack
                    onClicked: vm.previousYear()
                }
                AbstractButton {
                    objectName: "annual-report-year-picker-trigger"
                    hoverEnabled: true
                    padding: 6
                    onClicked: yearPicker.choose(vm.year)
                    background: Rectangle {
                        radius: 10
                        color: parent.hovered ? Theme.alpha(Theme.onSurface, 0.06) : "transparent" // qmllint disable type
                    }
                    contentItem: Label {
                        objectName: "annual-report-year-label"
                        textFormat: Text.PlainText
                        text: vm.year + "年"
                        font.pixelSize: 22
                        font.weight: Font.Bold
                        color: Theme.onSurface
                    }
                }
                ZorvelPeriodResetPill {
                    objectName: "annual-report-year-reset"
                    visible: !vm.isCurrentYear
                    label: "回本年"
                    onClicked: vm.resetYear()
                }
                ZorvelIconButton {
                    objectName: "annual-report-next-year-button"
                    iconName: "chevron_right_rounded"
                    tip: "下一年"
                    enabled: vm.canGoForward
                    onClicked: vm.nextYear()
                }
                Item { Layout.fillWidth: true }
            }

            ZorvelSegmentedButton {
                objectName: "annual-report-segmented-tabs"
                keyPrefix: "annual-report-tab-"
                Layout.fillWidth: !page.wide
                Layout.preferredWidth: page.wide ? 280 : -1
                Layout.alignment: Qt.AlignRight
                segments: [{ value: 0, label: "年度账单", icon: "table_chart_rounded" },
                           { value: 1, label: "年度报告", icon: "auto_awesome_rounded" }]
                value: page.tabIndex
                onActivated: (v) => page.showTab(v)
            }
        }

        ZorvelSwipeView {
            id: pager
            objectName: "annual-report-tab-pageview"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            currentIndex: 0
            // The segmented control jumps without animation.
            Component.onCompleted: contentItem.highlightMoveDuration = 0
            onCurrentIndexChanged: if (currentIndex !== page.tabIndex) page.tabIndex = currentIndex

            Item {
                objectName: "annual-report-bill-view"
                ReportState { anchors.fill: parent }
                AnnualBillView {
                    anchors.fill: parent
                    visible: vm.hasReport && vm.errorMessage === ""
                    vm: vm
                    page: page
                }
            }
            Item {
                objectName: "annual-report-highlight-view"
                ReportState { anchors.fill: parent }
                AnnualReviewView {
                    anchors.fill: parent
                    visible: vm.hasReport && vm.errorMessage === ""
                    vm: vm
                    page: page
                }
            }
        }
    }

    ZorvelYearPicker {
        id: yearPicker
        onPicked: (year) => vm.chooseYear(year)
    }

    // Progress while the report (or the current book) loads, the shared
    // error view when it failed.
    component ReportState: Item {
        ZorvelLoading { anchors.fill: parent; visible: vm.loading }
        ZorvelErrorView {
            anchors.fill: parent
            visible: vm.errorMessage !== ""
            error: vm.errorMessage
        }
    }
}
