import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The period's balance, expense and income side by side; `compact` is the
// desktop overview's slimmer form with thin dividers.
Rectangle {
    id: card
    property var home
    property bool compact: false
    objectName: compact ? "home-desktop-overview" : "home-summary-card"
    radius: 16
    color: Theme.cardColor
    implicitHeight: compact ? 76 : 96

    // The figure of column `index`: balance, expense, income.
    function figure(index) {
        if (!card.home)
            return "0.00"
        return index === 0 ? card.home.balanceText : index === 1 ? card.home.expenseText : card.home.incomeText
    }

    // Each figure shrinks to fit its third, then elides: large amounts never
    // run into the next column. The columns are made once; only their texts
    // follow the figures (a model rebuilt with every figure would replace
    // the columns under the row's layout while a resize lays it out).
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        spacing: 12
        Repeater {
            model: [
                { label: "结余", key: "sum-balance" },
                { label: "支出", key: "sum-expense" },
                { label: "收入", key: "sum-income" }
            ]
            delegate: RowLayout {
                id: entryRow
                required property var modelData
                required property int index
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                spacing: 0
                Rectangle {
                    visible: card.compact && index > 0 // qmllint disable unqualified
                    Layout.preferredWidth: 1
                    Layout.preferredHeight: 32
                    Layout.rightMargin: 16
                    color: Theme.outlineVariant
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Label {
                        textFormat: Text.PlainText
                        text: entryRow.modelData.label
                        font.pixelSize: 13
                        color: Theme.onSurfaceVariant
                    }
                    Label {
                        objectName: entryRow.modelData.key
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: card.figure(index) // qmllint disable unqualified
                        font.pixelSize: card.compact ? 20 : (index === 0 ? 26 : 20) // qmllint disable unqualified
                        font.weight: Font.DemiBold
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 11
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: entryRow.index === 1 ? (Theme.dark ? "#EF9A9A" : "#C62828")
                             : entryRow.index === 2 ? (Theme.dark ? "#81C784" : "#388E3C") : Theme.onSurface
                    }
                }
            }
        }
    }
}
