import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// The frame of a hub card: tonal colour, radius 16, content inset 16; the
// header row (title and an optional compact button) and the card's own
// loading (a spinner box of `loadingHeight`) and failure line.
Rectangle {
    id: card
    property string title
    property string buttonText: ""
    property string buttonKey: ""
    property bool loading: false
    property string error: ""
    property real loadingHeight: 120
    property bool showHeader: true
    default property alias content: body.data
    signal buttonClicked()

    radius: 16
    color: Theme.tonalCardColor
    implicitHeight: column.implicitHeight + 32

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
        spacing: 10
        RowLayout {
            visible: card.showHeader
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: card.title
                font.pixelSize: 15
                font.weight: Font.Bold
                elide: Text.ElideRight
                color: Theme.onSurface
            }
            ZorvelTextButton {
                objectName: card.buttonKey
                visible: card.buttonText !== ""
                compact: true
                text: card.buttonText + " ›"
                onClicked: card.buttonClicked()
            }
        }
        Item {
            visible: card.loading
            Layout.fillWidth: true
            implicitHeight: card.loadingHeight
            BusyIndicator { anchors.centerIn: parent; width: 28; height: 28; running: card.loading }
        }
        Label {
            visible: card.error !== ""
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: card.error
            wrapMode: Text.Wrap
            color: Theme.error
        }
        ColumnLayout {
            id: body
            visible: !card.loading && card.error === ""
            Layout.fillWidth: true
            spacing: 8
        }
    }
}
