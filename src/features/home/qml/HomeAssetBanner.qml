import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The narrow layout's asset summary: net asset on the left, assets and
// liabilities on the right; "***" while masked.
AbstractButton {
    id: banner
    property var home
    objectName: "home-asset-summary-banner"
    implicitHeight: 52
    hoverEnabled: true
    background: Rectangle {
        radius: 16
        color: banner.hovered ? Theme.surfaceContainerHigh : Theme.cardColor
    }
    contentItem: RowLayout {
        spacing: 10
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        Item { Layout.preferredWidth: 6 }
        ZorvelIcon { name: "account_balance_wallet_outlined"; width: 20; height: 20; color: Theme.primary }
        Label {
            objectName: "home-asset-net"
            Layout.maximumWidth: 156
            textFormat: Text.PlainText
            text: "净资产 " + (banner.home ? banner.home.netAssetText : "")
            font.pixelSize: 14
            font.weight: Font.DemiBold
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 10
            color: Theme.onSurface
        }
        Label {
            objectName: "home-asset-totals"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignRight
            textFormat: Text.PlainText
            text: "资产 " + (banner.home ? banner.home.totalAssetText : "") + " · 负债 " + (banner.home ? banner.home.liabilityText : "")
            font.pixelSize: 12
            elide: Text.ElideLeft
            color: Theme.onSurfaceVariant
        }
        Item { Layout.preferredWidth: 6 }
    }
}
