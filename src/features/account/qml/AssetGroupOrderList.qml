import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The group cards of the group-order mode: title, count, subtotal and a
// drag handle; the dragged card follows the pointer, slightly enlarged, and
// the drop hands the final positions to `moved`. A long press or a right
// click on a card leaves the mode.
Item {
    id: list
    property var cards: []
    readonly property real cardHeight: 60
    readonly property real gap: 8
    property int dragIndex: -1
    property real dragStartY: 0
    property real dragDy: 0
    readonly property int dropIndex: dragIndex < 0 ? -1
        : Math.max(0, Math.min(cards.length - 1, Math.round(dragIndex + dragDy / (cardHeight + gap))))
    signal moved(int from, int to)
    signal leave()

    implicitHeight: cards.length * (cardHeight + gap)

    Repeater {
        model: list.cards
        Rectangle {
            id: groupCard
            required property var modelData
            required property int index
            readonly property bool held: list.dragIndex === index // qmllint disable unqualified
            objectName: "group-order-item-" + modelData.key
            width: list.width // qmllint disable unqualified
            height: list.cardHeight // qmllint disable unqualified
            radius: 14
            color: Theme.cardColor
            border.width: held ? 1 : 0
            border.color: Theme.alpha(Theme.primary, 0.4)
            z: held ? 2 : 0
            scale: held ? 1.015 : 1
            y: index * (list.cardHeight + list.gap) + (held ? list.dragDy // qmllint disable unqualified
                : list.dragIndex < 0 ? 0
                : (index > list.dragIndex && index <= list.dropIndex) ? -(list.cardHeight + list.gap)
                : (index < list.dragIndex && index >= list.dropIndex) ? (list.cardHeight + list.gap) : 0)
            Behavior on y { enabled: list.dragIndex >= 0 && !groupCard.held; NumberAnimation { duration: 120 * Motion.factor; easing.type: Easing.OutCubic } } // qmllint disable unqualified
            Behavior on scale { NumberAnimation { duration: 120 * Motion.factor; easing.type: Easing.InOutQuad } }

            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onClicked: mouse => { if (mouse.button === Qt.RightButton) list.leave() }
                onPressAndHold: list.leave() // qmllint disable unqualified
            }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 6
                spacing: 8
                Label { text: groupCard.modelData.title; font.pixelSize: 15; font.weight: Font.DemiBold; color: Theme.onSurface }
                Rectangle {
                    radius: 9
                    color: Theme.surfaceContainerHigh
                    implicitWidth: cnt.implicitWidth + 14
                    implicitHeight: 18
                    Label { id: cnt; anchors.centerIn: parent; text: groupCard.modelData.count; font.pixelSize: 11; color: Theme.onSurfaceVariant }
                }
                Item { Layout.fillWidth: true }
                Label {
                    objectName: "asset-group-subtotal-" + groupCard.modelData.key
                    Layout.maximumWidth: 132
                    text: groupCard.modelData.subtotal
                    font.pixelSize: 14
                    color: Theme.onSurface
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 9
                }
                Item {
                    objectName: "group-order-drag-" + groupCard.modelData.key
                    Layout.preferredWidth: 36
                    Layout.fillHeight: true
                    ZorvelIcon { anchors.centerIn: parent; name: "drag_indicator_rounded"; implicitWidth: 20; implicitHeight: 20; color: Theme.onSurfaceVariant }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.OpenHandCursor
                        preventStealing: true
                        onPressed: mouse => { list.dragIndex = groupCard.index; list.dragStartY = mapToItem(null, mouse.x, mouse.y).y; list.dragDy = 0 }
                        onPositionChanged: mouse => { if (list.dragIndex === groupCard.index) list.dragDy = mapToItem(null, mouse.x, mouse.y).y - list.dragStartY }
                        onReleased: {
                            if (list.dragIndex !== groupCard.index) return
                            const from = list.dragIndex, to = list.dropIndex
                            list.dragIndex = -1
                            list.dragDy = 0
                            if (from !== to) list.moved(from, to)
                        }
                        onCanceled: { list.dragIndex = -1; list.dragDy = 0 } // qmllint disable unqualified
                    }
                }
            }
        }
    }
}
