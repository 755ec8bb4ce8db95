import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// A stadium-shaped pill of page top bars (book scope and filters), at most
// 148 wide; the secondary container colours while `highlighted`.
AbstractButton {
    id: pill
    property string label
    property bool highlighted: false
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    leftPadding: 10
    rightPadding: 10
    topPadding: 5
    bottomPadding: 5
    implicitWidth: Math.min(148, textItem.implicitWidth + leftPadding + rightPadding)
    implicitHeight: textItem.implicitHeight + topPadding + bottomPadding
    background: Rectangle {
        radius: height / 2
        color: pill.highlighted ? Theme.secondaryContainer
             : pill.hovered ? Theme.mix(Theme.nestedSurfaceColor, Theme.secondaryContainer, 0.5)
             : Theme.nestedSurfaceColor
        Behavior on color { ColorAnimation { duration: 200 * Motion.factor } }
    }
    contentItem: Label { // qmllint disable deferred-property-id
        id: textItem
        textFormat: Text.PlainText
        text: pill.label
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: pill.highlighted ? Theme.onSecondaryContainer : Theme.onSurface
        elide: Text.ElideRight
        maximumLineCount: 1
        wrapMode: Text.NoWrap
    }
}
