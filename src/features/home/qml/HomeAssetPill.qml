import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The desktop bar's one-line asset summary ending in a chevron; "***"
// while masked. It takes the width its text needs up to what the bar
// leaves it; cut short, the text ends in "…" and the whole line shows as a
// tooltip on hover.
AbstractButton {
    id: pill
    property var home
    objectName: "home-asset-summary-banner"
    implicitHeight: 36
    implicitWidth: row.implicitWidth + 24
    hoverEnabled: true
    readonly property string summary: home ? "净资产 " + home.netAssetText + "  ·  资产 " + home.totalAssetText + " · 负债 " + home.liabilityText : ""
    ToolTip.visible: hovered && pillText.truncated
    ToolTip.text: summary
    ToolTip.delay: 400
    background: Rectangle {
        radius: height / 2
        color: pill.hovered ? Theme.surfaceContainerHigh : Theme.surfaceContainer
    }
    contentItem: Item { // qmllint disable deferred-property-id
        RowLayout {
            id: row
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 8
            spacing: 6
            ZorvelIcon { name: "account_balance_wallet_outlined"; width: 18; height: 18; color: Theme.primary }
            Label {
                id: pillText
                objectName: "home-asset-pill-text"
                Layout.fillWidth: true
                Layout.minimumWidth: 40
                textFormat: Text.PlainText
                text: pill.summary
                font.pixelSize: 13
                elide: Text.ElideRight
                color: Theme.onSurface
            }
            ZorvelIcon { name: "chevron_right_rounded"; width: 18; height: 18; color: Theme.onSurfaceVariant }
        }
    }
}
