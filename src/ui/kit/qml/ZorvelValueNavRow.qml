import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// A settings row that shows a value and a chevron. A tap (when enabled) runs
// `tapped` if connected through `hasTapHandler`, else pushes `subPage` on the
// enclosing inline stack, else does nothing.
ItemDelegate {
    id: row
    property string title
    property string valueText
    // "neutral", "primary", "warning" or "muted".
    property string tone: "neutral"
    property color swatchColor: "transparent"
    property bool hasSwatch: false
    property bool hasTapHandler: false
    // {id, title, component, actions?} pushed on the inline stack.
    property var subPage: null
    signal tapped()

    width: parent ? parent.width : implicitWidth
    implicitHeight: Math.max(48, content.implicitHeight + topPadding + bottomPadding)
    leftPadding: 16
    rightPadding: 12
    topPadding: 10
    bottomPadding: 10
    hoverEnabled: enabled
    // Tab stops on the row (Space runs it); a click leaves the focus where it is.
    focusPolicy: Qt.TabFocus
    background: Rectangle {
        color: row.hovered ? Theme.alpha(Theme.onSurface, 0.04) : "transparent"
        ZorvelFocusIndicator { target: row; radius: 0; inset: true }
    }

    readonly property real valueLimit: Kit.valueTextWidthLimit(availableWidth > 0 ? availableWidth : 360, hasSwatch)
    readonly property color valueColor: !enabled ? Theme.alpha(Theme.onSurfaceVariant, 0.45)
        : tone === "primary" ? Theme.primary
        : tone === "warning" ? Theme.error
        : tone === "muted" ? Theme.alpha(Theme.onSurfaceVariant, 0.6)
        : Theme.onSurfaceVariant

    onClicked: {
        if (row.hasTapHandler) {
            row.tapped()
        } else if (row.subPage) {
            const stack = Kit.findInlineStack(row)
            if (stack)
                stack.push(row.subPage)
        }
    }

    contentItem: Item { // qmllint disable deferred-property-id
        id: content
        implicitHeight: Math.max(titleCol.implicitHeight, trailing.implicitHeight)
        SettingsRowTitle {
            id: titleCol
            anchors.left: parent.left
            anchors.right: trailing.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            title: row.title
            rowEnabled: row.enabled
        }
        Row {
            id: trailing
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 0
            Rectangle {
                visible: row.hasSwatch
                anchors.verticalCenter: parent.verticalCenter
                width: 12
                height: 12
                radius: 6
                color: row.enabled ? row.swatchColor : Theme.alpha(row.swatchColor, 0.45)
                border.width: 1
                border.color: Theme.alpha(Theme.outlineVariant, 0.55)
            }
            Item { visible: row.hasSwatch; width: 6; height: 1 }
            Label {
                visible: row.valueText !== ""
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, row.valueLimit)
                textFormat: Text.PlainText
                text: row.valueText
                font.pixelSize: 14
                font.weight: row.tone === "primary" || row.tone === "warning" ? Font.DemiBold : Font.Normal
                color: row.valueColor
                horizontalAlignment: Text.AlignRight
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Item { visible: row.valueText !== ""; width: 2; height: 1 }
            ZorvelIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "chevron_right"
                implicitWidth: 20
                implicitHeight: 20
                color: Theme.alpha(Theme.onSurfaceVariant, row.enabled ? 0.72 : 0.32)
            }
        }
    }
}
