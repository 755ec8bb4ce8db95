import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// One slot of a plan's schedule: a check when saved, a clock when pending;
// "第N期 · amount", the date with the planned running total (and the
// deposit's remark); "打卡" on a pending slot, "取消存入" on a saved one.
ZorvelCard {
    id: tile
    property var slot: ({})
    signal checkInRequested(int index)
    signal cancelRequested(int depositId)
    readonly property bool saved: slot.saved === true
    objectName: "savings_slot_" + (slot.valid === true ? slot.index : "")

    RowLayout {
        width: parent.width
        spacing: 12
        ZorvelIcon {
            name: tile.saved ? "check_circle_rounded" : "schedule_rounded"
            Layout.preferredWidth: 22
            Layout.preferredHeight: 22
            color: tile.saved ? Theme.primary : Theme.onSurfaceVariant
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: tile.slot.title || ""
                color: Theme.onSurface
                font.pixelSize: 15
                font.weight: Font.Medium
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 11
                elide: Text.ElideRight
            }
            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: tile.slot.subtitle || ""
                color: Theme.onSurfaceVariant
                font.pixelSize: 12
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
        ZorvelSoftButton {
            objectName: "checkin_slot_button_" + tile.slot.index
            visible: !tile.saved
            compact: true
            text: "打卡"
            onClicked: tile.checkInRequested(tile.slot.index)
        }
        ZorvelTextButton {
            objectName: "cancel_slot_deposit_" + tile.slot.index
            visible: tile.saved
            compact: true
            text: "取消存入"
            onClicked: tile.cancelRequested(tile.slot.depositId)
        }
    }
}
