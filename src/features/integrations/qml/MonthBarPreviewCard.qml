import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The month-bar widget: at 360 wide or more one row of three metrics and the
// add chip; narrower, today's expense beside the book with the chip, and the
// period's expense and income below.
Rectangle {
    id: card
    objectName: "widget_preview_month_bar"
    property var colors
    property var notifier
    readonly property bool oneRow: card.notifier.monthBarUsesOneRow(card.width)
    implicitHeight: (card.oneRow ? wide.implicitHeight : narrow.implicitHeight) + 24
    radius: 20
    color: card.colors.tile
    border.color: card.colors.border
    border.width: 1

    RowLayout {
        id: wide
        objectName: "widget_month_bar_one_row"
        visible: card.oneRow
        x: 14
        y: 12
        width: parent.width - 28
        spacing: 12
        BarMetric {
            Layout.fillWidth: true
            colors: card.colors
            label: card.notifier.bookName + "支出"
            amount: card.notifier.expenseText
        }
        BarMetric { Layout.fillWidth: true; colors: card.colors; label: "本期收入"; amount: card.notifier.incomeText }
        BarMetric { Layout.fillWidth: true; colors: card.colors; label: "今日支出"; amount: card.notifier.todayExpenseText }
        PreviewAddChip { colors: card.colors }
    }
    ColumnLayout {
        id: narrow
        objectName: "widget_month_bar_two_rows"
        visible: !card.oneRow
        x: 14
        y: 12
        width: parent.width - 28
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Label {
                Layout.fillWidth: true
                text: card.notifier.bookName + " · 今日支出 " + card.notifier.todayExpenseText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 12
                color: card.colors.text
            }
            PreviewAddChip { colors: card.colors }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            BarMetric { Layout.fillWidth: true; colors: card.colors; label: "本期支出"; amount: card.notifier.expenseText }
            BarMetric { Layout.fillWidth: true; colors: card.colors; label: "本期收入"; amount: card.notifier.incomeText }
        }
    }
}
