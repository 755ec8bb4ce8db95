import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// The head of a plan's detail: the status badge with the conduct tip, the
// saved amount, the target with the percentage, the progress bar, the
// linked accounts and the remark (amounts read "***" when masked).
ZorvelCard {
    id: card
    property var header: ({})
    objectName: "savings_detail_header"

    ColumnLayout {
        width: parent.width
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Rectangle {
                objectName: "savings_detail_status_badge"
                radius: 8
                color: card.header.archived ? Theme.surfaceContainerHigh : Theme.primaryContainer
                implicitWidth: badgeText.implicitWidth + 16
                implicitHeight: badgeText.implicitHeight + 6
                property string text: card.header.statusText || ""
                Label {
                    id: badgeText
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: parent.text
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    color: card.header.archived ? Theme.onSurfaceVariant : Theme.onPrimaryContainer
                }
            }
            Label {
                objectName: "savings_detail_conduct_tip"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: card.header.conductTip || ""
                color: Theme.onSurfaceVariant
                font.pixelSize: 13
                elide: Text.ElideRight
            }
        }
        Label {
            objectName: "savings_detail_saved_text"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: card.header.savedText || ""
            color: Theme.primary
            font.pixelSize: 30
            font.weight: Font.Bold
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 12
            elide: Text.ElideRight
        }
        Label {
            objectName: "savings_detail_target_text"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: card.header.targetLine || ""
            color: Theme.onSurfaceVariant
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
        SavingsProgressBar {
            objectName: "savings_detail_progress_bar"
            Layout.fillWidth: true
            permille: card.header.permille || 0
        }
        Label {
            objectName: "savings_detail_accounts_text"
            visible: (card.header.accountsLine || "") !== ""
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: card.header.accountsLine || ""
            color: Theme.onSurfaceVariant
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
        Label {
            objectName: "savings_detail_remark_text"
            visible: (card.header.remarkLine || "") !== ""
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: card.header.remarkLine || ""
            color: Theme.onSurfaceVariant
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
    }
}
