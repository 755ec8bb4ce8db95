import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// The pill that returns a period view to the current period ("回本月",
// "回本年", "回今年"): fully rounded, secondary container colour.
AbstractButton {
    id: pill
    property string label
    property bool compact: false
    text: label
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    leftPadding: compact ? 7 : 10
    rightPadding: compact ? 7 : 10
    topPadding: 4
    bottomPadding: 4
    implicitWidth: contentItem.implicitWidth + leftPadding + rightPadding
    implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
    background: Rectangle {
        radius: height / 2
        color: pill.hovered ? Theme.mix(Theme.secondaryContainer, Theme.onSecondaryContainer, 0.08)
                            : Theme.secondaryContainer
    }
    contentItem: Label {
        textFormat: Text.PlainText
        text: pill.label
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: Theme.onSecondaryContainer
        wrapMode: Text.NoWrap
    }
}
