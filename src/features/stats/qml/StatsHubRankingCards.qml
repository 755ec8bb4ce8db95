import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The hub's tag Top 5 (with "全部排行", also when empty) above its account
// Top 5. A tag row opens the tag; a linked account row opens the account
// ("未关联账户" and account 0 cannot be opened).
ColumnLayout {
    id: cards
    property var vm
    readonly property color accent: vm.dimension === StatDimensions.income ? Theme.primary : Theme.error
    signal openTagRankings()
    signal openTag(string tagId)
    signal openAccount(int accountId)
    spacing: 12

    StatsHubCard {
        id: tagCard
        objectName: "stats-tag-overview-card"
        Layout.fillWidth: true
        readonly property var info: cards.vm.tags
        title: info.title || ""
        buttonText: "全部排行"
        buttonKey: "stats-tag-all-rankings-btn"
        loading: !!info.loading
        error: info.error || ""
        loadingHeight: 24
        onButtonClicked: cards.openTagRankings()
        Label {
            visible: tagCard.info.rows.length === 0
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: tagCard.info.emptyText || ""
            elide: Text.ElideRight
            color: Theme.onSurfaceVariant
        }
        Repeater {
            model: tagCard.info.rows
            AbstractButton {
                id: entryButton
                required property var modelData
                objectName: "stats-tag-row-" + modelData.tagId
                Layout.fillWidth: true
                hoverEnabled: true
                implicitHeight: tagRow.implicitHeight + 8
                onClicked: cards.openTag(modelData.tagId) // qmllint disable unqualified
                background: Rectangle { radius: 8; color: Theme.onSurface; opacity: parent.hovered ? 0.05 : 0 } // qmllint disable type
                contentItem: ColumnLayout { // qmllint disable deferred-property-id
                    id: tagRow
                    spacing: 5
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        TagColorDot { tagColor: entryButton.modelData.color; size: 8 }
                        Label {
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: "#" + entryButton.modelData.name + " (" + modelData.count + " 笔)"
                            elide: Text.ElideRight
                            color: Theme.onSurface
                        }
                        Label {
                            objectName: "stats-tag-amount-" + entryButton.modelData.tagId
                            Layout.maximumWidth: 150
                            textFormat: Text.PlainText
                            text: entryButton.modelData.amountText
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: 9
                            color: Theme.onSurface
                        }
                    }
                    StatsHubShareBar {
                        Layout.fillWidth: true
                        ratio: entryButton.modelData.ratio
                        fill: TagColor.colorOr(entryButton.modelData.color, cards.accent)
                    }
                }
            }
        }
    }

    StatsHubCard {
        id: accountCard
        objectName: "stats-account-ranking-card"
        Layout.fillWidth: true
        readonly property var info: cards.vm.accounts
        title: info.title || ""
        loading: !!info.loading
        error: info.error || ""
        loadingHeight: 24
        Label {
            visible: accountCard.info.rows.length === 0
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: accountCard.info.emptyText || ""
            elide: Text.ElideRight
            color: Theme.onSurfaceVariant
        }
        Repeater {
            model: accountCard.info.rows
            AbstractButton {
                id: entryButton2
                required property var modelData
                objectName: "stats-account-row-" + modelData.accountId
                Layout.fillWidth: true
                enabled: modelData.tappable
                hoverEnabled: true
                implicitHeight: accRow.implicitHeight + 8
                onClicked: cards.openAccount(modelData.accountId) // qmllint disable unqualified
                background: Rectangle { radius: 8; color: Theme.onSurface; opacity: parent.enabled && parent.hovered ? 0.05 : 0 } // qmllint disable type
                contentItem: ColumnLayout { // qmllint disable deferred-property-id
                    id: accRow
                    spacing: 5
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        AssetIconAvatar {
                            visible: !entryButton2.modelData.unlinked
                            size: 26
                            iconKey: entryButton2.modelData.iconKey
                            colorHex: entryButton2.modelData.colorHex
                            name: entryButton2.modelData.name
                            accountType: entryButton2.modelData.type
                            subType: entryButton2.modelData.subType
                        }
                        Rectangle {
                            visible: entryButton2.modelData.unlinked
                            width: 26; height: 26; radius: 13
                            color: Theme.surfaceContainerHighest
                            ZorvelIcon {
                                anchors.centerIn: parent
                                name: "account_balance_wallet_outlined"
                                width: 14; height: 14
                                color: Theme.onSurfaceVariant
                            }
                        }
                        Label {
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: entryButton2.modelData.name + " (" + modelData.count + " 笔)"
                            elide: Text.ElideRight
                            color: Theme.onSurface
                        }
                        Label {
                            Layout.maximumWidth: 150
                            textFormat: Text.PlainText
                            text: entryButton2.modelData.amountText
                            font.weight: Font.DemiBold
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: 9
                            color: Theme.onSurface
                        }
                    }
                    StatsHubShareBar {
                        Layout.fillWidth: true
                        ratio: entryButton2.modelData.ratio
                        fill: entryButton2.modelData.unlinked ? cards.accent : modelData.color
                    }
                }
            }
        }
    }
}
