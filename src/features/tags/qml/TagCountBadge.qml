import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// The count badge of a tag: "n 笔", highlighted when a record carries the
// tag, muted at 0.
Rectangle {
    id: badge
    property var row: ({})
    readonly property bool active: (badge.row.count || 0) >= 1
    readonly property alias text: label.text

    objectName: "tag-count-" + (badge.row.id || "")
    implicitWidth: label.implicitWidth + 12
    implicitHeight: 18
    radius: 9
    color: badge.active ? Theme.primaryContainer : Theme.surfaceContainerHigh

    Label {
        id: label
        anchors.centerIn: parent
        textFormat: Text.PlainText
        text: badge.row.countText || ""
        font.pixelSize: 11
        font.weight: badge.active ? Font.DemiBold : Font.Normal
        color: badge.active ? Theme.onPrimaryContainer : Theme.onSurfaceVariant
    }
}
