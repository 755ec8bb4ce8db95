import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// One deposit: host, status, principal, income, rate and term line, source
// and remark. Tapping the card edits it; a settled deposit's income chip
// opens its interest record.
ZorvelCard {
    id: card
    property var entry: ({})
    signal editRequested()
    signal deleteRequested()
    signal incomeRequested()
    objectName: "deposit_card_" + entry.key

    TapHandler { onTapped: card.editRequested() }

    ColumnLayout {
        width: parent.width
        spacing: 6
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: card.entry.hostName || ""
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: Theme.onSurface
                elide: Text.ElideRight
            }
            Rectangle {
                radius: 8
                color: card.entry.settled ? Theme.secondaryContainer : Theme.primaryContainer
                implicitWidth: badge.implicitWidth + 16
                implicitHeight: badge.implicitHeight + 6
                Label {
                    id: badge
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: card.entry.statusText || ""
                    font.pixelSize: 12
                    color: card.entry.settled ? Theme.onSecondaryContainer : Theme.onPrimaryContainer
                }
            }
            ZorvelIconButton {
                objectName: "deposit_edit_" + card.entry.key
                iconName: "edit_rounded"
                tip: "编辑"
                onClicked: card.editRequested()
            }
            ZorvelIconButton {
                objectName: "deposit_delete_" + card.entry.key
                iconName: "delete_outline"
                tip: "删除"
                onClicked: card.deleteRequested()
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: card.entry.principalText || ""
                font.pixelSize: 18
                font.weight: Font.DemiBold
                color: Theme.onSurface
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 11
                elide: Text.ElideRight
            }
            ZorvelChip {
                objectName: "deposit_income_chip_" + card.entry.key
                visible: card.entry.settled || !Adaptive.isDesktop
                text: card.entry.incomeText || ""
                checkable: false
                enabled: card.entry.settled === true
                onClicked: card.incomeRequested()
            }
            Rectangle {
                visible: !card.entry.settled && Adaptive.isDesktop
                radius: 8
                color: Theme.surfaceContainerHighest
                implicitWidth: incomeBadge.implicitWidth + 16
                implicitHeight: incomeBadge.implicitHeight + 8
                Label {
                    id: incomeBadge
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: card.entry.incomeText || ""
                    font.pixelSize: 12
                    color: Theme.onSurfaceVariant
                }
            }
        }
        Label {
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: card.entry.rateLine || ""
            font.pixelSize: 12
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
        Label {
            Layout.fillWidth: true
            visible: (card.entry.sourceLine || "") !== ""
            textFormat: Text.PlainText
            text: card.entry.sourceLine || ""
            font.pixelSize: 12
            color: Theme.onSurfaceVariant
            elide: Text.ElideRight
        }
        Label {
            objectName: "deposit_remark_" + card.entry.key
            Layout.fillWidth: true
            visible: (card.entry.remarkLine || "") !== ""
            textFormat: Text.PlainText
            text: card.entry.remarkLine || ""
            font.pixelSize: 12
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
    }
}
