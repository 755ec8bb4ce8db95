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

    // Each figure shrinks to fit its third, then elides: large amounts never
    // run into the next column.
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        spacing: 12
        Repeater {
            model: [
                { label: "结余", key: "sum-balance", value: card.home ? card.home.balanceText : "0.00" },
                { label: "支出", key: "sum-expense", value: card.home ? card.home.expenseText : "0.00" },
                { label: "收入", key: "sum-income", value: card.home ? card.home.incomeText : "0.00" }
            ]
            delegate: RowLayout {
                required property var modelData
                required property int index
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                spacing: 0
                Rectangle {
                    visible: card.compact && index > 0
                    Layout.preferredWidth: 1
                    Layout.preferredHeight: 32
                    Layout.rightMargin: 16
                    color: Theme.outlineVariant
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Label {
                        text: modelData.label
                        font.pixelSize: 13
                        color: Theme.onSurfaceVariant
                    }
                    Label {
                        objectName: modelData.key
                        Layout.fillWidth: true
                        text: modelData.value
                        font.pixelSize: card.compact ? 20 : (index === 0 ? 26 : 20)
                        font.weight: Font.DemiBold
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 11
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: index === 1 ? (Theme.dark ? "#EF9A9A" : "#C62828")
                             : index === 2 ? (Theme.dark ? "#81C784" : "#388E3C") : Theme.onSurface
                    }
                }
            }
        }
    }
}
