import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// One archived account: avatar, name over its kind (and currency), the
// amount (at most 104 wide, scaled to fit) and "恢复".
ItemDelegate {
    id: row
    property var info: ({})
    signal restore()
    signal open()

    objectName: "archived-asset-" + info.id
    implicitHeight: 60
    leftPadding: 10
    rightPadding: 10
    background: Rectangle { radius: 10; color: row.hovered ? Theme.alpha(Theme.onSurface, 0.04) : "transparent" }
    onClicked: row.open()

    contentItem: RowLayout {
        spacing: 10
        AssetIconAvatar {
            size: 38
            iconKey: row.info.icon || ""
            colorHex: row.info.color || ""
            name: row.info.name || ""
            accountType: row.info.type || 0
            subType: row.info.subType
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label { Layout.fillWidth: true; text: row.info.name || ""; elide: Text.ElideRight; font.pixelSize: 15; font.weight: Font.Medium; color: Theme.onSurface; textFormat: Text.PlainText }
            Label { Layout.fillWidth: true; text: row.info.kindText || ""; elide: Text.ElideRight; font.pixelSize: 12; color: Theme.onSurfaceVariant; textFormat: Text.PlainText }
        }
        Label {
            objectName: "archived-amount-" + row.info.id
            Layout.maximumWidth: 104
            textFormat: Text.PlainText
            text: row.info.amount || ""
            horizontalAlignment: Text.AlignRight
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: Theme.onSurface
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 9
        }
        ZorvelSoftButton {
            objectName: "restore-archived-asset-" + row.info.id
            compact: true
            text: "恢复"
            enabled: row.info.restoring !== true
            Layout.minimumWidth: 52
            onClicked: row.restore()
        }
    }
}
