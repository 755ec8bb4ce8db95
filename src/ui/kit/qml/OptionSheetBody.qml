import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// Content of the option modal: header and the option list page.
FocusScope {
    id: body
    property var host
    property var items: []
    property var selected
    property string title
    readonly property bool dialogForm: Adaptive.useCenteredModalDialog
    // The list starts below the header row (at its y); counting only the
    // row's height cut the last option short.
    implicitHeight: headerRow.y + headerRow.height + list.contentHeight + (dialogForm ? 20 : 16)

    RowLayout {
        id: headerRow
        x: body.dialogForm ? 20 : 16
        y: body.dialogForm ? 14 : 6
        width: body.width - x - (body.dialogForm ? 10 : 16)
        height: 36 + 10
        spacing: 8
        Label {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 8
            textFormat: Text.PlainText
            text: body.title
            font.pixelSize: 16
            font.weight: Font.DemiBold
            color: Theme.onSurface
            elide: Text.ElideRight
        }
        ZorvelCloseButton {
            Layout.alignment: Qt.AlignTop
            visible: body.dialogForm
            onClicked: body.host.close(undefined)
        }
    }
    Flickable {
        id: list
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        anchors.top: parent.top
        anchors.topMargin: headerRow.y + headerRow.height
        anchors.leftMargin: body.dialogForm ? 20 : 16
        anchors.rightMargin: body.dialogForm ? 20 : 16
        anchors.bottomMargin: body.dialogForm ? 20 : 16
        contentHeight: page.implicitHeight + 4
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ZorvelOptionListPage {
            id: page
            y: 4
            width: list.width
            items: body.items
            selected: body.selected
            onChosen: value => body.host.close({ picked: true, value: value })
        }
    }
}
