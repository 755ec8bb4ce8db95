import QtQuick
import Zorvelmoor.Ui

// The compact icon button of app bars: exactly 38 × 38 with a tooltip.
ZorvelIconButton {
    size: 38
    glyphSize: 22
}
