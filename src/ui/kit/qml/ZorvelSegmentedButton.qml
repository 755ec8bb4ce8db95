pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// A row of segments of which one is selected: each segment a rounded
// rectangle of radius 12 without border, the soft button fill when selected
// and the nested-surface colour otherwise. Minimum height 38 with padding
// 10 × 6 on desktop, 36 without padding otherwise. `segments` is a list of
// {value, label, icon}; `value` is the selected one; `activated(value)` is
// emitted when the user picks another.
RowLayout {
    id: control
    property var segments: []
    property var value
    property bool enabled: true
    // A segment named by its `key`, else by the prefix and its value.
    property string keyPrefix: "segment-"
    signal activated(var value)

    spacing: 6

    Repeater {
        model: control.segments
        delegate: AbstractButton {
            id: segment
            required property var modelData
            readonly property bool selected: control.value === modelData.value
            readonly property var style: Theme.segmentStyle(control.enabled, selected)
            objectName: modelData.key !== undefined ? modelData.key : control.keyPrefix + modelData.value
            Layout.fillWidth: true
            enabled: control.enabled
            hoverEnabled: true
            checkable: false
            leftPadding: Math.max(12, Theme.segmentedHorizontalPadding)
            rightPadding: Math.max(12, Theme.segmentedHorizontalPadding)
            topPadding: Theme.segmentedVerticalPadding
            bottomPadding: Theme.segmentedVerticalPadding
            implicitHeight: Math.max(Theme.segmentedMinHeight, implicitContentHeight + topPadding + bottomPadding)
            implicitWidth: implicitContentWidth + leftPadding + rightPadding
            font.pixelSize: 14
            font.weight: Font.Medium
            Accessible.role: Accessible.RadioButton
            text: modelData.label
            Accessible.name: modelData.label
            Accessible.checked: selected
            onClicked: if (!selected) control.activated(modelData.value)

            contentItem: Item { // qmllint disable deferred-property-id
                implicitWidth: row.implicitWidth
                implicitHeight: row.implicitHeight
                Row {
                    id: row
                    anchors.centerIn: parent
                    spacing: 6
                    ZorvelIcon {
                        visible: !!segment.modelData.icon
                        anchors.verticalCenter: parent.verticalCenter
                        name: segment.modelData.icon || ""
                        width: 18; height: 18
                        color: segment.style.icon
                    }
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: segment.modelData.label
                        font: segment.font
                        color: segment.style.foreground
                    }
                }
            }
            background: Rectangle {
                radius: 12
                color: segment.style.background
                Rectangle {
                    anchors.fill: parent
                    radius: parent.radius
                    color: Theme.onSurface
                    opacity: !segment.enabled ? 0 : segment.down ? 0.08 : segment.hovered ? 0.04 : 0
                }
                ZorvelFocusIndicator { target: segment; radius: 12; layerColor: segment.style.foreground }
            }
        }
    }
}
