import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// One savings plan of the list: name with the auto-save badge, kind, cycle
// and day count, the progress bar, the saved and target amounts and the
// percentage ("***" and an empty bar when masked). A tap opens the plan.
ZorvelCard {
    id: card
    property var plan: ({})
    signal openRequested()

    objectName: "savings_plan_card_" + card.plan.id

    ColumnLayout {
        width: parent.width
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: card.plan.name || ""
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: Theme.onSurface
                elide: Text.ElideRight
            }
            Rectangle {
                visible: !!card.plan.autoBadge
                radius: 8
                color: Theme.primaryContainer
                implicitWidth: badge.implicitWidth + 16
                implicitHeight: badge.implicitHeight + 6
                Label {
                    id: badge
                    anchors.centerIn: parent
                    text: "自动存钱"
                    font.pixelSize: 12
                    color: Theme.onPrimaryContainer
                }
            }
        }
        Label {
            objectName: "savings_plan_subtitle_" + card.plan.id
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: card.plan.subtitle || ""
            color: Theme.onSurfaceVariant
            font.pixelSize: 13
            elide: Text.ElideRight
        }
        SavingsProgressBar {
            objectName: "savings_plan_progress_" + card.plan.id
            Layout.fillWidth: true
            permille: card.plan.permille || 0
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Label {
                objectName: "savings_plan_amounts_" + card.plan.id
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: card.plan.amountLine || ""
                color: Theme.onSurfaceVariant
                font.pixelSize: 13
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 10
                elide: Text.ElideRight
            }
            Label {
                objectName: "savings_plan_percent_" + card.plan.id
                textFormat: Text.PlainText
                text: card.plan.percentText || ""
                color: Theme.primary
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
        }
    }

    TapHandler { onTapped: card.openRequested() }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
}
