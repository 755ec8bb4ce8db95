import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// The field shell of forms: a filled rounded box with a small label over a
// one-line value and a downward chevron; an optional leading item, an
// optional clear button and a note under the box. Emits tapped() when an
// enabled, tappable shell is clicked (after taking the keyboard focus away).
Column {
    id: shell
    property string label
    property string valueText
    property bool showingPlaceholder: false
    property bool dense: false
    property bool tappable: true
    property Item leading: null
    property bool clearVisible: false
    property string clearObjectName: ""
    property string clearTooltip: "清除"
    property string valueObjectName: ""
    property string boxObjectName: ""
    property string noteText
    signal tapped()
    signal clearClicked()

    readonly property bool labelShown: label.trim() !== ""
    readonly property bool desktop: Adaptive.isDesktop
    readonly property color mutedColor: enabled ? Theme.onSurfaceVariant : Theme.alpha(Theme.onSurface, 0.38)

    spacing: 0

    AbstractButton {
        id: box
        objectName: shell.boxObjectName
        width: shell.width
        enabled: shell.enabled && shell.tappable
        hoverEnabled: enabled
        focusPolicy: Qt.NoFocus
        implicitHeight: Math.max(Kit.fieldShellMinHeight(shell.labelShown, shell.dense, shell.desktop),
                                 row.implicitHeight + 2 * vpad)
        readonly property real vpad: Kit.fieldShellVerticalPadding(shell.labelShown, shell.dense, shell.desktop)
        onClicked: {
            if (box.Window.window && box.Window.window.activeFocusItem)
                box.Window.window.activeFocusItem.focus = false
            shell.tapped()
        }
        background: Rectangle {
            radius: 12
            color: !shell.enabled ? Theme.alpha(Theme.onSurface, 0.05)
                 : box.down ? Theme.mix(Theme.nestedSurfaceColor, Theme.alpha(Theme.onSurface, 0.5), 0.12)
                 : box.hovered ? Theme.mix(Theme.nestedSurfaceColor, Theme.alpha(Theme.onSurface, 0.5), 0.06)
                 : Theme.nestedSurfaceColor
            Behavior on color { ColorAnimation { duration: 200 * Motion.factor } }
        }
        contentItem: Item { // qmllint disable deferred-property-id
            Row {
                id: row
                x: 12
                width: parent.width - 24
                anchors.verticalCenter: parent.verticalCenter
                spacing: 0
                Item {
                    id: leadingSlot
                    visible: shell.leading !== null
                    width: shell.leading ? Math.min(40, shell.leading.implicitWidth) + 8 : 0
                    height: shell.leading ? Math.min(40, shell.leading.implicitHeight) : 0
                    anchors.verticalCenter: parent.verticalCenter
                }
                Column {
                    id: texts
                    anchors.verticalCenter: parent.verticalCenter
                    width: row.width - leadingSlot.width - (clear.visible ? clear.width + 2 : 0) - 24
                    spacing: 2
                    Label {
                        visible: shell.labelShown
                        width: parent.width
                        textFormat: Text.PlainText
                        text: shell.label
                        font.pixelSize: 11
                        lineHeight: 1.15
                        color: shell.mutedColor
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Label {
                        objectName: shell.valueObjectName
                        width: parent.width
                        textFormat: Text.PlainText
                        text: shell.valueText
                        font.pixelSize: shell.dense ? 14 : 15
                        lineHeight: 1.25
                        color: !shell.enabled ? Theme.alpha(Theme.onSurface, 0.38)
                             : shell.showingPlaceholder ? Theme.onSurfaceVariant : Theme.onSurface
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
                Item { visible: clear.visible; width: 2; height: 1 }
                ZorvelIconButton {
                    id: clear
                    objectName: shell.clearObjectName
                    visible: shell.clearVisible
                    anchors.verticalCenter: parent.verticalCenter
                    size: 28
                    glyphSize: 18
                    iconName: "clear"
                    iconColor: shell.mutedColor
                    tip: shell.clearTooltip
                    onClicked: shell.clearClicked()
                }
                Item { width: 4; height: 1 }
                ZorvelIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "keyboard_arrow_down"
                    implicitWidth: 20
                    implicitHeight: 20
                    color: shell.mutedColor
                }
            }
        }
    }
    Label {
        visible: shell.noteText.trim() !== ""
        width: shell.width
        leftPadding: 14
        rightPadding: 14
        topPadding: 6
        textFormat: Text.PlainText
        text: shell.noteText
        font.pixelSize: 12
        color: Theme.onSurfaceVariant
        wrapMode: Text.Wrap
    }
    function placeLeading() {
        if (leading) {
            leading.parent = leadingSlot
            leading.anchors.verticalCenter = leadingSlot.verticalCenter
        }
    }
    onLeadingChanged: placeLeading()
    Component.onCompleted: placeLeading()
}
