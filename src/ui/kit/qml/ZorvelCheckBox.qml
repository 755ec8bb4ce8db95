import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Zorvelmoor.Ui

// A check box drawn by the kit: a 20 px box with corners of radius 5,
// outlined in on-surface-variant while clear and filled with the primary
// colour and an on-primary tick while checked (a bar while partly checked),
// then the text and an optional muted subtitle under it. The whole row takes
// the click, Space toggles it when focused. Nothing of the style is drawn:
// the style's check box loads images whose textures outlive the window.
T.CheckBox {
    id: control
    property string subtitle: ""

    hoverEnabled: true
    padding: 6
    spacing: 10
    font.pixelSize: 14
    // From the labels' unwrapped widths, so that a given width wraps them
    // without feeding back into the implicit size.
    readonly property real textWidth: Math.max(0, availableWidth - implicitIndicatorWidth - spacing)
    implicitWidth: leftPadding + rightPadding + implicitIndicatorWidth + spacing
                   + Math.max(Math.ceil(titleMetrics.advanceWidth), subtitle !== "" ? Math.ceil(subtitleMetrics.advanceWidth) : 0)
    implicitHeight: Math.max(40, implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)

    Accessible.name: text
    Accessible.description: subtitle

    indicator: Rectangle {
        objectName: control.objectName !== "" ? control.objectName + "-box" : ""
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        implicitWidth: 20
        implicitHeight: 20
        radius: 5
        readonly property bool filled: control.checkState !== Qt.Unchecked
        color: !filled ? "transparent" : control.enabled ? Theme.primary : Theme.alpha(Theme.onSurface, 0.38)
        border.width: filled ? 0 : 2
        border.color: control.enabled ? Theme.onSurfaceVariant : Theme.alpha(Theme.onSurface, 0.38)

        ZorvelIcon {
            anchors.centerIn: parent
            visible: control.checkState === Qt.Checked
            name: "check"
            width: 16
            height: 16
            color: Theme.onPrimary
        }
        Rectangle {
            anchors.centerIn: parent
            visible: control.checkState === Qt.PartiallyChecked
            width: 10
            height: 2
            radius: 1
            color: Theme.onPrimary
        }
        // Hover, press and keyboard focus: a round halo around the box.
        Rectangle {
            anchors.centerIn: parent
            width: 36
            height: 36
            radius: 18
            z: -1
            color: control.checked ? Theme.primary : Theme.onSurface
            opacity: !control.enabled ? 0
                     : control.down ? 0.12
                     : control.visualFocus ? 0.12
                     : control.hovered ? 0.08 : 0
        }
    }

    // Unwrapped text widths, measured apart from the labels: a wrapping
    // label's own implicit width follows the width it is given.
    TextMetrics {
        id: titleMetrics
        font: control.font
        text: control.text
    }
    TextMetrics {
        id: subtitleMetrics
        font.pixelSize: 12
        text: control.subtitle
    }

    // The text column, centred on the box's row.
    contentItem: Item { // qmllint disable deferred-property-id
        implicitWidth: textColumn.implicitWidth
        implicitHeight: textColumn.implicitHeight
        Column {
            id: textColumn
            anchors.verticalCenter: parent.verticalCenter
            leftPadding: control.implicitIndicatorWidth + control.spacing
            spacing: 2
            Label {
                id: titleLabel
                text: control.text
                // A title may quote outside text (a captured remark).
                textFormat: Text.PlainText
                font: control.font
                color: control.enabled ? Theme.onSurface : Theme.alpha(Theme.onSurface, 0.38)
                width: Math.min(Math.ceil(titleMetrics.advanceWidth), control.textWidth)
                wrapMode: Text.Wrap
            }
            Label {
                id: subtitleLabel
                visible: control.subtitle !== ""
                text: control.subtitle
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Theme.onSurfaceVariant
                width: Math.min(Math.ceil(subtitleMetrics.advanceWidth), control.textWidth)
                wrapMode: Text.Wrap
            }
        }
    }
}
