import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// Title column of a settings row: title (15 px, weight 500, one line) and an
// optional wrapping subtitle; dimmed when disabled.
Column {
    id: col
    property string title
    property string subtitle
    property bool rowEnabled: true
    property color titleColor: Theme.onSurface
    spacing: 2

    Label {
        width: parent.width
        textFormat: Text.PlainText
        text: col.title
        font.pixelSize: 15
        font.weight: Font.Medium
        color: col.rowEnabled ? col.titleColor : Theme.alpha(col.titleColor, 0.38)
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    Label {
        visible: col.subtitle !== ""
        width: parent.width
        textFormat: Text.PlainText
        text: col.subtitle
        font.pixelSize: 12
        lineHeight: 1.35
        color: col.rowEnabled ? Theme.onSurfaceVariant : Theme.alpha(Theme.onSurfaceVariant, 0.45)
        wrapMode: Text.Wrap
    }
}
