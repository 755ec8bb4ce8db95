import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// The everyday secondary button: a pale fill between the surface and the
// primary container, radius 12, a 14 px label of weight 600. Without a
// handler connected it may be disabled with `enabled: false` and then shows
// on-surface at 6 % fill and 38 % label.
Button {
    id: control
    property bool compact: false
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

    readonly property color labelColor: enabled ? Theme.onPrimaryContainer : Theme.alpha(Theme.onSurface, 0.38)
    readonly property color iconColor: enabled ? (Theme.dark ? Theme.onPrimaryContainer : Theme.primary)
                                               : Theme.alpha(Theme.onSurface, 0.38)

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
             : control.down ? Theme.mix(Theme.softButtonFill, Theme.primaryContainer, 0.5)
             : control.hovered ? Theme.mix(Theme.softButtonFill, Theme.primaryContainer, 0.25)
             : Theme.softButtonFill
        Behavior on color { ColorAnimation { duration: 120 * Motion.factor } }
        ZorvelFocusIndicator { target: control; radius: 12; layerColor: Theme.onPrimaryContainer }
    }
}
