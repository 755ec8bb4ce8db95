import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// The message card of an account's statement section: the section's error
// in the error colour, else its empty text; hidden when it has neither.
ZorvelCard {
    id: card
    property var section: ({})
    // Whether the empty text shows here (the flow section has its own
    // empty state).
    property bool showsEmptyText: true
    readonly property string errorText: card.section.error || ""
    readonly property string emptyText: card.showsEmptyText ? (card.section.emptyText || "") : ""

    objectName: "asset-section-message"
    visible: errorText !== "" || emptyText !== ""
    Label {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: card.errorText !== "" ? card.errorText : card.emptyText
        color: card.errorText !== "" ? Theme.error : Theme.onSurfaceVariant
    }
}
