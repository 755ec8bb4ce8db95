import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// Title, scrolling body and footer buttons of modal content. The form
// follows Adaptive.useCenteredModalDialog at every change: a close button and
// right-aligned buttons in the dialog form; the title alone and full-width
// buttons in the sheet form.
FocusScope {
    id: scaffold
    property var host
    property string title
    default property alias body: bodyColumn.data
    property list<Item> actions

    readonly property bool dialogForm: Adaptive.useCenteredModalDialog
    implicitHeight: layout.implicitHeight + layout.anchors.topMargin + layout.anchors.bottomMargin

    ColumnLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        anchors.topMargin: scaffold.dialogForm ? 16 : 8
        anchors.bottomMargin: scaffold.dialogForm ? 20 : 14
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Label {
                objectName: "zorvel-modal-title"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: scaffold.title
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: Theme.onSurface
                elide: Text.ElideRight
            }
            ZorvelCloseButton {
                objectName: "zorvel-modal-close"
                visible: scaffold.dialogForm
                onClicked: if (scaffold.host) scaffold.host.close(undefined)
            }
        }
        Item { implicitHeight: scaffold.dialogForm ? 12 : 10 }
        Flickable {
            id: flick
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: contentHeight
            contentHeight: bodyColumn.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: flick.contentHeight > flick.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }
            Column {
                id: bodyColumn
                width: flick.width
            }
        }
        Item {
            visible: scaffold.actions.length > 0
            implicitHeight: scaffold.dialogForm ? 20 : 12
        }
        ZorvelActionBar {
            Layout.fillWidth: true
            visible: scaffold.actions.length > 0
            items: scaffold.actions // qmllint disable type
            sheetForm: !scaffold.dialogForm
        }
    }
}
