import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// The everyday secondary button: a pale fill between the surface and the
// primary container, radius 12, a 14 px label of weight 600. Without a
// handler connected it may be disabled with `enabled: false` and then shows
// on-surface at 6 % fill and 38 % label. `destructive` draws it in the error
// container colours.
Button {
    id: control
    property bool compact: false
    property bool destructive: false
    property string iconName: ""
    property real minimumHeight: compact ? 34 : (Adaptive.isDesktop ? 40 : 42)

    implicitHeight: Math.max(minimumHeight, implicitContentHeight + topPadding + bottomPadding)
    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    leftPadding: compact ? 10 : 14
    rightPadding: compact ? 10 : 14
    topPadding: compact ? 6 : 10
    bottomPadding: compact ? 6 : 10
    font.pixelSize: 14
    font.weight: Font.DemiBold
    hoverEnabled: true

    readonly property color labelColor: !enabled ? Theme.alpha(Theme.onSurface, 0.38)
                                      : destructive ? Theme.onErrorContainer : Theme.onPrimaryContainer
    readonly property color iconColor: !enabled ? Theme.alpha(Theme.onSurface, 0.38)
                                     : destructive ? Theme.error
                                     : Theme.dark ? Theme.onPrimaryContainer : Theme.primary
    readonly property color restFill: destructive ? Theme.errorContainer : Theme.softButtonFill
    readonly property color pressedFill: destructive ? Theme.error : Theme.primaryContainer

    contentItem: Item { // qmllint disable deferred-property-id
        implicitWidth: (control.iconName !== "" ? glyph.width + 8 : 0) + label.implicitWidth
        implicitHeight: Math.max(label.implicitHeight, control.iconName !== "" ? 18 : 0)
        Row {
            anchors.centerIn: parent
            width: Math.min(parent.implicitWidth, parent.width)
            spacing: 8
            ZorvelIcon {
                id: glyph
                visible: control.iconName !== ""
                name: control.iconName
                implicitWidth: 18
                implicitHeight: 18
                color: control.iconColor
                anchors.verticalCenter: parent.verticalCenter
            }
            Label {
                id: label
                textFormat: Text.PlainText
                text: control.text
                font: control.font
                color: control.labelColor
                elide: Text.ElideRight
                width: Math.min(implicitWidth, parent.width - (control.iconName !== "" ? glyph.width + 8 : 0))
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
    background: Rectangle {
        implicitHeight: control.minimumHeight
        radius: 12
        color: !control.enabled ? Theme.alpha(Theme.onSurface, 0.06)
             : control.down ? Theme.mix(control.restFill, control.pressedFill, control.destructive ? 0.2 : 0.5)
             : control.hovered ? Theme.mix(control.restFill, control.pressedFill, control.destructive ? 0.1 : 0.25)
             : control.restFill
        Behavior on color { ColorAnimation { duration: 120 * Motion.factor } }
        ZorvelFocusIndicator { target: control; radius: 12; layerColor: Theme.onPrimaryContainer }
    }
}
