import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The head of the instalment detail: what is still owed, progress, the
// amounts, account, category and book, rules, tags, the early-settlement
// banner and the action row (post the next period, settle early).
ZorvelCard {
    id: card
    objectName: "installment_detail_summary_card"
    property var s: ({})
    property bool busy: false
    signal postNext()
    signal settle()

    ColumnLayout {
        width: parent.width
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            Label {
                objectName: "installment_detail_label"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: card.s.label || ""
                color: Theme.onSurfaceVariant
                font.pixelSize: 13
            }
            Label {
                objectName: "installment_detail_progress"
                textFormat: Text.PlainText
                text: card.s.progressText || ""
                color: Theme.primary
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
        }
        Label {
            objectName: "installment_detail_amount"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: card.s.main || ""
            color: Theme.onSurface
            font.pixelSize: 28
            font.weight: Font.DemiBold
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 14
        }
        InstallmentIntProgressBar {
            Layout.fillWidth: true
            done: card.s.done || 0
            remaining: card.s.remaining || 0
        }
        GridLayout {
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 16
            rowSpacing: 4
            Repeater {
                model: ["principal", "fee", "remainingPrincipal", "remainingFee"]
                Label {
                    required property var modelData
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: card.s[modelData] || "" // qmllint disable unqualified
                    color: Theme.onSurfaceVariant
                    font.pixelSize: 12
                }
            }
        }
        Label {
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: card.s.info || ""
            color: Theme.onSurfaceVariant
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
        Label {
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: card.s.rules || ""
            color: Theme.onSurfaceVariant
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
        Flow {
            Layout.fillWidth: true
            visible: (card.s.tags || []).length > 0
            spacing: 6
            Repeater {
                model: card.s.tags || []
                ZorvelChip {
                    required property var modelData
                    text: modelData
                    checkable: false
                }
            }
        }
        Rectangle {
            objectName: "early_settled_banner"
            Layout.fillWidth: true
            visible: (card.s.banner || "") !== ""
            implicitHeight: bannerLabel.implicitHeight + 16
            radius: 8
            color: Theme.primaryContainer
            Label {
                id: bannerLabel
                anchors.fill: parent
                anchors.margins: 8
                textFormat: Text.PlainText
                text: card.s.banner || ""
                color: Theme.onPrimaryContainer
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 4
            visible: card.s.showActions === true
            spacing: 8
            ZorvelFilledButton {
                objectName: "post_next_period_button"
                Layout.fillWidth: true
                visible: card.s.showPostNext === true
                enabled: !card.busy
                text: card.s.postNextText || ""
                onClicked: card.postNext()
            }
            ZorvelSoftButton {
                objectName: "early_settle_button"
                Layout.fillWidth: true
                enabled: !card.busy && card.s.settleAllowed === true
                text: "提前结清"
                onClicked: card.settle()
            }
        }
    }
}
