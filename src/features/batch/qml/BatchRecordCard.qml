import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// One record of the batch edit list: a check box, the title with the signed
// amount at the end of the line, and the subtitle cut with an ellipsis. A tap
// anywhere on the card flips the tick.
Rectangle {
    id: card
    required property var record
    property bool ticked: false
    signal toggled(bool on)

    objectName: "batch-item-" + record.recordId
    implicitHeight: Math.max(64, content.implicitHeight + 20)
    radius: 14
    color: ticked ? Theme.alpha(Theme.secondaryContainer, 0.55)
                  : hover.hovered ? Theme.mix(Theme.cardColor, Theme.secondaryContainer, 0.25) : Theme.cardColor
    opacity: enabled ? 1 : 0.6

    HoverHandler { id: hover }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: card.toggled(!card.ticked)
    }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 16
        spacing: 4
        // The tick box, drawn like the kit's other controls.
        AbstractButton {
            id: box
            objectName: "batch-check-" + card.record.recordId
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            checkable: true
            checked: card.ticked
            enabled: card.enabled
            focusPolicy: Qt.NoFocus
            onToggled: {
                const v = checked
                checked = Qt.binding(() => card.ticked)
                card.toggled(v)
            }
            contentItem: Item {
                Rectangle {
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    radius: 6
                    color: card.ticked ? Theme.primary : "transparent"
                    border.width: card.ticked ? 0 : 2
                    border.color: Theme.onSurfaceVariant
                    ZorvelIcon {
                        anchors.centerIn: parent
                        visible: card.ticked
                        name: "check_rounded"
                        implicitWidth: 16
                        implicitHeight: 16
                        color: Theme.onPrimary
                    }
                }
            }
            background: Item {}
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Label {
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: card.record.title
                    elide: Text.ElideRight
                    font.pixelSize: 15
                    color: Theme.onSurface
                }
                Label {
                    objectName: "batch-amount-" + card.record.recordId
                    textFormat: Text.PlainText
                    text: card.record.amountText
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: card.record.amountText.startsWith("+") ? (Theme.dark ? "#81C784" : "#388E3C") : Theme.onSurface
                }
            }
            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: card.record.subtitle
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 12
                color: Theme.onSurfaceVariant
            }
        }
    }
}
