import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// One deposit of a free plan: the signed amount, the date with the running
// total (and whether its transfer exists, and its remark), "取消存入".
ZorvelCard {
    id: tile
    property var record: ({})
    signal cancelRequested(int depositId)
    objectName: "free_record_" + (tile.record.id !== undefined ? tile.record.id : "")

    RowLayout {
        width: parent.width
        spacing: 12
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                objectName: "free_record_title_" + tile.record.id
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: tile.record.title || ""
                color: Theme.onSurface
                font.pixelSize: 15
                font.weight: Font.Medium
                elide: Text.ElideRight
            }
            Label {
                objectName: "free_record_subtitle_" + tile.record.id
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: tile.record.subtitle || ""
                color: Theme.onSurfaceVariant
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }
        }
        ZorvelTextButton {
            objectName: "cancel_free_record_" + tile.record.id
            compact: true
            text: "取消存入"
            onClicked: tile.cancelRequested(tile.record.id)
        }
    }
}
