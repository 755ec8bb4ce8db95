import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// One record of a loan: its type, date, funding account, book and remark,
// the discount line of a discounted repayment, the amount and a delete
// button. A tap opens the record's edit dialog.
ZorvelCard {
    id: tile
    required property var modelData
    objectName: "debt_record_" + modelData.id
    signal open(string id)
    signal remove(string id, string label)

    RowLayout {
        width: parent.width
        spacing: 8
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            Label {
                textFormat: Text.PlainText
                text: tile.modelData.label
                color: Theme.onSurface
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: tile.modelData.subtitle
                color: Theme.onSurfaceVariant
                font.pixelSize: 12
                elide: Text.ElideRight
            }
            Label {
                objectName: "debt_record_discount_" + tile.modelData.id
                visible: tile.modelData.discountLine !== ""
                textFormat: Text.PlainText
                text: tile.modelData.discountLine
                color: Theme.primary
                font.pixelSize: 12
            }
        }
        Label {
            objectName: "debt_record_amount_" + tile.modelData.id
            textFormat: Text.PlainText
            text: tile.modelData.amount
            color: Theme.onSurface
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
        ZorvelIconButton {
            objectName: "delete_debt_record_" + tile.modelData.id
            iconName: "delete_outlined"
            tip: "删除流水"
            size: 34
            glyphSize: 20
            onClicked: tile.remove(tile.modelData.id, tile.modelData.label)
        }
    }
    TapHandler { onTapped: tile.open(tile.modelData.id) }
}
