import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// The foot of a scrolled form page, below its Flickable: a hairline, the
// form's refusal and the full-width save button. The refusal sits just
// above the button, outside the scrolled fields, so it shows where the user
// just clicked whatever the form's length and scroll position, at once and
// without moving the fields; hidden while empty.
ColumnLayout {
    id: footer
    // The refusal (or load error) to show; "" hides it.
    property string refusal: ""
    property alias refusalObjectName: refusalLabel.objectName
    property alias buttonObjectName: button.objectName
    property alias buttonText: button.text
    property alias buttonEnabled: button.enabled
    signal saveClicked()

    spacing: 0

    Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        color: Theme.outlineVariant
        opacity: 0.6
    }
    Label {
        id: refusalLabel
        visible: text !== ""
        textFormat: Text.PlainText
        text: footer.refusal
        Layout.fillWidth: true
        Layout.topMargin: 10
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: Theme.error
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }
    ZorvelFilledButton {
        id: button
        Layout.fillWidth: true
        Layout.margins: 12
        Layout.topMargin: refusalLabel.visible ? 8 : 12
        onClicked: footer.saveClicked()
    }
}
