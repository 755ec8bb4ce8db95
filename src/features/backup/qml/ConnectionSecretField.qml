import QtQuick
import QtQuick.Layouts
import Zorvelmoor.Ui

// A password or secret key field: hidden as dots until the eye button shows
// it (the eye only flips the view). It shows only what was typed: a stored
// secret is never put in; `hint` says that one is kept.
RowLayout {
    id: secret
    spacing: 6

    property string text: ""
    property string hint: ""
    property string fieldObjectName: ""
    property bool hidden: true
    signal edited(string text)

    ZorvelTextField {
        objectName: secret.fieldObjectName
        Layout.fillWidth: true
        text: secret.text
        placeholderText: secret.hint
        echoMode: secret.hidden ? TextInput.Password : TextInput.Normal
        passwordCharacter: "•"
        inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
        enabled: secret.enabled
        onTextEdited: secret.edited(text)
    }
    ZorvelIconButton {
        objectName: secret.fieldObjectName + "_eye"
        size: Adaptive.isDesktop ? 34 : 40
        glyphSize: 20
        iconName: secret.hidden ? "visibility_outlined" : "visibility_off_rounded"
        tip: secret.hidden ? "显示" : "隐藏"
        enabled: secret.enabled
        onClicked: secret.hidden = !secret.hidden
    }
}
