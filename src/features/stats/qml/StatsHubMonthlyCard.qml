import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// "<year>年账单统计": the year's income, expense and balance and one row per
// month (latest first; in the current year only the months so far unless
// all twelve are asked for). A month row shows that month on the hub; the
// button opens the annual report.
StatsHubCard {
    id: card
    property var vm
    readonly property var info: vm.monthly
    readonly property color incomeColor: Theme.dark ? "#4DB6AC" : "#00796B"
    signal openAnnualReport()

    objectName: "stats-monthly-bills-card"
    title: info.title || ""
    buttonText: "年度报告"
    buttonKey: "stats-monthly-annual-btn"
    loading: !!info.loading
    error: info.error || ""
    onButtonClicked: card.openAnnualReport()

    readonly property var totals: info.totals

    component Cell: ColumnLayout {
        property string label
        property string value
        property color valueColor
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        spacing: 2
        Label { text: parent.label; font.pixelSize: 11; color: Theme.onSurfaceVariant; elide: Text.ElideRight; textFormat: Text.PlainText }
        Label {
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: parent.value
            font.pixelSize: 13
            font.weight: Font.Bold
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 9
            color: parent.valueColor
        }
    }
    component Amount: Label {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        Layout.preferredWidth: 28
        horizontalAlignment: Text.AlignRight
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 9
        font.pixelSize: 13
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        Cell { objectName: "stats-monthly-total-income"; label: "年收入"; value: card.totals.incomeText || ""; valueColor: card.incomeColor }
        Cell { objectName: "stats-monthly-total-expense"; label: "年支出"; value: card.totals.expenseText || ""; valueColor: Theme.error }
        Cell {
            objectName: "stats-monthly-total-balance"
            label: "年结余"
            value: card.totals.balanceText || ""
            valueColor: card.totals.balanceNegative ? Theme.error : Theme.onSurface
        }
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 8
        Layout.rightMargin: 8
        Label { Layout.fillWidth: true; Layout.preferredWidth: 16; text: "月份"; font.pixelSize: 11; font.weight: Font.Bold; color: Theme.onSurfaceVariant }
        Amount { text: "收入"; font.pixelSize: 11; font.weight: Font.Bold; color: Theme.onSurfaceVariant }
        Amount { text: "支出"; font.pixelSize: 11; font.weight: Font.Bold; color: Theme.onSurfaceVariant }
        Amount { text: "结余"; font.pixelSize: 11; font.weight: Font.Bold; color: Theme.onSurfaceVariant }
    }
    Repeater {
        model: card.info.rows
        AbstractButton {
            id: entryButton
            required property var modelData
            objectName: "stats-monthly-row-" + modelData.month
            Layout.fillWidth: true
            hoverEnabled: true
            implicitHeight: 34
            onClicked: card.vm.jumpToMonth(modelData.year, modelData.month) // qmllint disable unqualified
            background: Rectangle {
                radius: 8
                color: entryButton.modelData.selected ? Theme.alpha(Theme.primaryContainer, 0.45)
                                          : parent.hovered ? Theme.alpha(Theme.onSurface, 0.05) : "transparent"
            }
            contentItem: RowLayout {
                Label {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 16
                    Layout.leftMargin: 8
                    textFormat: Text.PlainText
                    text: entryButton.modelData.month + "月"
                    font.weight: entryButton.modelData.selected ? Font.Bold : Font.Normal
                    color: entryButton.modelData.selected ? Theme.onPrimaryContainer : Theme.onSurface
                }
                Amount { text: entryButton.modelData.incomeText; color: entryButton.modelData.incomePositive ? card.incomeColor : Theme.onSurfaceVariant }
                Amount { text: entryButton.modelData.expenseText; color: entryButton.modelData.expensePositive ? Theme.error : Theme.onSurfaceVariant }
                Amount {
                    Layout.rightMargin: 8
                    text: entryButton.modelData.balanceText
                    font.weight: Font.Bold
                    color: entryButton.modelData.balanceNegative ? Theme.error : Theme.onSurface
                }
            }
        }
    }
    ZorvelTextButton {
        objectName: "stats-monthly-toggle-all-btn"
        visible: (card.info.buttonText || "") !== ""
        Layout.alignment: Qt.AlignHCenter
        compact: true
        text: card.info.buttonText || ""
        onClicked: card.vm.monthlyShowAll = !card.vm.monthlyShowAll
    }
}
