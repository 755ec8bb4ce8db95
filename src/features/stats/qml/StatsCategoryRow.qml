import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// One ranking row: avatar, name (with "直属" on a parent's own bills), bill
// count, amount and share, a share bar, and, when expandable, its children
// behind the chevron. The expanded state stays with the row's position.
ColumnLayout {
    id: rowItem
    property var row: ({})
    property bool expandable: false
    property bool expanded: false
    signal opened()

    objectName: "category-row-" + row.categoryId
    spacing: 4

    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        AbstractButton {
            id: main
            objectName: "category-row-main-" + rowItem.row.categoryId
            Layout.fillWidth: true
            implicitHeight: 52
            hoverEnabled: true
            onClicked: rowItem.opened()
            background: Rectangle { radius: 10; color: Theme.onSurface; opacity: main.hovered ? 0.04 : 0 }
            contentItem: RowLayout { // qmllint disable deferred-property-id
                spacing: 10
                CategoryIconAvatar {
                    size: 36
                    iconKey: rowItem.row.iconKey || ""
                    parentIconKey: rowItem.row.parentIconKey || ""
                    colorHex: rowItem.row.colorHex || ""
                    name: rowItem.row.name || ""
                    darkTheme: Theme.dark
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    RowLayout {
                        spacing: 6
                        Label {
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: rowItem.row.name || ""
                            font.weight: Font.Bold
                            elide: Text.ElideRight
                            color: Theme.onSurface
                        }
                        Rectangle {
                            visible: !!rowItem.row.isDirect
                            radius: 6
                            color: Theme.secondaryContainer
                            implicitWidth: directText.implicitWidth + 10
                            implicitHeight: directText.implicitHeight + 2
                            Label { id: directText; anchors.centerIn: parent; text: "直属"; font.pixelSize: 10; color: Theme.onSecondaryContainer }
                        }
                    }
                    Label {
                        objectName: "category-row-count-" + rowItem.row.categoryId
                        textFormat: Text.PlainText
                        text: rowItem.row.count + " 笔"
                        font.pixelSize: 12
                        color: Theme.onSurfaceVariant
                    }
                }
                ColumnLayout {
                    Layout.maximumWidth: 120
                    spacing: 2
                    Label {
                        Layout.alignment: Qt.AlignRight
                        Layout.maximumWidth: 120
                        textFormat: Text.PlainText
                        text: rowItem.row.amountText || ""
                        font.weight: Font.Bold
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 10
                        color: Theme.onSurface
                    }
                    Label {
                        Layout.alignment: Qt.AlignRight
                        textFormat: Text.PlainText
                        text: rowItem.row.ratioText || ""
                        font.pixelSize: 12
                        color: Theme.primary
                    }
                }
            }
        }
        ZorvelIconButton {
            objectName: "category-row-expand-" + rowItem.row.categoryId
            visible: rowItem.expandable
            iconName: rowItem.expanded ? "expand_less_rounded" : "expand_more_rounded"
            tip: rowItem.expanded ? "收起" : "展开"
            onClicked: rowItem.expanded = !rowItem.expanded
        }
        Item { visible: !rowItem.expandable; implicitWidth: 8 }
    }

    Rectangle {
        Layout.fillWidth: true
        Layout.leftMargin: 46
        Layout.rightMargin: 8
        implicitHeight: 4
        radius: 2
        color: Theme.surfaceContainerHighest
        Rectangle {
            objectName: "category-row-bar-" + rowItem.row.categoryId
            readonly property real fraction: Math.min(1, Math.max(0.01, (rowItem.row.ratio || 0) / 10000))
            width: parent.width * fraction
            height: parent.height
            radius: 2
            color: rowItem.row.color || Theme.primary
        }
    }

    Repeater {
        model: rowItem.expandable && rowItem.expanded ? rowItem.row.children : []
        RowLayout {
            id: entryRow
            required property var modelData
            objectName: "category-child-row-" + modelData.categoryId
            Layout.fillWidth: true
            Layout.leftMargin: 44
            Layout.rightMargin: 8
            spacing: 8
            CategoryIconAvatar {
                size: 22
                iconKey: entryRow.modelData.iconKey || ""
                parentIconKey: rowItem.row.iconKey || "" // qmllint disable unqualified
                colorHex: entryRow.modelData.colorHex || rowItem.row.colorHex || ""
                name: entryRow.modelData.name
                darkTheme: Theme.dark
            }
            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: entryRow.modelData.name
                font.weight: entryRow.modelData.isDirect ? Font.Bold : Font.Normal
                elide: Text.ElideRight
                color: Theme.onSurface
            }
            Label {
                objectName: "category-child-count-" + entryRow.modelData.categoryId
                textFormat: Text.PlainText
                text: entryRow.modelData.count + "笔"
                font.pixelSize: 12
                color: Theme.onSurfaceVariant
            }
            Label {
                Layout.maximumWidth: 136
                text: Kit.markupEscaped(entryRow.modelData.amountText) + "  <font color='" + Theme.primary + "'>"
                      + Kit.markupEscaped(entryRow.modelData.ratioText) + "</font>"
                textFormat: Text.StyledText
                font.pixelSize: 12
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 9
                color: Theme.onSurface
            }
        }
    }
}
