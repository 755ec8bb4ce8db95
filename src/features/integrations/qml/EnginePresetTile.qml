import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// "快速填入服务商预设": at its end the matching preset's label in the primary
// colour, or "选择预设" muted when none matches (one line, cut at 136), and a
// chevron; a tap asks for the picker.
ZorvelFormTile {
    id: tile
    property string presetLabel
    title: "快速填入服务商预设"
    tappable: enabled
    trailingItem: RowLayout {
        spacing: 4
        Label {
            objectName: tile.objectName !== "" ? tile.objectName + "_value" : ""
            Layout.maximumWidth: 136
            textFormat: Text.PlainText
            text: tile.presetLabel !== "" ? tile.presetLabel : "选择预设"
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 14
            color: !tile.enabled ? Theme.alpha(Theme.onSurface, 0.38)
                 : tile.presetLabel !== "" ? Theme.primary : Theme.onSurfaceVariant
        }
        ZorvelIcon {
            name: "chevron_right"
            implicitWidth: 18
            implicitHeight: 18
            color: Theme.onSurfaceVariant
        }
    }
}
