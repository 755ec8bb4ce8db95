import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// A note of the notes list: display title, a two-line preview and the last
// change; a tap anywhere but the trash button opens it.
ZorvelCard {
    id: card
    property int noteId: 0
    property string displayTitle
    property string snippet
    property string timeText
    signal tapped()
    signal trashRequested()
    objectName: "note_card_" + noteId

    TapHandler { onTapped: card.tapped() }
    HoverHandler { cursorShape: Qt.PointingHandCursor }

    RowLayout {
        width: parent.width
        spacing: 8
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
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
            Label {
                textFormat: Text.PlainText
                text: card.timeText
                color: Theme.onSurfaceVariant
                font.pixelSize: 11
            }
        }
        ZorvelIconButton {
            objectName: "trash_note_" + card.noteId
            Layout.alignment: Qt.AlignTop
            iconName: "delete_outlined"
            tip: "移入回收站"
            onClicked: card.trashRequested()
        }
    }
}
