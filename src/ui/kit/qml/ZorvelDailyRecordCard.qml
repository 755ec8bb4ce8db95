import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// The card of one day in record lists: the date with its weekday, the day's
// expense and income totals (when `showTotals` and non-zero), then the
// record rows. Totals are minor units (integers or decimal text) computed by
// the list's state.
Rectangle {
    id: card
    property date day
    property bool showTotals: true
    property var expenseMinor: 0
    property var incomeMinor: 0
    default property alias rows: rowColumn.data

    readonly property string dateText: Kit.formatDate(day)
    readonly property bool expenseShown: showTotals && Kit.formatMinor(expenseMinor) !== "0.00"
    readonly property bool incomeShown: showTotals && Kit.formatMinor(incomeMinor) !== "0.00"

    objectName: "daily-card-" + dateText
    color: Theme.cardColor
    radius: 16
    implicitHeight: header.height + rowColumn.implicitHeight + 6

    Row {
        id: header
        x: 16
        width: card.width - 32
        height: 12 + dateLabel.implicitHeight + 4
        spacing: 10
        Label {
            id: dateLabel
            objectName: "daily-card-date-" + card.dateText
            y: 12
            width: Math.min(implicitWidth, header.width - (expense.visible ? expense.implicitWidth + 10 : 0)
                                                     - (income.visible ? income.implicitWidth + 10 : 0))
            text: Kit.formatDateWithWeekday(card.day)
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: Theme.onSurface
            elide: Text.ElideRight
        }
        Label {
            id: expense
            objectName: "daily-card-expense-" + card.dateText
            visible: card.expenseShown
            y: 12 + (dateLabel.implicitHeight - implicitHeight) / 2
            text: "支 " + Kit.formatCurrencyMinor(card.expenseMinor)
            font.pixelSize: 12
            color: Theme.onSurfaceVariant
        }
        Label {
            id: income
            objectName: "daily-card-income-" + card.dateText
            visible: card.incomeShown
            y: 12 + (dateLabel.implicitHeight - implicitHeight) / 2
            text: "收 " + Kit.formatCurrencyMinor(card.incomeMinor)
            font.pixelSize: 12
            color: Theme.onSurfaceVariant
        }
    }
    Column {
        id: rowColumn
        y: header.height
        width: card.width
        // Every child takes the column's width. A new child arrives at the end
        // (a Repeater restacks its items after adding them), so only the
        // children past the ones bound already are bound: a day of a thousand
        // rows costs a thousand bindings, not half a million.
        property int boundChildren: 0
        onChildrenChanged: {
            const n = rowColumn.children.length
            for (let i = Math.min(rowColumn.boundChildren, n); i < n; ++i)
                rowColumn.children[i].width = Qt.binding(() => rowColumn.width)
            rowColumn.boundChildren = n
        }
    }
}
