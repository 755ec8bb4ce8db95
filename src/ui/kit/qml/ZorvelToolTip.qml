import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// The style's tool tip with its text drawn as plain text, for a tip that
// shows a text from the data (a book's name, a server's message): the
// attached ToolTip guesses markup from its text.
ToolTip {
    id: tip

    contentItem: Text {
        text: tip.text
        textFormat: Text.PlainText
        font: tip.font
        wrapMode: Text.Wrap
        color: tip.Material.foreground
    }
}
