import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// An entry of a ZorvelMenu: the style's entry without its submenu arrow and
// check indicator, which the kit's menus never show (the style would still
// load their images), and with its text drawn as plain text.
MenuItem {
    id: control

    arrow: null
    indicator: null
    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        color: control.enabled ? control.Material.foreground : control.Material.hintTextColor
    }
}
