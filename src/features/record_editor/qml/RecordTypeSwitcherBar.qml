import QtQuick
import QtQuick.Controls
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The six record types as chips in one sideways-scrolling row: 支出 收入 转账
// (primary tier) then 报销 预支 预收 (secondary tier). Disabled in edit mode
// and while saving; the chosen chip scrolls into view.
Flickable {
    id: bar
    property int type: 0
    property bool enabled: true
    signal chosen(int code)

    implicitHeight: 44
    contentWidth: row.width
    contentHeight: height
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    // Scrolls the row so the chip of `code` shows whole, centred where the
    // row allows; animated for a choice, at once when the row is laid out
    // again (it opens on a type, or its width changes). Nothing until the
    // row has a width: a reveal against width 0 would scroll the chosen
    // chip past the left edge.
    function revealType(code, animated) {
        if (width <= 0 || row.width <= 0)
            return
        for (let i = 0; i < repeater.count; ++i) {
            const chip = repeater.itemAt(i)
            if (chip && chip.code === code) {
                const target = Math.max(0, Math.min(row.width - width, chip.x + chip.width / 2 - width / 2))
                reveal.stop()
                if (animated) {
                    reveal.to = target
                    reveal.restart()
                } else {
                    contentX = target
                }
            }
        }
    }
    NumberAnimation { id: reveal; target: bar; property: "contentX"; duration: 160 * Motion.factor; easing.type: Easing.OutCubic }
    RunningMotion { running: reveal.running }
    onTypeChanged: Qt.callLater(() => revealType(type, true)) // qmllint disable type
    onWidthChanged: Qt.callLater(() => revealType(type, false)) // qmllint disable type
    Component.onCompleted: Qt.callLater(() => revealType(type, false)) // qmllint disable type

    Row {
        id: row
        height: bar.height
        leftPadding: 2
        rightPadding: 2
        onWidthChanged: Qt.callLater(() => bar.revealType(bar.type, false)) // qmllint disable type
        Repeater {
            id: repeater
            model: EditorScreen.typeChips()
            AbstractButton {
                id: chip
                required property var modelData
                required property int index
                readonly property int code: modelData.code
                readonly property bool primary: modelData.primary
                readonly property bool chosenChip: bar.type === code // qmllint disable unqualified
                objectName: "type-" + code
                anchors.verticalCenter: parent.verticalCenter
                // 6 between chips of a tier, 10 between the tiers.
                leftInset: 0
                width: implicitWidth + (index === 2 ? 10 : index < 5 ? 6 : 0)
                rightPadding: 14 + (index === 2 ? 10 : index < 5 ? 6 : 0)
                leftPadding: 14
                topPadding: 7
                bottomPadding: 7
                rightInset: index === 2 ? 10 : index < 5 ? 6 : 0
                focusPolicy: Qt.NoFocus
                hoverEnabled: true
                enabled: bar.enabled // qmllint disable unqualified
                text: modelData.label
                background: Rectangle {
                    radius: height / 2
                    color: chip.chosenChip ? (chip.primary ? Theme.primary : Theme.secondaryContainer)
                         : Theme.dark ? Theme.alpha(Theme.surfaceContainerHigh, 155 / 255) : Theme.surfaceContainerLow
                    opacity: chip.enabled || chip.chosenChip ? 1 : 0.6
                    Behavior on color { ColorAnimation { duration: 160 * Motion.factor } }
                }
                contentItem: Label {
                    textFormat: Text.PlainText
                    text: chip.text
                    font.pixelSize: 13
                    font.weight: chip.chosenChip ? Font.Bold : Font.Medium
                    horizontalAlignment: Text.AlignHCenter
                    color: chip.chosenChip ? (chip.primary ? Theme.onPrimary : Theme.onSecondaryContainer)
                                           : Theme.onSurfaceVariant
                }
                onClicked: bar.chosen(code) // qmllint disable unqualified
            }
        }
    }
}
