import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// A text button in the primary colour (or `textColor`, e.g. the error colour
// of a delete), radius 12; `compact` is the 32 px high variant of list headers.
Button {
    id: control
    property bool compact: false
    property color textColor: Theme.primary
    implicitHeight: compact ? 32 : Math.max(Adaptive.isDesktop ? 40 : 42, implicitContentHeight + topPadding + bottomPadding)
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    leftPadding: compact ? 8 : 14
    rightPadding: compact ? 8 : 14
    topPadding: compact ? 0 : 10
    bottomPadding: compact ? 0 : 10
    font.pixelSize: 14
    font.weight: Font.DemiBold
    hoverEnabled: true

    contentItem: Label {
        textFormat: Text.PlainText
        text: control.text
        font: control.font
        color: control.enabled ? control.textColor : Theme.alpha(Theme.onSurface, 0.38)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        radius: 12
        color: control.down ? Theme.alpha(Theme.primary, 0.14)
             : control.hovered && control.enabled ? Theme.alpha(Theme.primary, 0.08) : "transparent"
        ZorvelFocusIndicator { target: control; radius: 12; layerColor: Theme.primary }
    }
}
