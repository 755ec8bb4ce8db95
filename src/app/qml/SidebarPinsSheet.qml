pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor
import Zorvelmoor.Features
import Zorvelmoor.Ui

// "管理常用功能": tick, remove and reorder the pinned modules of the sidebar
// and rail. A centred dialog on desktop, a bottom sheet otherwise. Every
// change is saved at once, in order; closing moves the location when the
// module on screen was unpinned or newly pinned.
AdaptiveSheetOrDialog {
    id: sheet
    maxDialogWidth: 520
    maxDialogHeight: 680
    dialogObjectName: "customize_sidebar_pins_sheet"
    // A click beside a desktop dialog does not close it.
    dismissOnOutside: !Adaptive.useCenteredModalDialog

    property var editorRef: null

    function show() {
        open({})
    }

    onFinished: {
        if (editorRef)
            editorRef.finish(Adaptive.useSideNavigation, Adaptive.isExpandedWorkspace)
        editorRef = null
    }

    content: Component {
        Item {
            id: body
            property var host
            // As tall as the rows need; the modal caps it and the list scrolls.
            implicitHeight: 130 + column.implicitHeight

            SidebarPinsNotifier {
                id: editor
                isTablet: Adaptive.isTablet
                Component.onCompleted: sheet.editorRef = editor
                onSaveFailed: (message) => {
                    errorBar.text = message
                    errorBar.visible = true
                }
            }

            ColumnLayout {
                anchors.fill: parent
                spacing: 0

                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: body.host && body.host.isDialog ? 12 : 20
                    Layout.topMargin: body.host && body.host.isDialog ? 16 : 8
                    Layout.bottomMargin: 8
                    spacing: 8
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            text: "管理常用功能"
                            font.pixelSize: 18
                            font.weight: Font.DemiBold
                            color: Theme.onSurface
                        }
                        Label {
                            Layout.fillWidth: true
                            text: "勾选要固定到最左栏的模块，拖动可调整顺序"
                            font.pixelSize: 12
                            color: Theme.onSurfaceVariant
                            wrapMode: Text.Wrap
                        }
                    }
                    ZorvelFilledButton {
                        objectName: "reset_sidebar_pins_button"
                        text: "恢复默认"
                        onClicked: editor.resetToDefault()
                    }
                    ZorvelCloseButton {
                        visible: body.host && body.host.isDialog
                        onClicked: body.host.close(undefined)
                    }
                }

                Rectangle {
                    id: errorBar
                    objectName: "pins-save-error"
                    property alias text: errorLabel.text
                    visible: false
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    implicitHeight: errorLabel.implicitHeight + 16
                    radius: 10
                    color: Theme.errorContainer
                    Label {
                        textFormat: Text.PlainText
                        id: errorLabel
                        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 10 }
                        wrapMode: Text.Wrap
                        font.pixelSize: 13
                        color: Theme.onErrorContainer
                    }
                }

                Flickable {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    contentHeight: column.implicitHeight + 20
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}

                    ColumnLayout {
                        id: column
                        x: 20
                        y: 4
                        width: parent.width - 40
                        spacing: 8

                        Label {
                            textFormat: Text.PlainText
                            text: "已固定顺序（" + editor.pinned.length + " 项）"
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            color: Theme.onSurfaceVariant
                        }

                        Rectangle {
                            visible: editor.pinned.length > 0
                            Layout.fillWidth: true
                            implicitHeight: pinnedColumn.implicitHeight + 8
                            radius: 16
                            color: Theme.cardColor
                            border.color: Theme.alpha(Theme.outlineVariant, 0.5)

                            Column {
                                id: pinnedColumn
                                objectName: "customize_sidebar_pins_reorder_list"
                                anchors { left: parent.left; right: parent.right; top: parent.top; topMargin: 4 }
                                Repeater {
                                    model: editor.pinnedRows
                                    delegate: Item {
                                        id: row
                                        required property var modelData
                                        required property int index
                                        objectName: "pinned-row-" + modelData.route
                                        width: pinnedColumn.width
                                        height: 44

                                        Rectangle {
                                            anchors.fill: parent
                                            anchors.margins: 2
                                            radius: 12
                                            color: dragArea.drag.active ? Theme.surfaceContainerHigh : "transparent"
                                        }
                                        RowLayout {
                                            anchors.fill: parent
                                            anchors.leftMargin: 8
                                            anchors.rightMargin: 8
                                            spacing: 10
                                            Item {
                                                objectName: "pin-drag-" + row.modelData.route
                                                implicitWidth: 28
                                                implicitHeight: 28
                                                ZorvelIcon {
                                                    anchors.centerIn: parent
                                                    name: "drag_handle_rounded"
                                                    width: 20; height: 20
                                                    color: Theme.onSurfaceVariant
                                                }
                                                MouseArea {
                                                    id: dragArea
                                                    anchors.fill: parent
                                                    cursorShape: Qt.OpenHandCursor
                                                    property int startY: 0
                                                    onPressed: (mouse) => startY = mouse.y
                                                    onReleased: (mouse) => {
                                                        const step = Math.round((mouse.y - startY) / row.height)
                                                        const to = Math.max(0, Math.min(editor.pinned.length - 1, row.index + step))
                                                        editor.reorderPinned(row.index, to)
                                                    }
                                                }
                                            }
                                            ZorvelIcon {
                                                name: row.modelData.icon
                                                implicitWidth: 20; implicitHeight: 20
                                                color: Theme.primary
                                            }
                                            Label {
                                                Layout.fillWidth: true
                                                textFormat: Text.PlainText
                                                text: row.modelData.title
                                                elide: Text.ElideRight
                                                font.pixelSize: 14
                                                color: Theme.onSurface
                                            }
                                            ZorvelIconButton {
                                                objectName: "pin-remove-" + row.modelData.route
                                                iconName: "remove_circle_outline_rounded"
                                                size: 32
                                                glyphSize: 20
                                                tip: "取消固定"
                                                onClicked: editor.toggleRoute(row.modelData.route, false)
                                            }
                                        }
                                    }
                                }
                            }
                        }

                        Rectangle {
                            visible: editor.pinned.length === 0
                            Layout.fillWidth: true
                            implicitHeight: 48
                            radius: 12
                            color: Theme.surfaceContainer
                            Label {
                                anchors.centerIn: parent
                                text: "暂未固定常用功能，可在下方勾选任意模块"
                                font.pixelSize: 13
                                color: Theme.onSurfaceVariant
                            }
                        }

                        Repeater {
                            model: editor.groups
                            delegate: ColumnLayout {
                                id: group
                                required property var modelData
                                Layout.fillWidth: true
                                Layout.topMargin: 8
                                spacing: 6
                                Label {
                                    textFormat: Text.PlainText
                                    text: group.modelData.name
                                    font.pixelSize: 13
                                    font.weight: Font.DemiBold
                                    color: Theme.onSurfaceVariant
                                }
                                Rectangle {
                                    Layout.fillWidth: true
                                    implicitHeight: itemsColumn.implicitHeight + 8
                                    radius: 16
                                    color: Theme.cardColor
                                    border.color: Theme.alpha(Theme.outlineVariant, 0.5)
                                    Column {
                                        id: itemsColumn
                                        anchors { left: parent.left; right: parent.right; top: parent.top; topMargin: 4 }
                                        Repeater {
                                            model: group.modelData.items
                                            delegate: AbstractButton {
                                                id: tick
                                                required property var modelData
                                                objectName: "pin-toggle-" + modelData.route
                                                width: itemsColumn.width
                                                height: 40
                                                hoverEnabled: true
                                                checkable: true
                                                checked: modelData.pinned
                                                onToggled: editor.toggleRoute(modelData.route, checked)
                                                background: Rectangle {
                                                    anchors.fill: parent
                                                    anchors.margins: 2
                                                    radius: 10
                                                    color: tick.hovered ? Theme.alpha(Theme.onSurface, 0.05) : "transparent"
                                                }
                                                contentItem: RowLayout {
                                                    spacing: 10
                                                    Rectangle {
                                                        Layout.leftMargin: 12
                                                        implicitWidth: 18; implicitHeight: 18
                                                        radius: 4
                                                        color: tick.checked ? Theme.primary : "transparent"
                                                        border.width: tick.checked ? 0 : 2
                                                        border.color: Theme.onSurfaceVariant
                                                        ZorvelIcon {
                                                            anchors.centerIn: parent
                                                            visible: tick.checked
                                                            name: "check_rounded"
                                                            width: 14; height: 14
                                                            color: Theme.onPrimary
                                                        }
                                                    }
                                                    ZorvelIcon {
                                                        name: tick.modelData.icon
                                                        implicitWidth: 20; implicitHeight: 20
                                                        color: tick.checked ? Theme.primary : Theme.onSurfaceVariant
                                                    }
                                                    Label {
                                                        Layout.fillWidth: true
                                                        textFormat: Text.PlainText
                                                        text: tick.modelData.title
                                                        elide: Text.ElideRight
                                                        font.pixelSize: 14
                                                        color: Theme.onSurface
                                                    }
                                                }
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
