import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// One figure of the statistics summary: a small label above a semi-bold
// value shrunk to fit; the columns of a row share its width equally.
ColumnLayout {
    property string label
    property string value
    property string valueName
    Layout.fillWidth: true
    Layout.preferredWidth: 1
    spacing: 2
    Label { text: parent.label; font.pixelSize: 12; color: Theme.onSurfaceVariant; textFormat: Text.PlainText }
    Label {
        objectName: parent.valueName
        Layout.fillWidth: true
        textFormat: Text.PlainText
        text: parent.value
        font.pixelSize: 15
        font.weight: Font.DemiBold
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 10
        color: Theme.onSurface
    }
}
