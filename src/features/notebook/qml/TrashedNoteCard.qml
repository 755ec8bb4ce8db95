import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// A note of the trash: display title, preview, when it was trashed, and its
// two actions (no tap action of its own).
ZorvelCard {
    id: card
    property int noteId: 0
    property string displayTitle
    property string snippet
    property string timeText
    property bool busy: false
    signal restoreRequested()
    signal deleteRequested()
    objectName: "trash_note_card_" + noteId

    ColumnLayout {
        width: parent.width
        spacing: 6
        Label {
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: card.displayTitle
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Theme.onSurface
            elide: Text.ElideRight
        }
        Label {
            Layout.fillWidth: true
            visible: card.snippet !== ""
            textFormat: Text.PlainText
            text: card.snippet
            color: Theme.onSurfaceVariant
            font.pixelSize: 13
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: card.timeText
                color: Theme.onSurfaceVariant
                font.pixelSize: 12
                elide: Text.ElideRight
            }
            ZorvelSoftButton {
                objectName: "restore_note_" + card.noteId
                compact: true
                iconName: "restore"
                text: "恢复"
                onClicked: card.restoreRequested()
            }
            ZorvelSoftButton {
                objectName: "delete_note_permanently_" + card.noteId
                compact: true
                iconName: "delete_forever"
                text: "彻底删除"
                destructive: true
                onClicked: card.deleteRequested()
            }
        }
    }
}
