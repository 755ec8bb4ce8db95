import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// One bank-card memo: a stripe of its colour, the avatar, name and type
// pill, the number (masked or in groups of four) with its eye button, the
// holder, linked account and remark lines, and the copy, edit and delete
// actions. On desktop the handle starts a drag; elsewhere a long press.
Rectangle {
    id: tile
    property var card: ({})
    property int rowIndex: -1
    property ZorvelReorderableList reorderList: null
    property string keyPrefix: ""
    property string handleKey: ""
    property bool busy: false
    readonly property bool hasDetails: (card.holderLine || "") !== "" || (card.accountLine || "") !== ""
        || (card.remarkLine || "") !== ""
    signal toggleMask()
    signal copyNumber()
    signal copyFull()
    signal editCard()
    signal deleteCard()

    color: Theme.cardColor
    radius: 16
    implicitHeight: content.implicitHeight + 28

    ZorvelReorderArea {
        anchors.fill: parent
        list: tile.reorderList
        index: tile.rowIndex
        enabled: !tile.busy
    }

    Rectangle {
        visible: (tile.card.stripeColor || "") !== ""
        x: 0
        width: 12
        height: parent.height
        radius: 16
        color: tile.card.stripeColor || "transparent"
        Rectangle { x: 6; width: 6; height: parent.height; color: Theme.cardColor }
    }

    ColumnLayout {
        id: content
        objectName: tile.keyPrefix + "bank_card_item_" + tile.card.id
        x: 18
        y: 14
        width: tile.width - 32
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Item {
                objectName: tile.handleKey
                visible: Adaptive.isDesktop
                implicitWidth: 24
                implicitHeight: 36
                ZorvelIcon {
                    anchors.centerIn: parent
                    name: "drag_indicator_rounded"
                    color: Theme.onSurfaceVariant
                    width: 22
                    height: 22
                }
                ZorvelReorderArea {
                    anchors.fill: parent
                    list: tile.reorderList
                    index: tile.rowIndex
                    handle: true
                    enabled: !tile.busy
                }
            }
            BankCardIconAvatar {
                objectName: tile.keyPrefix + "bank_card_avatar_" + tile.card.id
                metaText: tile.card.cardColor || ""
                bankName: tile.card.cardName || ""
                cardKind: tile.card.cardType || 0
                size: 36
            }
            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: tile.card.cardName || ""
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: Theme.onSurface
            }
            Rectangle {
                radius: 8
                color: Theme.alpha(Theme.primary, 0.12)
                implicitWidth: typeLabel.implicitWidth + 14
                implicitHeight: 20
                Label { id: typeLabel; anchors.centerIn: parent; text: tile.card.typeLabel || ""; font.pixelSize: 11; color: Theme.primary; textFormat: Text.PlainText }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            TextEdit {
                objectName: tile.keyPrefix + "card_no_display_" + tile.card.id
                Layout.fillWidth: true
                readOnly: true
                selectByMouse: Adaptive.isDesktop
                text: tile.card.numberText || ""
                font.pixelSize: 22
                font.weight: Font.Medium
                font.letterSpacing: 1
                color: Theme.onSurface
            }
            ZorvelIconButton {
                objectName: tile.keyPrefix + "toggle_card_mask_" + tile.card.id
                iconName: tile.card.masked ? "visibility_outlined" : "visibility_off_rounded"
                tip: tile.card.masked ? "显示完整卡号" : "隐藏卡号"
                onClicked: tile.toggleMask()
            }
        }

        ColumnLayout {
            visible: tile.hasDetails
            Layout.fillWidth: true
            spacing: 2
            Repeater {
                model: [tile.card.holderLine || "", tile.card.accountLine || "", tile.card.remarkLine || ""]
                Label {
                    required property string modelData
                    visible: modelData !== ""
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: modelData
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: Theme.onSurfaceVariant
                }
            }
        }

        Flow {
            Layout.fillWidth: true
            spacing: 8
            ZorvelSoftButton {
                objectName: tile.keyPrefix + "copy_card_no_" + tile.card.id
                compact: true
                iconName: "content_copy_rounded"
                text: "复制卡号"
                onClicked: tile.copyNumber()
            }
            ZorvelSoftButton {
                objectName: tile.keyPrefix + "copy_card_full_" + tile.card.id
                compact: true
                iconName: "description_rounded"
                text: "复制完整信息"
                onClicked: tile.copyFull()
            }
            ZorvelIconButton {
                objectName: tile.keyPrefix + "edit_bank_card_" + tile.card.id
                iconName: "edit_outlined"
                tip: "编辑"
                enabled: !tile.busy
                onClicked: tile.editCard()
            }
            ZorvelIconButton {
                objectName: tile.keyPrefix + "delete_bank_card_" + tile.card.id
                iconName: "delete_outlined"
                tip: "删除"
                enabled: !tile.busy
                onClicked: tile.deleteCard()
            }
        }
    }
}
