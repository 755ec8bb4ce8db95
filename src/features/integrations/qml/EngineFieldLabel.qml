import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// The small label above a field of the engine settings sections.
Label {
    textFormat: Text.PlainText
    color: Theme.onSurfaceVariant
    font.pixelSize: 12
    font.weight: Font.Medium
}
