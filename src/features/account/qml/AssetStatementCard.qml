import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// The head of one accordion card of an account's statements, the card's
// first slice in the detail's list: a month of a fund account ("fund"), a
// billing period of a card ("credit") or a month of a loan's flow ("flow",
// always open). The header toggles it; an open card shows its figures here
// and its records in the slices below (AssetSectionList).
ZorvelDayCardSlice {
    id: card
    property var info: ({})
    property string kind: "fund"
    signal toggle(int month)
    signal repay(string amountMinor)

    readonly property bool isOpen: kind === "flow" || info.open === true
    readonly property string keyBase: kind === "credit" ? "credit-statement-card-" : "fund-statement-card-"
    objectName: kind === "flow" ? (info.key || "") : keyBase + info.year + "-" + info.month
    roundTop: true
    roundBottom: !isOpen
    // The open part, when it shows anything, stands 8 above the first record.
    height: 52 + (isOpen && openPart.implicitHeight > 0 ? openPart.implicitHeight + 8 : 0)

    ItemDelegate {
        objectName: card.kind === "credit" ? "credit-period-toggle-" + card.info.year + "-" + card.info.month
                                           : "fund-month-toggle-" + card.info.year + "-" + card.info.month
        width: parent.width
        implicitHeight: 52
        enabled: card.kind !== "flow"
        leftPadding: 16
        rightPadding: 12
        background: Rectangle { color: "transparent" }
        onClicked: card.toggle(card.info.month)
        contentItem: RowLayout { // qmllint disable deferred-property-id
            spacing: 8
            Label {
                textFormat: Text.PlainText
                text: card.info.title || ""
                font.pixelSize: 15
                font.weight: Font.Bold
                color: Theme.onSurface
            }
            Rectangle {
                visible: card.kind === "fund" && card.info.current === true
                radius: 8
                color: Theme.primaryContainer
                implicitWidth: curLabel.implicitWidth + 12
                implicitHeight: 20
                Label { id: curLabel; anchors.centerIn: parent; text: "本月"; font.pixelSize: 11; color: Theme.onPrimaryContainer }
            }
            Rectangle {
                visible: card.kind === "credit"
                radius: 8
                color: card.info.issued ? Theme.primaryContainer : Theme.surfaceContainerHighest
                implicitWidth: statusRow.implicitWidth + 12
                implicitHeight: 20
                Row {
                    id: statusRow
                    anchors.centerIn: parent
                    spacing: 4
                    Label {
                        textFormat: Text.PlainText
                        text: card.info.issued ? "已出账" : "未出账"
                        font.pixelSize: 11
                        color: card.info.issued ? Theme.onPrimaryContainer : Theme.onSurfaceVariant
                    }
                    Rectangle {
                        objectName: "credit-period-pending-dot-" + card.info.year + "-" + card.info.month
                        visible: card.info.pendingDot === true
                        anchors.verticalCenter: parent.verticalCenter
                        width: 6; height: 6; radius: 3
                        color: Theme.error
                    }
                }
            }
            Label {
                visible: card.kind === "fund"
                textFormat: Text.PlainText
                text: card.info.count || ""
                color: Theme.onSurfaceVariant
                font.pixelSize: 12
            }
            Label {
                visible: card.kind === "flow"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignRight
                textFormat: Text.PlainText
                text: card.info.summary || ""
                color: Theme.onSurfaceVariant
                font.pixelSize: 12
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 9
            }
            Item { visible: card.kind !== "flow"; Layout.fillWidth: true }
            Rectangle {
                visible: card.kind === "fund"
                radius: 10
                implicitWidth: Math.min(120, chip.implicitWidth + 16)
                implicitHeight: 24
                color: card.info.chipTone === "positive" ? (Theme.dark ? Theme.alpha("#1B5E20", 0.45) : "#E8F5E9") : Theme.surfaceContainerHigh
                Label {
                    id: chip
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: card.info.chip || ""
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: card.info.chipTone === "positive" ? (Theme.dark ? "#A5D6A7" : "#2E7D32")
                         : card.info.chipTone === "muted" ? Theme.onSurfaceVariant : Theme.onSurface
                }
            }
            Rectangle {
                visible: card.kind === "credit" && card.info.paidOff === true
                radius: 8
                color: Theme.secondaryContainer
                implicitWidth: paidLabel.implicitWidth + 12
                implicitHeight: 22
                Label { id: paidLabel; anchors.centerIn: parent; text: "已还清"; font.pixelSize: 12; color: Theme.onSecondaryContainer }
            }
            ZorvelSoftButton {
                objectName: "credit-period-repay-" + card.info.year + "-" + card.info.month
                visible: card.kind === "credit" && card.info.paidOff !== true && card.info.pending === true
                compact: true
                text: "还款"
                onClicked: card.repay(card.info.repayAmount)
            }
            Label {
                visible: card.kind === "credit" && card.info.paidOff !== true && card.info.pending !== true && !card.isOpen
                textFormat: Text.PlainText
                text: card.info.amount || ""
                font.pixelSize: 14
                font.weight: card.info.amountMuted ? Font.Normal : Font.DemiBold
                color: card.info.amountMuted ? Theme.onSurfaceVariant : Theme.onSurface
            }
        }
    }

    ColumnLayout {
        id: openPart
        visible: card.isOpen
        y: 52
        width: parent.width
        spacing: 8
        Label {
            visible: (card.info.detail || "") !== ""
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            textFormat: Text.PlainText
            text: card.info.detail || ""
            wrapMode: Text.Wrap
            maximumLineCount: 2
            color: Theme.onSurfaceVariant
            font.pixelSize: 12
        }
        RowLayout {
            visible: (card.info.metrics || []).length > 0
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            spacing: 8
            Repeater {
                model: card.info.metrics || []
                ColumnLayout {
                    id: entryColumn
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    spacing: 2
                    Label { text: entryColumn.modelData.label; color: Theme.onSurfaceVariant; font.pixelSize: 12; elide: Text.ElideRight; Layout.fillWidth: true; textFormat: Text.PlainText }
                    Label {
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: entryColumn.modelData.value
                        font.pixelSize: 18
                        font.weight: entryColumn.modelData.emphasized ? Font.Bold : Font.Medium
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 10
                        color: entryColumn.modelData.tone === "positive" ? (Theme.dark ? "#81C784" : "#388E3C")
                             : modelData.tone === "error" ? Theme.error
                             : modelData.tone === "muted" ? Theme.onSurfaceVariant : Theme.onSurface
                    }
                    Label {
                        visible: (entryColumn.modelData.note || "") !== ""
                        textFormat: Text.PlainText
                        text: entryColumn.modelData.note || ""
                        color: Theme.secondary
                        font.pixelSize: 11
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                }
            }
        }
        Label {
            visible: (card.info.records || []).length === 0 && card.kind !== "flow"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 6
            textFormat: Text.PlainText
            text: card.info.emptyText || ""
            color: Theme.onSurfaceVariant
            font.pixelSize: 12
        }
    }
}
