import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// The card of one day in short record lists: its header
// (ZorvelDailyCardHeader: the date, the day's totals in minor units computed
// by the list's state), then the record rows as children. A list of many
// rows draws its days with ZorvelDayCardSlice instead, a delegate per row.
Rectangle {
    id: card
    property date day
    property bool showTotals: true
    property var expenseMinor: 0
    property var incomeMinor: 0
    default property alias rows: rowColumn.data

    readonly property string dateText: Kit.formatDate(day)

    objectName: "daily-card-" + dateText
    color: Theme.cardColor
    radius: 16
    implicitHeight: header.height + rowColumn.implicitHeight + 6

    ZorvelDailyCardHeader {
        id: header
        x: 16
        width: card.width - 32
        day: card.day
        showTotals: card.showTotals
        expenseMinor: card.expenseMinor
        incomeMinor: card.incomeMinor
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
