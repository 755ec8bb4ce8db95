import QtQuick
import Zorvelmoor.Ui

// The keyboard focus state of a kit control, as Material draws it: a state
// layer of the control's content colour at 12 % over the control's shape and
// a 3 px indicator ring in the secondary colour, 2 px outside the shape (or
// just inside it with `inset`, for rows that fill their card). Shown only
// while `target` has visual focus (reached by Tab, Backtab or a shortcut);
// a click gives none. Place it last in the control's background, which it
// fills.
Item {
    id: indicator
    // The control whose focus is shown.
    property Item target: null
    property real radius: 12
    property color layerColor: Theme.onSurface
    property bool inset: false

    readonly property bool shown: !!target && target.visualFocus === true && target.enabled // qmllint disable type
    objectName: "zorvel-focus-indicator"
    anchors.fill: parent
    visible: shown

    Rectangle {
        anchors.fill: parent
        radius: indicator.radius
        color: indicator.layerColor
        opacity: 0.12
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: indicator.inset ? 0 : -5
        radius: indicator.inset ? indicator.radius : indicator.radius + 5
        color: "transparent"
        border.width: 3
        border.color: Theme.secondary
    }
}
