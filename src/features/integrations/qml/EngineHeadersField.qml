import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// The custom-header field of an engine section: one header a line as
// "Header-Name: 值". While hidden (the start) the text is masked and one line
// high; shown, it grows from one to two lines. The eye button asks to flip
// the view.
ColumnLayout {
    id: field
    property string text
    property bool hidden: true
    property string fieldObjectName
    property string toggleObjectName
    signal edited(string text)
    signal toggleRequested()

    spacing: 6

    EngineFieldLabel { text: "自定义请求头" }
    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        ZorvelTextField {
            objectName: field.hidden ? field.fieldObjectName : ""
            visible: field.hidden
            Layout.fillWidth: true
            text: field.text
            enabled: field.enabled
            placeholderText: "可选，每行一条 Header-Name: 值"
            echoMode: TextInput.Password
            passwordCharacter: "•"
            inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
            onTextEdited: field.edited(text)
        }
        TextArea {
            id: shown
            objectName: field.hidden ? "" : field.fieldObjectName
            visible: !field.hidden
            Layout.fillWidth: true
            implicitHeight: Math.min(2 * 20, Math.max(20, contentHeight)) + topPadding + bottomPadding
            text: field.text
            enabled: field.enabled
            wrapMode: TextEdit.WrapAnywhere
            placeholderText: "可选，每行一条 Header-Name: 值"
            inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhMultiLine
            font.pixelSize: 15
            color: enabled ? Theme.onSurface : Theme.alpha(Theme.onSurface, 0.38)
            placeholderTextColor: Theme.onSurfaceVariant
            leftPadding: 14
            rightPadding: 14
            topPadding: 10
            bottomPadding: 10
            background: Rectangle { radius: 12; color: Theme.nestedSurfaceColor }
            onTextChanged: if (activeFocus) field.edited(text)
        }
        ZorvelIconButton {
            objectName: field.toggleObjectName
            Layout.alignment: Qt.AlignTop
            size: Adaptive.isDesktop ? 34 : 40
            glyphSize: 20
            iconName: field.hidden ? "visibility_outlined" : "visibility_off_rounded"
            tip: field.hidden ? "显示请求头" : "隐藏请求头"
            enabled: field.enabled
            onClicked: field.toggleRequested()
        }
    }
}
