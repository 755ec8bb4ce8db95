import QtQuick
import Zorvelmoor.Ui

// The standard close button of dialog headers ("关闭").
ZorvelIconButton {
    iconName: "close"
    size: 36
    glyphSize: 20
    tip: "关闭"
}
