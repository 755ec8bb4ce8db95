import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features

// The expanded home screen's pane beside the list: the selected record's
// label and amount, with its edit and detail actions.
Rectangle {
    id: pane
    property var record: ({})
    signal closeRequested()
    signal editRequested()
    signal detailRequested()
    color: Theme.surfaceContainerLow

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 16
        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: "账单详情"
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: Theme.onSurface
            }
            ListGlyphButton {
                objectName: "home-pane-close"
                size: 32; glyphSize: 20
                glyph: "close_rounded"
                tip: "关闭"
                onClicked: pane.closeRequested()
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: body.implicitHeight + 40
            radius: 16
            color: Theme.cardColor
            ColumnLayout {
                id: body
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 20
                spacing: 10
                RecordTypeIconAvatar {
                    size: 48
                    recordType: pane.record.type || 0
                    recordSubType: pane.record.subType || 0
                    categoryName: pane.record.categoryText || ""
                    categoryIconKey: pane.record.icon || ""
                    parentIconKey: pane.record.parentIcon || ""
                    colorHex: pane.record.color || ""
                    refund: pane.record.refund === true
                    darkTheme: Theme.dark
                }
                Label {
                    objectName: "home-pane-title"
                    Layout.fillWidth: true
                    text: pane.record.title || ""
                    font.pixelSize: 16
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.Wrap
                }
                Label {
                    objectName: "home-pane-amount"
                    Layout.fillWidth: true
                    text: pane.record.amountText || ""
                    font.pixelSize: 30
                    font.weight: Font.DemiBold
                    color: pane.record.income ? (Theme.dark ? "#81C784" : "#388E3C") : Theme.onSurface
                }
                Label {
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: pane.record.subtitle || ""
                    font.pixelSize: 13
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.Wrap
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            ZorvelSoftButton {
                Layout.fillWidth: true
                visible: pane.record.editable === true
                text: "编辑"
                onClicked: pane.editRequested()
            }
            ZorvelSoftButton {
                Layout.fillWidth: true
                text: "查看详情"
                onClicked: pane.detailRequested()
            }
        }
        Item { Layout.fillHeight: true }
    }
}
