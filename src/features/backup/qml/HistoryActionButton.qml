import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// The compact buttons of the history dialog: a soft fill with an optional
// leading icon; `danger` draws it in the error colours.
Button {
    id: control
    property string iconName: ""
    property bool danger: false

    implicitHeight: 32
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    leftPadding: 10
    rightPadding: 10
    topPadding: 4
    bottomPadding: 4
    font.pixelSize: 13
    font.weight: Font.DemiBold
    hoverEnabled: true

    readonly property color labelColor: !enabled ? Theme.alpha(Theme.onSurface, 0.38)
                                        : danger ? Theme.onErrorContainer : Theme.onPrimaryContainer
    readonly property color fillColor: !enabled ? Theme.alpha(Theme.onSurface, 0.06)
                                       : danger ? Theme.errorContainer : Theme.softButtonFill

    contentItem: Row {
        spacing: 4
        ZorvelIcon {
            visible: control.iconName !== ""
            name: control.iconName
            implicitWidth: 16
            implicitHeight: 16
            color: control.labelColor
            anchors.verticalCenter: parent.verticalCenter
        }
        Label {
            textFormat: Text.PlainText
            text: control.text
            font: control.font
            color: control.labelColor
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    background: Rectangle {
        radius: 10
        color: control.down ? Theme.mix(control.fillColor, Theme.onSurface, 0.08)
             : control.hovered && control.enabled ? Theme.mix(control.fillColor, Theme.onSurface, 0.04)
             : control.fillColor
        ZorvelFocusIndicator { target: control; radius: 10; layerColor: control.labelColor }
    }
}
