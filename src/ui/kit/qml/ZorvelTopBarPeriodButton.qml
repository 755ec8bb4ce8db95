import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// The period label of the home and statistics top bars, at most 148 wide;
// primary and weight 600 while `emphasized` (a period other than the
// current one is shown).
AbstractButton {
    id: button
    property string label
    property string labelObjectName: ""
    property bool emphasized: false
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    leftPadding: 6
    rightPadding: 6
    topPadding: 4
    bottomPadding: 4
    implicitWidth: Math.min(148, textItem.implicitWidth + leftPadding + rightPadding)
    implicitHeight: textItem.implicitHeight + topPadding + bottomPadding
    background: Rectangle {
        radius: 8
        color: button.hovered ? Theme.alpha(Theme.onSurface, 0.06) : "transparent"
        Behavior on color { ColorAnimation { duration: 200 * Motion.factor } }
    }
    contentItem: Label { // qmllint disable deferred-property-id
        id: textItem
        objectName: button.labelObjectName
        textFormat: Text.PlainText
        text: button.label
        font.pixelSize: 15
        font.weight: button.emphasized ? Font.DemiBold : Font.Medium
        color: button.emphasized ? Theme.primary : Theme.onSurfaceVariant
        elide: Text.ElideRight
        maximumLineCount: 1
        wrapMode: Text.NoWrap
    }
}
