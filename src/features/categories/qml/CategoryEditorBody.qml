import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The category editor: the name (focused on opening) and the look, resolved
// from the picked icon and colour or else from the typed name (joined to the
// parent's name for a sub-category) on every change; the preview row opens
// the icon and colour picker. Closes its host with {name, icon, colorHex}.
FocusScope {
    id: body
    property var host
    property string title
    property string confirmLabel
    property string nameKey
    property string saveKey
    property int categoryType: 0
    property string initialName: ""
    property string initialIcon: ""
    property string initialColor: ""
    property string parentName: ""
    property CategoriesNotifier vm: null
    property string icon: initialIcon
    property string colorHex: initialColor
    readonly property var look: vm ? vm.editorLook(colorHex, icon, nameField.text, parentName, categoryType) : ({})

    implicitHeight: scaffold.implicitHeight
    Component.onCompleted: {
        nameField.text = initialName
        nameField.forceActiveFocus()
    }

    CategoryVisualPicker {
        id: picker
        onFinished: result => {
            if (!result) return
            body.colorHex = result.colorHex
            body.icon = result.icon
        }
    }

    ZorvelModalScaffold {
        id: scaffold
        anchors.fill: parent
        host: body.host
        title: body.title
        actions: [
            ZorvelSoftButton {
                text: "取消"
                onClicked: body.host.close(undefined)
            },
            ZorvelFilledButton {
                objectName: body.saveKey
                text: body.confirmLabel
                onClicked: body.host.close({ name: nameField.text.trim(), icon: body.look.icon,
                                             colorHex: body.look.colorHex })
            }
        ]

        ColumnLayout {
            width: parent.width
            spacing: 12
            ZorvelTextField {
                id: nameField
                objectName: body.nameKey
                Layout.fillWidth: true
                placeholderText: "分类名称"
            }
            AbstractButton {
                id: previewRow
                objectName: "category-visual-picker-trigger"
                Layout.fillWidth: true
                implicitHeight: 60
                hoverEnabled: true
                onClicked: picker.openFor(body.categoryType, body.colorHex, body.icon, nameField.text.trim())
                background: Rectangle {
                    radius: 14
                    color: previewRow.hovered ? Theme.surfaceContainerHigh : Theme.surfaceContainer
                }
                contentItem: RowLayout { // qmllint disable deferred-property-id
                    spacing: 12
                    Item { implicitWidth: 2 }
                    CategoryIconAvatar {
                        size: 38
                        iconKey: body.look.icon || "" // qmllint disable unqualified
                        colorHex: body.look.colorHex || "" // qmllint disable unqualified
                        name: nameField.text // qmllint disable unqualified
                        categoryType: body.categoryType // qmllint disable unqualified
                        darkTheme: Theme.dark
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label { text: "图标与配色"; font.pixelSize: 14; color: Theme.onSurface }
                        Label {
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: body.look.label || "" // qmllint disable unqualified
                            elide: Text.ElideRight
                            font.pixelSize: 12
                            color: Theme.onSurfaceVariant
                        }
                    }
                    ZorvelIcon {
                        name: "chevron_right_rounded"
                        color: Theme.onSurfaceVariant
                        implicitWidth: 20
                        implicitHeight: 20
                    }
                    Item { implicitWidth: 4 }
                }
            }
        }
    }
}
