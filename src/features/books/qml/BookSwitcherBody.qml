import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// The book switcher's list: a header with the title "切换账本" and the
// manage button (the dialog also has its close button), then one row per
// book with a check mark on the current one. Closes its host with
// {bookId} for a chosen book or {manage: true} for the manage button.
FocusScope {
    id: body
    property var host
    property var books: []
    property var currentId
    // The manage button's text in the sheet form.
    property string manageLabel: "账本管理"
    readonly property bool dialogForm: Adaptive.useCenteredModalDialog

    // Everything above the list (the header's offset included), the rows,
    // and the list's bottom margin: the rows never clip.
    implicitHeight: list.y + list.contentHeight + 14

    RowLayout {
        id: header
        x: 18
        y: body.dialogForm ? 12 : 0
        width: body.width - x - 10
        height: 44
        spacing: 8
        ZorvelIcon {
            visible: body.dialogForm
            name: "book_rounded"
            color: Theme.dark ? Theme.onPrimaryContainer : Theme.primary
            implicitWidth: 20
            implicitHeight: 20
        }
        Label {
            objectName: "book-switcher-title"
            Layout.fillWidth: true
            text: "切换账本"
            font.pixelSize: 16
            font.weight: Font.DemiBold
            color: Theme.onSurface
            elide: Text.ElideRight
        }
        AbstractButton {
            id: manage
            objectName: "book-picker-manage"
            implicitHeight: 32
            implicitWidth: manageRow.implicitWidth + 16
            hoverEnabled: true
            onClicked: body.host.close({ manage: true })
            background: Rectangle {
                radius: 12
                color: manage.down ? Theme.alpha(Theme.primary, 0.14)
                     : manage.hovered ? Theme.alpha(Theme.primary, 0.08) : "transparent"
            }
            contentItem: Item { // qmllint disable deferred-property-id
                Row {
                    id: manageRow
                    anchors.centerIn: parent
                    spacing: 4
                    ZorvelIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "settings_rounded"
                        color: Theme.primary
                        width: 16; height: 16
                    }
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: body.dialogForm ? "账本管理" : body.manageLabel
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: Theme.primary
                    }
                }
            }
        }
        ZorvelCloseButton {
            objectName: "book-switcher-close"
            visible: body.dialogForm
            onClicked: body.host.close(undefined)
        }
    }
    ListView {
        id: list
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        y: header.y + header.height + 4
        height: Math.max(0, body.height - y - 14)
        clip: true
        spacing: 4
        boundsBehavior: Flickable.StopAtBounds
        model: body.books
        ScrollBar.vertical: ScrollBar { policy: list.contentHeight > list.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }
        delegate: SelectOptionTile {
            required property var modelData
            width: ListView.view.width
            option: modelData
            selected: modelData.value === body.currentId
            onClicked: body.host.close({ bookId: modelData.value }) // qmllint disable unqualified
        }
    }
}
