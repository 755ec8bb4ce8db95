import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features

// The frequent-remarks panel: a header ("常用备注", "管理", back to the
// keypad) over the remark chips. A chip puts its text into the remark.
// `remarks` is a list of {id, content}; the editor passes what it has.
Rectangle {
    id: panel
    objectName: "editor-frequent-remarks-panel"
    required property var model
    property var remarks: []
    signal back()
    radius: 14
    color: Theme.dark ? Theme.surfaceContainerLowest : Theme.surfaceContainerLow

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            ZorvelIcon { width: 18; height: 18; name: "notes_rounded"; color: Theme.onSurfaceVariant }
            Label { text: "常用备注"; font.pixelSize: 14; font.weight: Font.DemiBold; color: Theme.onSurface }
            Item { Layout.fillWidth: true }
            ZorvelTextButton { objectName: "editor-remarks-btn"; compact: true; text: "管理"; enabled: !panel.model.saving
                               onClicked: Router.push("/remarks") }
            ZorvelIconButton { objectName: "editor-remarks-back-keypad-btn"; size: 30; glyphSize: 18
                               iconName: "keyboard_arrow_down"; tip: "收起常用备注"; enabled: !panel.model.saving
                               onClicked: panel.back() }
        }
        Flow {
            objectName: "frequent_remark_chips"
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 8
            visible: panel.remarks.length > 0
            Repeater {
                model: panel.remarks
                ZorvelPeriodResetPill {
                    required property var modelData
                    objectName: "remark_chip_" + modelData.id
                    label: (panel.model.remark.trim() === modelData.content.trim() ? "✓ " : "") + modelData.content
                    onClicked: { panel.model.remark = modelData.content; panel.back() }
                }
            }
        }
        Label {
            visible: panel.remarks.length === 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.Wrap
            text: "暂无常用备注，记账后自动统计，也可手动添加"
            color: Theme.onSurfaceVariant
            font.pixelSize: 13
        }
    }
}
