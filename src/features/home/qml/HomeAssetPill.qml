import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The desktop bar's one-line asset summary ending in a chevron; "***"
// while masked.
AbstractButton {
    id: pill
    property var home
    objectName: "home-asset-summary-banner"
    implicitHeight: 36
    implicitWidth: Math.min(420, row.implicitWidth + 24)
    hoverEnabled: true
    background: Rectangle {
        radius: height / 2
        color: pill.hovered ? Theme.surfaceContainerHigh : Theme.surfaceContainer
    }
    contentItem: Item {
        RowLayout {
            id: row
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 8
            spacing: 6
            ZorvelIcon { name: "account_balance_wallet_outlined"; width: 18; height: 18; color: Theme.primary }
            Label {
                objectName: "home-asset-pill-text"
                Layout.fillWidth: true
                text: pill.home ? "净资产 " + pill.home.netAssetText + "  ·  资产 " + pill.home.totalAssetText + " · 负债 " + pill.home.liabilityText : ""
                font.pixelSize: 13
                elide: Text.ElideRight
                color: Theme.onSurface
            }
            ZorvelIcon { name: "chevron_right_rounded"; width: 18; height: 18; color: Theme.onSurfaceVariant }
        }
    }
}
