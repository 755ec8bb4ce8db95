import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The one-row card of the image-recognition engine the quick-entry screens
// use: its icon, title and status badge, "AI 增强" when the AI reader adds to
// it, and the button to the engine settings. It holds no state: the button
// emits `configure`.
Rectangle {
    id: card
    objectName: "ocr_provider_status_card"
    property ocrStatusCardView view
    signal configure()

    implicitHeight: row.implicitHeight + 20
    radius: 16
    color: Theme.cardColor

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 10
        spacing: 10
        ZorvelIcon {
            objectName: "ocr_provider_status_icon"
            name: card.view.iconName + "_rounded"
            implicitWidth: 18
            implicitHeight: 18
            color: card.view.iconPrimary ? Theme.primary : Theme.alpha(Theme.onSurface, 0.6)
        }
        Row {
            id: line
            Layout.fillWidth: true
            spacing: 8
            // The line shrinks to fit its width.
            readonly property real natural: title.implicitWidth + badge.implicitWidth
                                            + (aiBadge.visible ? aiBadge.implicitWidth + spacing : 0) + spacing
            scale: natural > width && natural > 0 ? width / natural : 1
            transformOrigin: Item.Left
            Label {
                id: title
                objectName: "ocr_provider_status_title"
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: card.view.title
                font.pixelSize: 15
                font.weight: Font.Bold
                color: Theme.onSurface
            }
            StatusBadge {
                id: badge
                objectName: "ocr_provider_status_badge"
                anchors.verticalCenter: parent.verticalCenter
                text: card.view.badgeLabel
                fill: Theme[card.view.badgeBackground]
                ink: Theme[card.view.badgeText]
            }
            StatusBadge {
                id: aiBadge
                objectName: "ocr_provider_ai_badge"
                anchors.verticalCenter: parent.verticalCenter
                visible: card.view.aiBadge
                text: "AI 增强"
                fill: Theme.secondaryContainer
                ink: Theme.onSecondaryContainer
            }
        }
        ZorvelSoftButton {
            objectName: "ocr_config_button"
            compact: true
            text: card.view.buttonLabel
            onClicked: card.configure()
        }
    }
}
