import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// One category row: the drag handle (desktop), the avatar (dimmed when
// hidden), the name (struck through when hidden; a chevron for a parent
// with sub-categories), "已隐藏", and the menu button.
Item {
    id: item
    property var row: ({})
    property int rowIndex: -1
    property ZorvelReorderableList reorderList: null
    property bool sub: false
    signal tapped()
    signal menuRequested(Item anchor)

    implicitHeight: sub ? 52 : 60

    Item {
        objectName: "category-" + item.row.name
        anchors.fill: parent
    }
    ZorvelReorderArea {
        anchors.fill: parent
        list: item.reorderList
        index: item.rowIndex
        onTapped: item.tapped()
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: item.sub ? 28 : 8
        anchors.rightMargin: 6
        spacing: 10

        Item {
            objectName: "cat-drag-handle-" + item.row.id
            visible: Adaptive.isDesktop
            implicitWidth: 28
            Layout.fillHeight: true
            ZorvelIcon {
                anchors.centerIn: parent
                name: "drag_indicator_rounded"
                color: Theme.onSurfaceVariant
                width: 20
                height: 20
            }
            ZorvelReorderArea {
                anchors.fill: parent
                list: item.reorderList
                index: item.rowIndex
                handle: true
            }
        }
        CategoryIconAvatar {
            size: item.sub ? (Adaptive.isDesktop ? 30 : 32) : (Adaptive.isDesktop ? 36 : 38)
            iconKey: item.row.icon || ""
            parentIconKey: item.row.parentIcon || ""
            colorHex: item.row.avatarColor || ""
            name: item.row.avatarName || ""
            categoryType: item.row.type || 0
            hidden: item.row.hidden === true
            darkTheme: Theme.dark
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1
            RowLayout {
                Layout.fillWidth: true
                spacing: 4
                Label {
                    Layout.fillWidth: implicitWidth > width
                    Layout.maximumWidth: implicitWidth
                    textFormat: Text.PlainText
                    text: item.row.name || ""
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: item.sub ? 14 : 15
                    font.weight: item.sub ? Font.Normal : Font.Medium
                    font.strikeout: item.row.hidden === true
                    color: item.row.hidden ? Theme.onSurfaceVariant : Theme.onSurface
                }
                ZorvelIcon {
                    objectName: "toggle-expand-cat-" + item.row.id
                    visible: item.row.hasChildren === true
                    name: item.row.expanded ? "expand_less_rounded" : "expand_more_rounded"
                    color: Theme.onSurfaceVariant
                    implicitWidth: 18
                    implicitHeight: 18
                }
                Item { Layout.fillWidth: true }
            }
            Label {
                visible: item.row.hidden === true
                text: "已隐藏"
                font.pixelSize: 12
                color: Theme.onSurfaceVariant
            }
        }
        ZorvelIconButton {
            id: menuButton
            objectName: "cat-menu-" + item.row.id
            iconName: "more_vert_rounded"
            tip: "更多"
            onClicked: item.menuRequested(menuButton)
        }
    }
}
