import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The reimbursement dashboard: the pending total over two tiles, the count of
// pending bills and the total reimbursed so far.
ZorvelCard {
    id: card
    objectName: "reimburse-dashboard"
    property var summary

    ColumnLayout {
        width: parent.width
        spacing: 10
        Label {
            text: "待报销总额"
            color: Theme.onSurfaceVariant
            font.pixelSize: 13
        }
        Label {
            objectName: "reimburse-pending-total"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: card.summary.pendingTotal
            color: Theme.onSurface
            font.pixelSize: 28
            font.weight: Font.Bold
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 14
            maximumLineCount: 1
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                spacing: 2
                Label { text: "待报销笔数"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                Label {
                    objectName: "reimburse-pending-count"
                    textFormat: Text.PlainText
                    text: card.summary.pendingCount
                    color: Theme.onSurface
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                }
            }
            Rectangle { Layout.fillHeight: true; Layout.preferredWidth: 1; color: Theme.outlineVariant }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                spacing: 2
                Label { text: "累计已报销"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                Label {
                    objectName: "reimburse-settled-total"
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: card.summary.settledTotal
                    color: Theme.onSurface
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 11
                }
            }
        }
    }
}
