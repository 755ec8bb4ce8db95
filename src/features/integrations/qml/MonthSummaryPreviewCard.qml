import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The month-summary widget: book and period, the period's expense in large
// figures, then income and the budget left (or the balance).
Rectangle {
    id: card
    objectName: "widget_preview_month_summary"
    property var colors
    property var notifier
    width: Math.min(272, parent ? parent.width : 272)
    implicitHeight: column.implicitHeight + 28
    radius: 20
    color: card.colors.tile
    border.color: card.colors.border
    border.width: 1
    ColumnLayout {
        id: column
        x: 14
        y: 14
        width: parent.width - 28
        spacing: 6
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Label {
                Layout.fillWidth: true
                text: card.notifier.bookName + " · " + card.notifier.periodLabel
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 12
                color: card.colors.secondaryText
            }
            PreviewAddChip { colors: card.colors }
        }
        Label {
            text: "本期支出"
            font.pixelSize: 12
            color: card.colors.secondaryText
        }
        Label {
            objectName: "widget_month_summary_expense"
            textFormat: Text.PlainText
            text: card.notifier.expenseText
            font.pixelSize: 26
            font.weight: Font.Bold
            color: card.colors.text
        }
        Label {
            objectName: "widget_month_summary_tail"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: "收入 " + card.notifier.incomeText + " · " + card.notifier.summaryTail
            elide: Text.ElideRight
            font.pixelSize: 12
            color: card.colors.mutedText
        }
    }
}
