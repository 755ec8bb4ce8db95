import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The summary of the period: the total with the change against the period
// before (a rise red, a fall green, whatever the dimension), the daily
// average, the bill count and the days elapsed. While loading a spinner, on
// failure one line.
Rectangle {
    id: card
    property var vm
    readonly property var s: vm.summary
    readonly property bool expense: vm.dimension !== StatDimensions.income

    objectName: "category-stats-summary-card"
    radius: 16
    color: Theme.tonalCardColor
    implicitHeight: vm.hasResult ? content.implicitHeight + 32 : 100 + 32

    BusyIndicator {
        anchors.centerIn: parent
        visible: card.vm.resultLoading && !card.vm.hasResult
        running: visible
    }
    Label {
        objectName: "category-stats-summary-error"
        anchors.centerIn: parent
        width: parent.width - 32
        visible: card.vm.resultError !== ""
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: "加载统计失败: " + card.vm.resultError
        color: Theme.error
    }

    ColumnLayout {
        id: content
        visible: card.vm.hasResult
        anchors.fill: parent
        anchors.margins: 16
        spacing: 14
        RowLayout {
            Layout.fillWidth: true
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label { text: card.s.totalLabel || ""; font.pixelSize: 12; color: Theme.onSurfaceVariant; textFormat: Text.PlainText }
                Label {
                    objectName: "header-total-amount"
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: card.s.totalText || ""
                    font.pixelSize: 28
                    font.weight: Font.Bold
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 14
                    color: card.expense ? Theme.error : Theme.primary
                }
            }
            ColumnLayout {
                spacing: 2
                Label { Layout.alignment: Qt.AlignRight; text: "环比变化"; font.pixelSize: 12; color: Theme.onSurfaceVariant }
                Label {
                    objectName: "header-growth-text"
                    Layout.alignment: Qt.AlignRight
                    textFormat: Text.PlainText
                    text: card.s.changeText || "--"
                    font.pixelSize: 18
                    font.weight: Font.Bold
                    color: card.s.changeTone === 1 ? (Theme.dark ? "#E57373" : "#D32F2F")
                         : card.s.changeTone === -1 ? (Theme.dark ? "#81C784" : "#388E3C")
                         : Theme.onSurfaceVariant
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            StatsFigure { label: "日均金额"; value: card.s.dailyAverageText || ""; valueName: "header-daily-average" }
            StatsFigure { label: "交易笔数"; value: card.s.countText || ""; valueName: "header-total-count" }
            StatsFigure { label: "已过天数"; value: card.s.elapsedText || ""; valueName: "header-elapsed-days" }
        }
    }
}
