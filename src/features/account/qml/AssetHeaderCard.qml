import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// The first block of an account's detail: kind, currency and state pills,
// the main figures by kind, a line of secondary facts and the quick actions
// (card: 还款, 记一笔, 分期管理; fund: 记一笔, 定期存款; loan: 借贷详情).
ZorvelCard {
    id: card
    property var header: ({})
    property string kind: "fund"
    property string name: ""
    signal action(string name)

    objectName: "asset-header"
    padding: 16
    spacing: 12

    component MetaPill: Rectangle {
        property string text
        property color fill: Theme.alpha(Theme.surfaceContainerHighest, 0.7)
        property color ink: Theme.onSurfaceVariant
        visible: text !== ""
        radius: 10
        color: fill
        implicitWidth: pillLabel.implicitWidth + 14
        implicitHeight: 22
        Label { id: pillLabel; anchors.centerIn: parent; text: parent.text; color: parent.ink; font.pixelSize: 12; font.weight: Font.Medium; textFormat: Text.PlainText }
    }
    component Metric: ColumnLayout {
        property string label
        property string value
        property string valueKey
        spacing: 2
        Label { text: parent.label; color: Theme.onSurfaceVariant; font.pixelSize: 13; elide: Text.ElideRight; Layout.fillWidth: true; textFormat: Text.PlainText }
        Label {
            objectName: parent.valueKey
            Layout.fillWidth: true
            Layout.preferredHeight: 30
            textFormat: Text.PlainText
            text: parent.value
            font.pixelSize: 26
            font.weight: Font.Bold
            fontSizeMode: Text.Fit
            minimumPixelSize: 12
            color: Theme.onSurface
        }
    }

    RowLayout {
        width: parent.width
        spacing: 10
        // The account's own avatar, as the account list draws it.
        AssetIconAvatar {
            objectName: "asset-header-avatar"
            size: 36
            iconKey: card.header.icon || ""
            colorHex: card.header.color || ""
            name: card.name
            accountType: card.header.type || 0
            subType: card.header.subType
        }
        Flow {
            Layout.fillWidth: true
            spacing: 6
            Label { text: card.header.kindLabel || ""; font.weight: Font.DemiBold; font.pixelSize: 14; color: Theme.onSurface; height: 22; verticalAlignment: Text.AlignVCenter; textFormat: Text.PlainText }
            MetaPill { text: card.header.currency || "" }
            MetaPill { text: card.header.statusText || "" }
            MetaPill { text: card.header.notCounted ? "不计入总资产" : "" }
            MetaPill { objectName: "asset-detail-default-chip"; text: card.header.isDefault ? "默认账户" : ""; fill: Theme.secondaryContainer; ink: Theme.onSecondaryContainer }
            MetaPill { text: card.header.interestFree || ""; fill: Theme.primaryContainer; ink: Theme.onPrimaryContainer }
        }
    }

    RowLayout {
        width: parent.width
        spacing: 12
        Metric {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            label: card.kind === "credit" ? (card.header.leftLabel || "") : "当前余额"
            value: card.kind === "credit" ? (card.header.leftValue || "") : (card.header.balance || "")
            valueKey: card.kind === "credit" ? "credit-current-debt" : "asset-detail-balance"
        }
        Metric {
            visible: card.kind === "credit"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            label: card.header.rightLabel || ""
            value: card.header.rightValue || ""
            valueKey: "credit-usable-limit"
        }
        ColumnLayout {
            visible: card.kind === "fund"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            spacing: 2
            Label { text: "本月流入 / 流出"; color: Theme.onSurfaceVariant; font.pixelSize: 13 }
            Label {
                objectName: "asset-detail-month-flow"
                Layout.fillWidth: true
                Layout.preferredHeight: 30
                verticalAlignment: Text.AlignVCenter
                textFormat: Text.StyledText
                text: "<font color='" + (card.header.masked ? Theme.onSurface : (Theme.dark ? "#81C784" : "#388E3C")) + "'>"
                      + Kit.markupEscaped(card.header.inflow || "") + "</font><font color='" + Theme.onSurfaceVariant + "'> / </font>"
                      + Kit.markupEscaped(card.header.outflow || "")
                font.pixelSize: 18
                font.weight: Font.DemiBold
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 10
                color: Theme.onSurface
            }
        }
    }

    Flow {
        width: parent.width
        spacing: 12
        Repeater {
            model: card.header.facts || []
            Label {
                required property var modelData
                textFormat: Text.PlainText
                text: modelData.text
                color: modelData.error ? Theme.error : Theme.onSurfaceVariant
                font.pixelSize: 12
                font.weight: modelData.error ? Font.Medium : Font.Normal
            }
        }
    }

    GridLayout {
        id: actions
        width: parent.width
        readonly property bool wide: width >= 460
        columns: wide ? Math.max(1, Math.floor((width + 10) / 122)) : buttons.length
        columnSpacing: wide ? 10 : 8
        rowSpacing: 8
        readonly property var buttons: card.kind === "credit"
            ? [["还款", "payments_rounded", "credit-repay", "repay"], ["记一笔", "edit_rounded", "asset-detail-new-record", "newRecord"], ["分期管理", "calendar_month_rounded", "asset-detail-installments", "installments"]]
            : card.kind === "loan" ? [["借贷详情", "swap_horiz_rounded", "asset-detail-debt", "debt"]]
            : [["记一笔", "edit_rounded", "asset-detail-new-record", "newRecord"], ["定期存款", "savings_rounded", "asset-detail-deposits", "deposits"]]
        Repeater {
            model: actions.buttons
            ZorvelSoftButton {
                required property var modelData
                objectName: modelData[2]
                compact: true
                Layout.fillWidth: !actions.wide // qmllint disable unqualified
                Layout.minimumWidth: actions.wide ? 112 : 0 // qmllint disable unqualified
                Layout.preferredWidth: actions.wide ? 112 : 1 // qmllint disable unqualified
                iconName: modelData[1]
                text: modelData[0]
                onClicked: card.action(modelData[3]) // qmllint disable unqualified
            }
        }
    }
}
