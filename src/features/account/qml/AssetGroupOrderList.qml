import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The group cards of the group-order mode: title, count, subtotal and a
// drag handle; the dragged card follows the pointer, slightly enlarged, and
// the drop hands the final positions to `moved` (the kit's reorderable list). A long press or a right
// click on a card leaves the mode.
Item {
    id: list
    property var cards: []
    readonly property real cardHeight: 60
    readonly property real gap: 8
    signal moved(int from, int to)
    signal leave()

    implicitHeight: orderList.implicitHeight + gap

    ZorvelReorderableList {
        id: orderList
        width: parent.width
        spacing: list.gap
        // Cards start a drag from their handle only.
        longPressDrag: false
        model: list.cards
        onMoved: (from, to) => list.moved(from, to)
        delegate: Rectangle {
            id: groupCard
            required property var modelData
            required property int index
            readonly property bool held: orderList.dragIndex === index // qmllint disable unqualified
            objectName: "group-order-item-" + modelData.key
            width: orderList.width // qmllint disable unqualified
            height: list.cardHeight // qmllint disable unqualified
            radius: 14
            color: Theme.cardColor
            border.width: held ? 1 : 0
            border.color: Theme.alpha(Theme.primary, 0.4)
            scale: held ? 1.015 : 1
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
                Label { text: groupCard.modelData.title; font.pixelSize: 15; font.weight: Font.DemiBold; color: Theme.onSurface; textFormat: Text.PlainText }
                Rectangle {
                    radius: 9
                    color: Theme.surfaceContainerHigh
                    implicitWidth: cnt.implicitWidth + 14
                    implicitHeight: 18
                    Label { id: cnt; anchors.centerIn: parent; text: groupCard.modelData.count; font.pixelSize: 11; color: Theme.onSurfaceVariant; textFormat: Text.PlainText }
                }
                Item { Layout.fillWidth: true }
                Label {
                    objectName: "asset-group-subtotal-" + groupCard.modelData.key
                    Layout.maximumWidth: 132
                    textFormat: Text.PlainText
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
                    ZorvelReorderArea {
                        anchors.fill: parent
                        list: orderList // qmllint disable unqualified
                        index: groupCard.index
                        handle: true
                    }
                }
            }
        }
    }
}
