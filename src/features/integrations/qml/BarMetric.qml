import QtQuick
import QtQuick.Controls

// A small label above its amount, in the month bar preview.
Column {
    id: metric
    property var colors
    property string label
    property string amount
    spacing: 2
    Label {
        text: metric.label
        textFormat: Text.PlainText
        font.pixelSize: 11
        color: metric.colors.secondaryText
        elide: Text.ElideRight
        width: Math.min(implicitWidth, metric.width)
    }
    Label {
        textFormat: Text.PlainText
        text: metric.amount
        font.pixelSize: 15
        font.weight: Font.DemiBold
        color: metric.colors.text
    }
}
