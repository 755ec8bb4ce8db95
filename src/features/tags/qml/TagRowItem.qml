import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// One tag row of the tags page: the drag handle (desktop), the icon (a
// label in the tag's colour; a starred folder for a group; an eye-off icon
// when hidden), the name (struck through when hidden), the count badge, and
// for a group "标签组", the fold toggle and "添加子标签"; then the menu. A tap
// opens the tag's statistics.
Item {
    id: item
    property var row: ({})
    property int rowIndex: -1
    property ZorvelReorderableList reorderList: null
    signal tapped()
    signal toggleRequested()
    signal addChildRequested()
    signal menuRequested(Item anchor)

    readonly property bool isGroup: item.row.group === true
    readonly property bool isHidden: item.row.hidden === true
    readonly property color iconColor: item.isHidden ? Theme.outline
                                       : (item.row.hasColor ? item.row.color : Theme.onSurfaceVariant)

    implicitHeight: item.isGroup ? 62 : (item.row.child ? 50 : 54)

    Item {
        objectName: "tag-" + (item.row.name || "")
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
        anchors.leftMargin: item.row.child ? 36 : 8
        anchors.rightMargin: 6
        spacing: 10

        Item {
            objectName: "tag-drag-handle-" + item.row.id
            visible: Adaptive.isDesktop
            implicitWidth: 24
            Layout.fillHeight: true
            ZorvelIcon {
                anchors.centerIn: parent
                name: "drag_indicator_rounded"
                color: Theme.outline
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
        ZorvelIcon {
            name: item.isHidden ? "visibility_off_rounded"
                  : (item.isGroup ? "folder_special_rounded"
                     : ((item.row.child || item.row.hasColor) ? "label_rounded" : "label_outlined"))
            color: item.iconColor
            implicitWidth: item.isGroup ? 24 : 22
            implicitHeight: implicitWidth
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                Rectangle {
                    objectName: "tag-dot-" + item.row.id
                    visible: item.isGroup && item.row.hasColor && !item.isHidden
                    implicitWidth: 8
                    implicitHeight: 8
                    radius: 4
                    color: item.row.hasColor ? item.row.color : "transparent"
                }
                Label {
                    Layout.fillWidth: implicitWidth > width
                    Layout.maximumWidth: implicitWidth
                    textFormat: Text.PlainText
                    text: item.row.name || ""
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: item.row.child ? 14 : 15
                    font.weight: item.isGroup ? Font.Bold : Font.Normal
                    font.strikeout: item.isHidden
                    color: item.isHidden ? Theme.onSurfaceVariant : Theme.onSurface
                }
                TagCountBadge {
                    visible: !item.isGroup
                    row: item.row
                }
                Item { Layout.fillWidth: true }
                ZorvelIconButton {
                    objectName: "toggle-expand-tag-" + item.row.id
                    visible: item.isGroup && item.row.hasChildren === true
                    iconName: item.row.expanded ? "expand_less_rounded" : "expand_more_rounded"
                    tip: item.row.expanded ? "收起" : "展开"
                    implicitWidth: 28
                    implicitHeight: 28
                    onClicked: item.toggleRequested()
                }
            }
            RowLayout {
                visible: item.isGroup || item.isHidden
                spacing: 6
                Label {
                    visible: item.isGroup
                    text: "标签组"
                    font.pixelSize: 12
                    color: Theme.onSurfaceVariant
                }
                TagCountBadge {
                    visible: item.isGroup
                    row: item.row
                }
                Label {
                    visible: item.isHidden
                    text: "已隐藏"
                    font.pixelSize: 12
                    color: Theme.onSurfaceVariant
                }
            }
        }
        ZorvelIconButton {
            objectName: "add-subtag-" + item.row.id
            visible: item.isGroup
            iconName: "add_circle_outline_rounded"
            tip: "添加子标签"
            onClicked: item.addChildRequested()
        }
        ZorvelIconButton {
            id: menuButton
            objectName: "tag-menu-" + item.row.id
            iconName: "more_vert_rounded"
            tip: "更多"
            onClicked: item.menuRequested(menuButton)
        }
    }
}
