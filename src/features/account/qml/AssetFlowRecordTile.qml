import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// One record of an account's flow: the record's avatar (its category's
// look, or its type's), title, date and subtitle, the amount (green when it
// adds) and, in reconciliation mode, the balance after it. A click opens
// the record.
ItemDelegate {
    id: tile
    property var record: ({})
    signal open(string id)

    objectName: "flow-record-" + (record.id || "")
    Layout.fillWidth: true
    implicitHeight: Math.max(56, row.implicitHeight + 12)
    leftPadding: 16
    rightPadding: 16
    hoverEnabled: true
    background: Rectangle { color: tile.hovered ? Theme.alpha(Theme.onSurface, 0.04) : "transparent"; radius: 10 }
    onClicked: tile.open(tile.record.id)

    contentItem: RowLayout { // qmllint disable deferred-property-id
        id: row
        spacing: 12
        RecordTypeIconAvatar {
            size: 40
            recordType: tile.record.type || 0
            recordSubType: tile.record.subType || 0
            categoryName: tile.record.category || ""
            categoryIconKey: tile.record.icon || ""
            parentIconKey: tile.record.parentIcon || ""
            colorHex: tile.record.color || ""
            refund: !!tile.record.negative
            darkTheme: Theme.dark
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: tile.record.title || ""
                elide: Text.ElideRight
                color: Theme.onSurface
                font.pixelSize: 15
            }
            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: tile.record.subtitle || ""
                elide: Text.ElideRight
                color: Theme.onSurfaceVariant
                font.pixelSize: 12
            }
        }
        ColumnLayout {
            Layout.maximumWidth: 140
            spacing: 2
            Label {
                objectName: "flow-record-amount-" + (tile.record.id || "")
                Layout.alignment: Qt.AlignRight
                textFormat: Text.PlainText
                text: tile.record.amount || ""
                font.pixelSize: 15
                font.weight: Font.DemiBold
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 10
                color: tile.record.positive ? (Theme.dark ? "#81C784" : "#388E3C") : Theme.onSurface
            }
            Label {
                objectName: "flow-record-balance-" + (tile.record.id || "")
                visible: (tile.record.balance || "") !== ""
                Layout.alignment: Qt.AlignRight
                textFormat: Text.PlainText
                text: tile.record.balance || ""
                font.pixelSize: 11
                color: Theme.outline
            }
        }
    }
}
