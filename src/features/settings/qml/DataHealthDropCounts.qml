import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// The failures dropped since the application started, as a plain list: one
// line per reason, its label on the left and its count on the right.
Rectangle {
    id: card
    objectName: "data_health_drop_counts"
    // [{label, value}] in the reasons' order.
    property var lines: []

    radius: 14
    color: Theme.cardColor
    implicitHeight: column.implicitHeight + 24

    ColumnLayout {
        id: column
        x: 14
        y: 12
        width: card.width - 28
        spacing: 6
        Label {
            Layout.fillWidth: true
            Layout.bottomMargin: 2
            textFormat: Text.PlainText
            text: "自启动以来忽略的失败"
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: Theme.onSurface
        }
        Repeater {
            model: card.lines
            delegate: RowLayout {
                id: line
                required property var modelData
                required property int index
                Layout.fillWidth: true
                spacing: 12
                Label {
                    objectName: "data_health_drop_label_" + line.index
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: line.modelData.label
                    elide: Text.ElideRight
                    font.pixelSize: 13
                    color: Theme.onSurfaceVariant
                }
                Label {
                    objectName: "data_health_drop_count_" + line.index
                    textFormat: Text.PlainText
                    text: line.modelData.value
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: Theme.onSurface
                }
            }
        }
    }
}
