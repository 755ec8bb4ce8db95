import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// Picks a category's icon and colour: a centred dialog where the window
// asks for one, a bottom sheet otherwise. Open it with openFor();
// `finished` carries {colorHex, icon}, or undefined when dismissed.
AdaptiveSheetOrDialog {
    id: picker
    objectName: "categoryVisualPicker"
    maxDialogWidth: 520
    maxDialogHeight: 650
    sheetMaxHeightRatio: 0.82
    dialogObjectName: "category-visual-picker-dialog"
    // A click beside a desktop dialog does not close it.
    dismissOnOutside: !Adaptive.useCenteredModalDialog

    property int categoryType: 0
    property string previewName: ""
    property string iconKey: ""
    property string colorHex: ""
    property bool colorLocked: false

    function openFor(type, colorText, key, name) {
        const visual = IconVisuals.category(colorText || "", key || "", name || "", type, "")
        categoryType = type
        iconKey = visual.key
        colorHex = visual.colorHex
        colorLocked = (colorText || "").trim() !== ""
        previewName = (name || "").trim() === "" ? "分类预览" : name.trim()
        open({})
    }

    function confirm() {
        close({ colorHex: colorHex, icon: iconKey })
    }

    content: Component {
        Item {
            id: body
            property var host
            // As tall as the modal allows; the icon list scrolls.
            implicitHeight: 650

            ColumnLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                anchors.topMargin: body.host && body.host.isDialog ? 16 : 4
                anchors.bottomMargin: 12
                spacing: 12

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    CategoryIconAvatar {
                        objectName: "visual-picker-preview"
                        size: 42
                        iconKey: picker.iconKey // qmllint disable unqualified
                        colorHex: picker.colorHex // qmllint disable unqualified
                        name: picker.previewName // qmllint disable unqualified
                        categoryType: picker.categoryType // qmllint disable unqualified
                        selected: true
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: picker.previewName // qmllint disable unqualified
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pixelSize: 16
                            font.weight: Font.DemiBold
                            color: Theme.onSurface
                        }
                        Label {
                            Layout.fillWidth: true
                            text: "选择分类图标与配色"
                            elide: Text.ElideRight
                            font.pixelSize: 12
                            color: Theme.onSurfaceVariant
                        }
                    }
                    ZorvelFilledButton {
                        objectName: "visual-picker-confirm"
                        text: "确定"
                        onClicked: picker.confirm() // qmllint disable unqualified
                    }
                    ZorvelCloseButton {
                        objectName: "visual-picker-close"
                        visible: body.host && body.host.isDialog
                        onClicked: picker.close(undefined) // qmllint disable unqualified
                    }
                }

                VisualPaletteRow {
                    Layout.fillWidth: true
                    currentColor: picker.colorHex // qmllint disable unqualified
                    ringColor: Theme.onSurface
                    onPicked: (hex) => { picker.colorHex = hex; picker.colorLocked = true }
                }

                ListView {
                    id: groups
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    spacing: 12
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}
                    model: IconVisuals.categoryGroups()

                    delegate: Column {
                        id: group
                        required property var modelData
                        width: groups.width // qmllint disable unqualified
                        spacing: 8

                        Label {
                            textFormat: Text.PlainText
                            text: group.modelData.label
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            color: Theme.onSurfaceVariant
                        }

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
                                    width: grid.tileWidth // qmllint disable unqualified
                                    categoryTile: true
                                    iconKey: modelData.key
                                    label: modelData.label
                                    selected: picker.iconKey === modelData.key // qmllint disable unqualified
                                    colorHex: selected ? picker.colorHex : modelData.colorHex // qmllint disable unqualified
                                    onTapped: {
                                        picker.iconKey = modelData.key // qmllint disable unqualified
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
    }
}
