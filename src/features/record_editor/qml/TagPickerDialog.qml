import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// "选择标签": the tags as chips that toggle at once in the editor model,
// "管理标签" and "完成".
Item {
    id: root
    required property var model
    signal closed()
    function open() { modal.open({}) }

    AdaptiveSheetOrDialog {
        id: modal
        maxDialogWidth: 420
        maxDialogHeight: 500
        dialogRadius: 18
        dialogObjectName: "desktop-tag-picker-dialog"
        onFinished: r => {
            if (r === "manage") {
                if (Adaptive.isDesktop) Router.openDialog("/tags")
                else Router.push("/tags")
            }
            root.closed()
        }
        content: Component {
            FocusScope {
                id: body
                property var host
                implicitHeight: col.implicitHeight + 40
                ColumnLayout {
                    id: col
                    x: 20; y: 20
                    width: body.width - 40
                    spacing: 12
                    RowLayout {
                        Layout.fillWidth: true
                        Label { Layout.fillWidth: true; text: "选择标签"; font.pixelSize: 17; font.weight: Font.DemiBold
                                color: Theme.onSurface }
                        ZorvelTextButton { objectName: "manage-tags-sheet-btn"; compact: true; text: "管理标签"
                                           onClicked: body.host.close("manage") }
                        ZorvelCloseButton { onClicked: body.host.close(undefined) }
                    }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 8
                        Repeater {
                            model: root.model.lists.tags // qmllint disable unqualified
                            AbstractButton {
                                id: chip
                                required property var modelData
                                readonly property bool chosen: root.model.entry.tagIds.indexOf(String(modelData.tagId)) >= 0 // qmllint disable unqualified
                                objectName: "tag-" + modelData.name
                                focusPolicy: Qt.NoFocus
                                leftPadding: 12; rightPadding: 12; topPadding: 6; bottomPadding: 6
                                background: Rectangle {
                                    radius: height / 2
                                    color: chip.chosen ? Theme.alpha(TagColor.colorOr(chip.modelData.color, Theme.primary), 0.22)
                                                       : Theme.nestedSurfaceColor
                                    border.width: chip.chosen ? 1 : 0
                                    border.color: Theme.alpha(Theme.primary, 0.4)
                                }
                                contentItem: Label { textFormat: Text.PlainText; text: chip.modelData.name; font.pixelSize: 13; color: Theme.onSurface
                                                     font.weight: chip.chosen ? Font.DemiBold : Font.Normal }
                                onClicked: root.model.toggleTag(String(modelData.tagId)) // qmllint disable unqualified
                            }
                        }
                    }
                    Label {
                        visible: root.model.lists.tags.length === 0 // qmllint disable unqualified
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: "暂无可用标签，可通过「管理标签」新建。"
                        color: Theme.onSurfaceVariant
                        wrapMode: Text.Wrap
                    }
                    ZorvelSoftButton { Layout.alignment: Qt.AlignRight; compact: true; text: "完成"
                                       onClicked: body.host.close(undefined) }
                }
            }
        }
    }
}
