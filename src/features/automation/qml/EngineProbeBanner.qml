import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// A connection test's result below its button: small semibold text on the
// secondary container for a success, on the error container for a failure.
// The text comes from the engine's reply or the client: it is shown as plain
// text, never as markup.
Rectangle {
    id: banner
    property bool succeeded: false
    property string message
    Layout.fillWidth: true
    radius: 10
    color: succeeded ? Theme.secondaryContainer : Theme.errorContainer
    implicitHeight: text.implicitHeight + 20

    Label {
        id: text
        objectName: banner.objectName !== "" ? banner.objectName + "_text" : ""
        anchors.fill: parent
        anchors.margins: 10
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
        text: banner.message
        wrapMode: Text.Wrap
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: banner.succeeded ? Theme.onSecondaryContainer : Theme.onErrorContainer
    }
}
