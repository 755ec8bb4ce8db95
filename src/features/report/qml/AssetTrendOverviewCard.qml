import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The statistics hub's net-worth card: net assets, total assets and
// liabilities with a ring of net ÷ assets, the same figures as the home and
// the account list's header, masked as that header. The whole card is one
// tap target; `tapAction` runs on a tap (by default it opens the asset
// trend). When cards carry unbilled instalments, which the liabilities
// include and the trend leaves out, a line under the totals names them.
AbstractButton {
    id: card
    objectName: "trend-overview-card"
    property var tapAction: function() { Router.push("/stats/trend") }
    hoverEnabled: true
    // 96 high, taller by what the unbilled-instalment line needs.
    implicitHeight: Math.max(96, implicitContentHeight + topPadding + bottomPadding)
    padding: 16
    onClicked: if (tapAction) tapAction() // qmllint disable type

    AssetTrendOverviewNotifier { id: vm } // qmllint disable property

    background: Rectangle {
        radius: 16
        color: card.hovered ? Theme.mix(Theme.tonalCardColor, Theme.onSurface, 0.04) : Theme.tonalCardColor
    }
    contentItem: RowLayout {
        spacing: 14
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Label { text: "总净资产"; font.pixelSize: 13; color: Theme.onSurfaceVariant }
            Label {
                objectName: "trend-overview-net"
                textFormat: Text.PlainText
                text: vm.netText
                font.pixelSize: 24
                font.weight: Font.Bold
                color: Theme.onSurface
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 12
                Layout.fillWidth: true
            }
            RowLayout {
                spacing: 16
                Label { objectName: "trend-overview-assets"; text: vm.assetText; font.pixelSize: 12; color: Theme.onSurfaceVariant; textFormat: Text.PlainText }
                Label {
                    objectName: "trend-overview-liabilities"
                    visible: vm.showLiability
                    textFormat: Text.PlainText
                    text: vm.liabilityText
                    font.pixelSize: 12
                    color: vm.masked ? Theme.onSurfaceVariant : Theme.error
                }
            }
            Label {
                objectName: "trend-overview-installment-note"
                visible: vm.installmentNote !== ""
                textFormat: Text.PlainText
                text: vm.installmentNote
                font.pixelSize: 11
                color: Theme.onSurfaceVariant
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
        TrendMiniRing {
            objectName: "trend-overview-ring"
            Layout.preferredWidth: 48
            Layout.preferredHeight: 48
            progress: vm.ringRatio
            ringColor: Theme.primary
            trackColor: Theme.surfaceContainerHighest
        }
        ZorvelIcon { name: "chevron_right"; width: 22; height: 22; color: Theme.onSurfaceVariant }
    }
}
