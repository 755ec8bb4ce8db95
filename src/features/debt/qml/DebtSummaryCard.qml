import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The loan's summary: direction and status pills, the remaining principal,
// the progress bar and the three totals, the dates and the remark.
ZorvelCard {
    id: card
    objectName: "debt_detail_summary_card"
    property var summary: ({})

    component Pill: Rectangle {
        property alias text: pillLabel.text
        implicitWidth: pillLabel.implicitWidth + 20
        implicitHeight: 26
        radius: 13
        color: Theme.secondaryContainer
        Label {
            textFormat: Text.PlainText
            id: pillLabel
            anchors.centerIn: parent
            color: Theme.onSecondaryContainer
            font.pixelSize: 12
        }
    }
    component Metric: ColumnLayout {
        property alias label: metricLabel.text
        property alias value: metricValue.text
        property alias valueKey: metricValue.objectName
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        spacing: 2
        Label { id: metricLabel; color: Theme.onSurfaceVariant; font.pixelSize: 12; textFormat: Text.PlainText }
        Label {
            textFormat: Text.PlainText
            id: metricValue
            Layout.fillWidth: true
            color: Theme.onSurface
            font.pixelSize: 15
            font.weight: Font.DemiBold
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 10
        }
    }

    ColumnLayout {
        width: parent.width
        spacing: 10
        Flow {
            Layout.fillWidth: true
            spacing: 6
            Pill { text: card.summary.borrowed ? "借入（应付）" : "借出（应收）" }
            Pill { objectName: "debt_status_chip"; text: card.summary.settled ? "已结清" : "进行中" }
            Pill { visible: !!card.summary.currency; text: card.summary.currency || "" }
            Pill { visible: card.summary.counted === false; text: "不计入资产/负债" }
        }
        Label {
            textFormat: Text.PlainText
            text: card.summary.borrowed ? "剩余待还本金" : "剩余应收本金"
            color: Theme.onSurfaceVariant
            font.pixelSize: 13
        }
        Label {
            objectName: "debt_remaining_principal"
            textFormat: Text.PlainText
            text: card.summary.remaining || ""
            color: Theme.onSurface
            font.pixelSize: 30
            font.weight: Font.Bold
        }
        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: card.summary.borrowed ? "还款进度" : "收回进度"
                color: Theme.onSurfaceVariant
                font.pixelSize: 13
            }
            Label {
                objectName: "debt_progress_label"
                textFormat: Text.PlainText
                text: card.summary.progress || ""
                color: Theme.onSurface
                font.pixelSize: 13
            }
        }
        Rectangle {
            objectName: "debt_progress_bar"
            Layout.fillWidth: true
            Layout.preferredHeight: 8
            radius: 4
            color: Theme.surfaceContainerHighest
            Rectangle {
                objectName: "debt_progress_fill"
                visible: width > 0
                height: parent.height
                radius: 4
                width: parent.width * Math.max(0, Math.min(1000, card.summary.permille || 0)) / 1000
                color: Theme.primary
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Metric { label: "总本金"; value: card.summary.total || ""; valueKey: "debt_total_principal" }
            Metric {
                label: card.summary.borrowed ? "已还本金" : "已收本金"
                value: card.summary.repaid || ""
                valueKey: "debt_repaid_principal"
            }
            Metric { label: "累计利息"; value: card.summary.interest || ""; valueKey: "debt_total_interest" }
        }
        Label {
            visible: !!card.summary.dates
            textFormat: Text.PlainText
            text: card.summary.dates || ""
            color: Theme.onSurfaceVariant
            font.pixelSize: 12
        }
        Label {
            visible: !!card.summary.remark
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: card.summary.remark || ""
            wrapMode: Text.Wrap
            color: Theme.onSurfaceVariant
            font.pixelSize: 12
        }
    }
}
