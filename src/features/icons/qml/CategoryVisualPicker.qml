import QtQuick
import Zorvelmoor.Features
import QtQuick.Controls
import QtQuick.Layouts

// Picks a category's icon and colour. Open it with openFor(); `finished`
// carries {colorHex, icon}, or null when dismissed.
Dialog {
    id: picker
    objectName: "categoryVisualPicker"

    property int categoryType: 0
    property string previewName: ""
    property string iconKey: ""
    property string colorHex: ""
    property bool colorLocked: false
    property bool confirmed: false
    signal finished(var result)

    function openFor(type, colorText, key, name) {
        const visual = IconVisuals.category(colorText || "", key || "", name || "", type, "")
        categoryType = type
        iconKey = visual.key
        colorHex = visual.colorHex
        colorLocked = (colorText || "").trim() !== ""
        previewName = (name || "").trim() === "" ? "分类预览" : name.trim()
        confirmed = false
        open()
    }

    function confirm() {
        confirmed = true
        finished({ colorHex: colorHex, icon: iconKey })
        close()
    }

    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(520, (Overlay.overlay ? Overlay.overlay.width : 568) - 48)
    height: Math.min(650, (Overlay.overlay ? Overlay.overlay.height : 698) - 48)
    padding: 16
    closePolicy: Popup.CloseOnEscape
    onClosed: if (!confirmed) finished(null)

    background: Rectangle { radius: 20; color: "#FFFBFE" }

    header: RowLayout {
        spacing: 12
        CategoryIconAvatar {
            Layout.leftMargin: 16
            Layout.topMargin: 16
            size: 42
            iconKey: picker.iconKey
            colorHex: picker.colorHex
            name: picker.previewName
            categoryType: picker.categoryType
            selected: true
        }
        ColumnLayout {
            Layout.topMargin: 16
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: picker.previewName
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 16
                font.weight: Font.DemiBold
            }
            Label { text: "选择分类图标与配色"; font.pixelSize: 12; color: "#625B71" }
        }
        Button {
            objectName: "visual-picker-confirm"
            Layout.topMargin: 16
            text: "确定"
            highlighted: true
            onClicked: picker.confirm()
        }
        ToolButton {
            objectName: "visual-picker-close"
            Layout.topMargin: 16
            Layout.rightMargin: 8
            contentItem: ZorvelIcon { name: "close_rounded"; width: 20; height: 20 }
            onClicked: picker.close()
        }
    }

    contentItem: ColumnLayout {
        spacing: 12

        VisualPaletteRow {
            Layout.fillWidth: true
            currentColor: picker.colorHex
            onPicked: (hex) => { picker.colorHex = hex; picker.colorLocked = true }
        }

        ListView {
            id: groups
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 12
            model: IconVisuals.categoryGroups()

            delegate: Column {
                id: group
                required property var modelData
                width: groups.width
                spacing: 8

                Label { text: group.modelData.label; font.pixelSize: 13; font.weight: Font.DemiBold }

                Flow {
                    id: grid
                    readonly property int columns: Math.max(1, Math.ceil((width + 8) / (76 + 8)))
                    readonly property real tileWidth: Math.floor((width - (columns - 1) * 8) / columns)
                    width: parent.width
                    spacing: 8

                    Repeater {
                        model: group.modelData.entries
                        delegate: VisualPickerTile {
                            required property var modelData
                            objectName: "visual-icon-" + modelData.key
                            width: grid.tileWidth
                            categoryTile: true
                            iconKey: modelData.key
                            label: modelData.label
                            selected: picker.iconKey === modelData.key
                            colorHex: selected ? picker.colorHex : modelData.colorHex
                            onTapped: {
                                picker.iconKey = modelData.key
                                if (!picker.colorLocked)
                                    picker.colorHex = modelData.colorHex
                            }
                        }
                    }
                }
            }
        }
    }
}
