pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The smart quick-entry widget: the book and the drafts waiting, then three
// equal action pills.
Rectangle {
    id: card
    objectName: "widget_preview_smart_quick"
    property var colors
    property var notifier
    implicitHeight: column.implicitHeight + 24
    radius: 20
    color: card.colors.tile
    border.color: card.colors.border
    border.width: 1
    ColumnLayout {
        id: column
        x: 14
        y: 12
        width: parent.width - 28
        spacing: 10
        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: card.notifier.bookName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: card.colors.text
            }
            Label {
                objectName: "widget_smart_quick_pending"
                textFormat: Text.PlainText
                text: card.notifier.pendingText
                font.pixelSize: 12
                color: card.colors.accent
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: ["+ 记一笔", "口语粘贴", "识图"]
                delegate: Rectangle {
                    id: pill
                    required property string modelData
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    implicitHeight: pillLabel.implicitHeight + 14
                    radius: height / 2
                    color: card.colors.softFill
                    Label {
                        id: pillLabel
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
                        text: pill.modelData
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        color: card.colors.accent
                    }
                }
            }
        }
    }
}
