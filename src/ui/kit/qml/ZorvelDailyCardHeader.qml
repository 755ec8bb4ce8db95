import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// The head of a day's card in record lists: the date with its weekday and
// the day's expense and income totals (when `showTotals` and non-zero).
// Totals are minor units (integers or decimal text) computed by the list's
// state, never summed from the rows shown.
Row {
    id: header
    property date day
    property bool showTotals: true
    property var expenseMinor: 0
    property var incomeMinor: 0

    readonly property string dateText: Kit.formatDate(day)
    readonly property bool expenseShown: showTotals && Kit.formatMinor(expenseMinor) !== "0.00"
    readonly property bool incomeShown: showTotals && Kit.formatMinor(incomeMinor) !== "0.00"

    height: 12 + dateLabel.implicitHeight + 4
    spacing: 10
    Label {
        id: dateLabel
        objectName: "daily-card-date-" + header.dateText
        y: 12
        width: Math.min(implicitWidth, header.width - (expense.visible ? expense.implicitWidth + 10 : 0)
                                                 - (income.visible ? income.implicitWidth + 10 : 0))
        textFormat: Text.PlainText
        text: Kit.formatDateWithWeekday(header.day)
        font.pixelSize: 14
        font.weight: Font.DemiBold
        color: Theme.onSurface
        elide: Text.ElideRight
    }
    Label {
        id: expense
        objectName: "daily-card-expense-" + header.dateText
        visible: header.expenseShown
        y: 12 + (dateLabel.implicitHeight - implicitHeight) / 2
        textFormat: Text.PlainText
        text: "支 " + Kit.formatCurrencyMinor(header.expenseMinor)
        font.pixelSize: 12
        color: Theme.onSurfaceVariant
    }
    Label {
        id: income
        objectName: "daily-card-income-" + header.dateText
        visible: header.incomeShown
        y: 12 + (dateLabel.implicitHeight - implicitHeight) / 2
        textFormat: Text.PlainText
        text: "收 " + Kit.formatCurrencyMinor(header.incomeMinor)
        font.pixelSize: 12
        color: Theme.onSurfaceVariant
    }
}
