import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// One bill template: the avatar, title and amount, the summary line (type,
// book, category and account or the transfer's sides), the detail line,
// and the actions: the "秒记" switch, "记一笔", edit and delete. A tap on the
// card edits. On desktop the handle starts a drag; elsewhere a long press.
Rectangle {
    id: tile
    property var card: ({})
    property int rowIndex: -1
    property ZorvelReorderableList reorderList: null
    property bool busy: false
    readonly property bool lifted: !!reorderList && reorderList.dragIndex === rowIndex && rowIndex >= 0
    signal openEdit()
    signal apply()
    signal toggleAutoSave(bool on)
    signal deleteTemplate()

    color: Theme.cardColor
    radius: 16
    implicitHeight: content.implicitHeight + 24
    border.width: lifted ? 1 : 0
    border.color: Theme.alpha(Theme.primary, 0.3)

    // A tap edits; on narrow windows a long press drags.
    ZorvelReorderArea {
        objectName: "template_card_" + tile.card.id
        anchors.fill: parent
        list: tile.reorderList
        index: tile.rowIndex
        enabled: !tile.busy
        onTapped: if (!tile.busy) tile.openEdit()
    }

    ColumnLayout {
        id: content
        x: 14
        y: 12
        width: tile.width - 28
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Item {
                objectName: "template-drag-handle-" + tile.card.id
                visible: Adaptive.isDesktop
                implicitWidth: 22
                implicitHeight: 36
                ZorvelIcon {
                    anchors.centerIn: parent
                    name: "drag_indicator_rounded"
                    color: Theme.onSurfaceVariant
                    width: 22
                    height: 22
                }
                ZorvelReorderArea {
                    anchors.fill: parent
                    list: tile.reorderList
                    index: tile.rowIndex
                    handle: true
                    enabled: !tile.busy
                }
            }
            RecordTypeIconAvatar {
                recordType: tile.card.type || 0
                categoryName: tile.card.categoryName || ""
                categoryIconKey: tile.card.categoryIcon || ""
                parentIconKey: tile.card.parentIcon || ""
                colorHex: tile.card.color || ""
                darkTheme: Theme.dark
                size: 38
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Label {
                        objectName: "template_title_" + tile.card.id
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: tile.card.title || ""
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: Theme.onSurface
                    }
                    Label {
                        objectName: "template_amount_" + tile.card.id
                        textFormat: Text.PlainText
                        text: tile.card.amount || ""
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        wrapMode: Text.NoWrap
                        color: Theme.onSurface
                    }
                }
                Label {
                    objectName: "template_summary_" + tile.card.id
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: tile.card.summary || ""
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 12
                    color: Theme.onSurfaceVariant
                }
                Label {
                    objectName: "template_detail_" + tile.card.id
                    visible: text !== ""
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: tile.card.detail || ""
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 12
                    color: Theme.onSurfaceVariant
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            Label { text: "秒记"; font.pixelSize: 13; color: Theme.onSurfaceVariant }
            Switch {
                objectName: "template_autosave_switch_" + tile.card.id
                checked: !!tile.card.autoSave
                enabled: !tile.busy
                onToggled: {
                    const wanted = checked
                    checked = Qt.binding(() => !!tile.card.autoSave)
                    tile.toggleAutoSave(wanted)
                }
            }
            Item { Layout.fillWidth: true }
            ZorvelSoftButton {
                objectName: "template_apply_button_" + tile.card.id
                compact: true
                iconName: "checklist_rounded"
                text: "记一笔"
                enabled: !tile.busy
                onClicked: tile.apply()
            }
            ZorvelIconButton {
                objectName: "template_edit_button_" + tile.card.id
                iconName: "edit_outlined"
                tip: "编辑"
                enabled: !tile.busy
                onClicked: tile.openEdit()
            }
            ZorvelIconButton {
                objectName: "template_delete_button_" + tile.card.id
                iconName: "delete_outlined"
                tip: "删除"
                enabled: !tile.busy
                onClicked: tile.deleteTemplate()
            }
        }
    }
}
