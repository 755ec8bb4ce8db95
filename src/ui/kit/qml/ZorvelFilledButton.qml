import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// The primary (filled) button: primary fill, on-primary label of 14 px
// weight 600, radius 12, 40 px high on desktops and 42 otherwise.
Button {
    id: control
    implicitHeight: Math.max(Adaptive.isDesktop ? 40 : 42, implicitContentHeight + topPadding + bottomPadding)
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    leftPadding: 16
    rightPadding: 16
    topPadding: 10
    bottomPadding: 10
    font.pixelSize: 14
    font.weight: Font.DemiBold
    hoverEnabled: true

    contentItem: Label {
        textFormat: Text.PlainText
        text: control.text
        font: control.font
        color: control.enabled ? Theme.onPrimary : Theme.alpha(Theme.onSurface, 0.38)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        radius: 12
        color: !control.enabled ? Theme.alpha(Theme.onSurface, 0.12)
             : control.down ? Theme.mix(Theme.primary, Theme.onPrimary, 0.16)
             : control.hovered ? Theme.mix(Theme.primary, Theme.onPrimary, 0.08)
             : Theme.primary
        Behavior on color { ColorAnimation { duration: 120 * Motion.factor } }
        ZorvelFocusIndicator { target: control; radius: 12; layerColor: Theme.onPrimary }
    }
}
