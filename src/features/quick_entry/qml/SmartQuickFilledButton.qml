import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// The smart quick-entry panel's filled button with an icon before its
// label (the parse and confirm buttons).
ZorvelFilledButton {
    id: control
    property string iconName: ""

    contentItem: Item { // qmllint disable deferred-property-id
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            ZorvelIcon {
                visible: control.iconName !== ""
                anchors.verticalCenter: parent.verticalCenter
                width: 18
                height: 18
                name: control.iconName
                color: control.enabled ? Theme.onPrimary : Theme.alpha(Theme.onSurface, 0.38)
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: control.text
                font: control.font
                color: control.enabled ? Theme.onPrimary : Theme.alpha(Theme.onSurface, 0.38)
            }
        }
    }
}
