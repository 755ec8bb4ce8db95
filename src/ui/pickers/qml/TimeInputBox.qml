import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// One box of the dial's keyboard entry: at most two digits, centred; the
// picker state rewrites `source` to two digits when it commits.
ColumnLayout {
    id: box
    property string caption
    property string source
    signal edited(string text)
    signal submitted()
    signal focusLost()
    function forceFocus() { field.forceActiveFocus() }
    spacing: 4
    onSourceChanged: if (field.text !== source) field.text = source

    TextField {
        id: field
        objectName: box.objectName + "-field"
        Layout.preferredWidth: 88
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 32
        font.weight: Font.Bold
        maximumLength: 2
        inputMethodHints: Qt.ImhDigitsOnly
        validator: RegularExpressionValidator { regularExpression: /[0-9]{0,2}/ }
        text: box.source
        background: Rectangle {
            radius: 12
            color: Theme.alpha(Theme.onSurface, 0.05)
            border.width: field.activeFocus ? 2 : 0
            border.color: Theme.primary
        }
        onTextEdited: box.edited(text)
        onAccepted: box.submitted()
        onActiveFocusChanged: if (!activeFocus) box.focusLost()
    }
    Label {
        Layout.alignment: Qt.AlignHCenter
        textFormat: Text.PlainText
        text: box.caption
        font.pixelSize: 12
        color: Theme.onSurfaceVariant
    }
}
