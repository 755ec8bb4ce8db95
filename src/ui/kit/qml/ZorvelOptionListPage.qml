import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// A single-choice list of options in a settings card (in a titled section
// when `sectionTitle` is set). Items are {value, title, subtitle, key,
// enabled}; the row whose value equals `selected` shows a check. Tapping an
// enabled row emits chosen(value) and, with `popOnSelect`, pops the
// enclosing inline stack's top sub-page afterwards. The page does not scroll
// by itself: its container (sheet, dialog or inline sub-page) scrolls.
Column {
    id: page
    property var items: []
    property var selected
    property bool popOnSelect: false
    property string sectionTitle: ""
    signal chosen(var value)

    Label {
        visible: page.sectionTitle !== ""
        x: 4
        bottomPadding: 6
        textFormat: Text.PlainText
        text: page.sectionTitle
        font.pixelSize: 12
        font.weight: Font.DemiBold
        font.letterSpacing: 0.3
        color: Theme.onSurfaceVariant
    }
    ZorvelSettingsCard {
        width: page.width
        Repeater {
            model: page.items
            ItemDelegate {
                id: row
                required property var modelData
                readonly property bool isSelected: modelData.value === page.selected
                readonly property color rowColor: !enabled ? Theme.alpha(Theme.onSurface, 0.38)
                    : isSelected ? Theme.primary : Theme.onSurface
                readonly property string sub: modelData.subtitle || ""
                objectName: modelData.key || ""
                width: parent ? parent.width : 0
                enabled: modelData.enabled !== false
                implicitHeight: Math.max(48, rowContent.implicitHeight + topPadding + bottomPadding)
                leftPadding: 16
                rightPadding: 14
                topPadding: sub !== "" ? 8 : 10
                bottomPadding: sub !== "" ? 8 : 10
                hoverEnabled: enabled
                background: Rectangle { color: row.hovered ? Theme.alpha(Theme.onSurface, 0.04) : "transparent" }
                contentItem: Item { // qmllint disable deferred-property-id
                    id: rowContent
                    implicitHeight: Math.max(texts.implicitHeight, 20)
                    Column {
                        id: texts
                        anchors.left: parent.left
                        anchors.right: check.left
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        Label {
                            width: parent.width
                            textFormat: Text.PlainText
                            text: row.modelData.title
                            font.pixelSize: 15
                            font.weight: row.isSelected ? Font.DemiBold : Font.Medium
                            color: row.rowColor
                            elide: Text.ElideRight
                        }
                        Label {
                            visible: row.sub !== ""
                            width: parent.width
                            textFormat: Text.PlainText
                            text: row.sub
                            font.pixelSize: 12
                            lineHeight: 1.35
                            color: row.enabled ? Theme.onSurfaceVariant : Theme.alpha(Theme.onSurfaceVariant, 0.45)
                            wrapMode: Text.Wrap
                        }
                    }
                    ZorvelIcon {
                        id: check
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        name: "check"
                        implicitWidth: 20
                        implicitHeight: 20
                        opacity: row.isSelected ? 1 : 0
                        color: row.enabled ? Theme.primary : Theme.alpha(Theme.primary, 0.45)
                    }
                }
                onClicked: {
                    const stack = page.popOnSelect ? Kit.findInlineStack(page) : null
                    page.chosen(modelData.value)
                    if (stack)
                        stack.pop()
                }
            }
        }
    }
}
