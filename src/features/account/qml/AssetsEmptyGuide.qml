import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The guide of an account list without active accounts: a title, a line of
// help and the two action cards (side by side from 500 wide).
ZorvelCard {
    id: card
    signal create(var type)
    padding: 18
    spacing: 12

    Label { text: "还没有资产账户"; font.pixelSize: 17; font.weight: Font.DemiBold; color: Theme.onSurface }
    Label { width: parent.width; wrapMode: Text.Wrap; text: "添加常用账户后，记账会自动同步余额与信用账期"; color: Theme.onSurfaceVariant; font.pixelSize: 13 }
    GridLayout {
        width: parent.width
        columns: card.width >= 500 ? 2 : 1
        columnSpacing: 12
        rowSpacing: 10
        Repeater {
            model: [
                { key: "empty-add-normal-asset", icon: "account_balance_wallet_outlined", title: "新建资金账户", hint: "现金 · 储蓄卡 · 微信 · 支付宝", type: undefined },
                { key: "empty-add-credit-asset", icon: "credit_card_outlined", title: "新建信用账户", hint: "信用卡 · 花呗 · 白条", type: 6 }
            ]
            ItemDelegate {
                id: action
                required property var modelData
                objectName: modelData.key
                Layout.fillWidth: true
                implicitHeight: 64
                background: Rectangle { radius: 14; color: action.hovered ? Theme.alpha(Theme.primary, 0.12) : Theme.softButtonFill }
                onClicked: card.create(modelData.type) // qmllint disable unqualified
                contentItem: RowLayout {
                    spacing: 12
                    ZorvelIcon { name: action.modelData.icon; implicitWidth: 24; implicitHeight: 24; color: Theme.primary }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label { Layout.fillWidth: true; text: action.modelData.title; font.weight: Font.DemiBold; elide: Text.ElideRight; color: Theme.onSurface; textFormat: Text.PlainText }
                        Label { Layout.fillWidth: true; text: action.modelData.hint; font.pixelSize: 12; elide: Text.ElideRight; color: Theme.alpha(Theme.onSurfaceVariant, 0.85); textFormat: Text.PlainText }
                    }
                    ZorvelIcon { name: "add_rounded"; implicitWidth: 20; implicitHeight: 20; color: Theme.primary }
                }
            }
        }
    }
}
