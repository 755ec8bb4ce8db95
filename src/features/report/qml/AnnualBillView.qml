import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The "年度账单" tab: the year's totals and monthly averages, the
// twelve-month bar chart and the month table with its order switch. Wide
// windows put the table in a second pane.
Item {
    id: view
    property var vm
    property var page

    Flickable {
        id: single
        visible: !view.page.wide
        anchors.fill: parent
        contentHeight: singleColumn.implicitHeight + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        ColumnLayout {
            id: singleColumn
            width: Math.min(single.width - 24, Adaptive.isDesktop ? 760 : 100000)
            x: (single.width - width) / 2
            spacing: 12
            Loader { Layout.fillWidth: true; active: !view.page.wide; sourceComponent: summaryCard }
            Loader { Layout.fillWidth: true; active: !view.page.wide; sourceComponent: chartCard }
            Loader { Layout.fillWidth: true; active: !view.page.wide; sourceComponent: tableCard }
        }
    }

    RowLayout {
        objectName: "annual-bill-desktop-split"
        visible: view.page.wide
        anchors.fill: parent
        anchors.leftMargin: Math.max(16, (parent.width - 1400) / 2)
        anchors.rightMargin: Math.max(16, (parent.width - 1400) / 2)
        spacing: 0
        Flickable {
            id: leftPane
            Layout.fillHeight: true
            Layout.fillWidth: true
            Layout.preferredWidth: 46
            contentHeight: leftColumn.implicitHeight + 16
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ColumnLayout {
                id: leftColumn
                width: leftPane.width - 16
                spacing: 12
                Loader { Layout.fillWidth: true; active: view.page.wide; sourceComponent: summaryCard }
                Loader { Layout.fillWidth: true; active: view.page.wide; sourceComponent: chartCard }
            }
        }
        Rectangle { Layout.fillHeight: true; Layout.preferredWidth: 1; color: Theme.outlineVariant }
        Flickable {
            id: rightPane
            Layout.fillHeight: true
            Layout.fillWidth: true
            Layout.preferredWidth: 54
            contentHeight: rightColumn.implicitHeight + 16
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            ColumnLayout {
                id: rightColumn
                x: 16
                width: rightPane.width - 16
                Loader { Layout.fillWidth: true; active: view.page.wide; sourceComponent: tableCard }
            }
        }
    }

    component Figure: ColumnLayout {
        property string label
        property string amount
        property color tone: Theme.onSurface
        property bool large: false
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        spacing: 4
        Label { text: parent.label; font.pixelSize: 12; color: Theme.onSurfaceVariant; Layout.alignment: Qt.AlignHCenter; textFormat: Text.PlainText }
        Label {
            textFormat: Text.PlainText
            text: parent.amount
            color: parent.tone
            font.pixelSize: parent.large ? 20 : 15
            font.weight: parent.large ? Font.Bold : Font.DemiBold
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 9
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
    }

    Component {
        id: summaryCard
        TrendCard {
            objectName: "annual-summary-card"
            RowLayout {
                Layout.fillWidth: true
                Figure {
                    objectName: "annual-total-balance"
                    label: "总结余"
                    amount: view.vm.summary.balanceText || "" // qmllint disable unqualified
                    tone: view.vm.summary.balanceNegative ? view.page.expenseColor : view.page.tealColor // qmllint disable unqualified
                    large: true
                }
                Figure { label: "总支出"; amount: view.vm.summary.expenseText || ""; tone: view.page.expenseColor } // qmllint disable unqualified
                Figure { label: "总收入"; amount: view.vm.summary.incomeText || ""; tone: view.page.incomeColor } // qmllint disable unqualified
            }
            RowLayout {
                Layout.fillWidth: true
                Figure { label: "月均结余"; amount: view.vm.summary.averageSurplusText || "" } // qmllint disable unqualified
                Figure { label: "月均支出"; amount: view.vm.summary.averageExpenseText || "" } // qmllint disable unqualified
                Figure { label: "月均收入"; amount: view.vm.summary.averageIncomeText || "" } // qmllint disable unqualified
            }
        }
    }

    Component {
        id: chartCard
        TrendCard {
            objectName: "annual-trend-card"
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Label { text: "12个月收支趋势对比"; font.pixelSize: 15; font.weight: Font.DemiBold; color: Theme.onSurface; Layout.fillWidth: true }
                Rectangle { width: 10; height: 10; radius: 2; color: view.page.incomeColor } // qmllint disable unqualified
                Label { text: "收入"; font.pixelSize: 12; color: Theme.onSurfaceVariant }
                Rectangle { width: 10; height: 10; radius: 2; color: view.page.expenseColor } // qmllint disable unqualified
                Label { text: "支出"; font.pixelSize: 12; color: Theme.onSurfaceVariant }
            }
            AnnualBarChart {
                objectName: "annual-bar-chart"
                Layout.fillWidth: true
                Layout.preferredHeight: view.page.wide ? 210 : 170 // qmllint disable unqualified
                months: view.vm.chartMonths // qmllint disable unqualified
                incomeColor: view.page.incomeColor // qmllint disable unqualified
                expenseColor: view.page.expenseColor // qmllint disable unqualified
                gridColor: Theme.outlineVariant
                labelColor: Theme.onSurfaceVariant
            }
        }
    }

    Component {
        id: tableCard
        TrendCard {
            objectName: "annual-month-table"
            spacing: 0
            RowLayout {
                Layout.fillWidth: true
                Layout.bottomMargin: 10
                Label { text: "月度收支明细表"; font.pixelSize: 15; font.weight: Font.DemiBold; color: Theme.onSurface; Layout.fillWidth: true }
                ZorvelTextButton {
                    objectName: "annual-report-toggle-sort-button"
                    text: view.vm.descending ? "12月至1月 ↓" : "1月至12月 ↑" // qmllint disable unqualified
                    onClicked: view.vm.toggleOrder() // qmllint disable unqualified
                }
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 36
                radius: 8
                color: Theme.nestedSurfaceColor
                TableRow {
                    anchors.fill: parent
                    month: "月份"; income: "收入"; expense: "支出"; balance: "结余"
                    header: true
                }
            }
            Repeater {
                model: view.vm.monthRows // qmllint disable unqualified
                ColumnLayout {
                    id: entryColumn
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    spacing: 0
                    TableRow {
                        objectName: "annual-month-row-" + entryColumn.modelData.month
                        Layout.fillWidth: true
                        Layout.preferredHeight: 40
                        month: entryColumn.modelData.monthText
                        income: entryColumn.modelData.income.text
                        incomeTone: entryColumn.modelData.income.tone
                        expense: entryColumn.modelData.expense.text
                        expenseTone: entryColumn.modelData.expense.tone
                        balance: entryColumn.modelData.balance.text
                        balanceTone: entryColumn.modelData.balance.tone
                    }
                    Rectangle {
                        visible: entryColumn.index < 11
                        Layout.fillWidth: true
                        Layout.preferredHeight: 1
                        color: Theme.alpha(Theme.outlineVariant, 0.5)
                    }
                }
            }
        }
    }

    component TableRow: RowLayout {
        id: tableRow
        property string month
        property string income
        property string expense
        property string balance
        property string incomeTone: "plain"
        property string expenseTone: "plain"
        property string balanceTone: "plain"
        property bool header: false
        spacing: 8
        Label {
            textFormat: Text.PlainText
            text: tableRow.month
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
            Layout.preferredWidth: 2
            color: tableRow.header ? Theme.onSurfaceVariant : Theme.onSurface
            font.weight: tableRow.header ? Font.DemiBold : Font.Normal
        }
        Cell { text: tableRow.income; tone: tableRow.incomeTone; header: tableRow.header }
        Cell { text: tableRow.expense; tone: tableRow.expenseTone; header: tableRow.header }
        Cell { text: tableRow.balance; tone: tableRow.balanceTone; header: tableRow.header; bold: true }
        Item { Layout.preferredWidth: 4 }
    }

    component Cell: Label {
        textFormat: Text.PlainText
        property string tone: "plain"
        property bool header: false
        property bool bold: false
        horizontalAlignment: Text.AlignRight
        Layout.fillWidth: true
        Layout.preferredWidth: 3
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 9
        color: header ? Theme.onSurfaceVariant : view.page.toneColor(tone) // qmllint disable unqualified
        font.weight: header || bold ? Font.DemiBold : Font.Normal
    }
}
