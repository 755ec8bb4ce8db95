import QtQuick
import QtQuick.Controls

// An entry of a ZorvelMenu: the style's entry without its submenu arrow and
// check indicator, which the kit's menus never show (the style would still
// load their images).
MenuItem {
    arrow: null
    indicator: null
}
