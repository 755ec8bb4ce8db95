import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// One PIN input of the lock's dialogs: a label above, the digits hidden
// behind "•", digits only, at most `length` of them, a numeric keyboard.
ColumnLayout {
    id: field
    property alias label: caption.text
    property int length: 4
    property alias text: input.text
    property string errorText: ""
    property alias inputObjectName: input.objectName
    signal accepted()

    function focusInput() { input.forceActiveFocus() }
    function clear() { input.clear() }

    spacing: 6
    onLengthChanged: if (input.text.length > length) input.text = input.text.slice(0, length)

    Label {
        textFormat: Text.PlainText
        id: caption
        font.pixelSize: 13
        color: Theme.onSurfaceVariant
    }
    ZorvelTextField {
        id: input
        Layout.fillWidth: true
        echoMode: TextInput.Password
        passwordCharacter: "•"
        maximumLength: field.length
        inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
        validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
        hasError: field.errorText !== ""
        onAccepted: field.accepted()
    }
    Label {
        objectName: input.objectName + "_error"
        Layout.fillWidth: true
        visible: field.errorText !== ""
        textFormat: Text.PlainText
        text: field.errorText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: Theme.error
    }
}
