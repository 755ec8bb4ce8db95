import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// The result of the last connection test: green after a success, the error
// container's colours after a failure; hidden without a result.
Rectangle {
    id: banner
    property var result: ({ message: "", succeeded: false })
    readonly property bool succeeded: !!result && result.succeeded

    visible: !!result && result.message !== ""
    radius: 12
    implicitHeight: label.implicitHeight + 24
    color: succeeded ? Qt.rgba(0.18, 0.49, 0.2, Theme.dark ? 0.24 : 0.12) : Theme.errorContainer

    Label {
        id: label
        objectName: banner.objectName + "_text"
        x: 14
        width: banner.width - 28
        anchors.verticalCenter: parent.verticalCenter
        textFormat: Text.PlainText
        text: banner.result ? banner.result.message : ""
        wrapMode: Text.Wrap
        font.pixelSize: 13
        color: banner.succeeded ? (Theme.dark ? "#A5D6A7" : "#1B5E20") : Theme.onErrorContainer
    }
}
