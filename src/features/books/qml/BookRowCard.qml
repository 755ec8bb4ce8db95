import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// One book of the books page: the bookmark (filled for the current book),
// the name with the "当前" badge, "每月 N 日起始", the menu button and the
// drag handle. A tap on any other book asks to make it current.
Rectangle {
    id: card
    property var book: ({})
    property int rowIndex: -1
    property ZorvelReorderableList reorderList: null
    signal activated()
    signal menuRequested(Item anchor)

    objectName: "book-row-" + book.id
    color: Theme.cardColor
    radius: 16
    implicitHeight: 68

    ZorvelReorderArea {
        anchors.fill: parent
        list: card.reorderList
        index: card.rowIndex
        onTapped: card.activated()
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 6
        spacing: 12
        ZorvelIcon {
            objectName: card.book.current ? "book-icon-current" : "book-icon"
            name: card.book.current ? "bookmark_rounded" : "bookmark_border_rounded"
            color: card.book.current ? Theme.primary : Theme.onSurfaceVariant
            implicitWidth: 24
            implicitHeight: 24
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Label {
                    Layout.fillWidth: implicitWidth > width
                    Layout.maximumWidth: implicitWidth
                    textFormat: Text.PlainText
                    text: card.book.name || ""
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: Theme.onSurface
                }
                Rectangle {
                    objectName: "book-current-badge"
                    visible: card.book.current === true
                    radius: 8
                    color: Theme.alpha(Theme.primary, 0.12)
                    implicitWidth: badge.implicitWidth + 14
                    implicitHeight: 20
                    Label { id: badge; anchors.centerIn: parent; text: "当前"; font.pixelSize: 11; color: Theme.primary }
                }
                Item { Layout.fillWidth: true }
            }
            Label {
                textFormat: Text.PlainText
                text: card.book.subtitle || ""
                font.pixelSize: 12
                color: Theme.onSurfaceVariant
                elide: Text.ElideRight
            }
        }
        ZorvelIconButton {
            id: menuButton
            objectName: "book-menu-" + card.book.id
            iconName: "more_vert_rounded"
            tip: "更多"
            onClicked: card.menuRequested(menuButton)
        }
        Item {
            objectName: "book-drag-handle-" + card.book.id
            implicitWidth: 32
            Layout.fillHeight: true
            ZorvelIcon {
                anchors.centerIn: parent
                name: "drag_indicator_rounded"
                color: Theme.onSurfaceVariant
                width: 22
                height: 22
            }
            ZorvelReorderArea {
                anchors.fill: parent
                list: card.reorderList
                index: card.rowIndex
                handle: true
            }
        }
    }
}
