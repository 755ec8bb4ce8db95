import QtQuick
import Zorvelmoor
import Zorvelmoor.Features
import Zorvelmoor.Ui
import QtQuick.Controls

// A small labelled button of the sidebar's bottom block.
AbstractButton {
    id: button
    property string iconName
    property string tip
    implicitHeight: 32
    hoverEnabled: true
    ToolTip.visible: hovered && tip !== ""
    ToolTip.delay: 600
    ToolTip.text: tip
    background: Rectangle {
        radius: 10
        color: button.down ? Qt.darker(Theme.surfaceContainer, 1.06)
             : button.hovered ? Qt.darker(Theme.surfaceContainer, 1.03) : Theme.surfaceContainer
    }
    implicitWidth: 80
    contentItem: Item {
        Row {
            anchors.centerIn: parent
            spacing: 5
            ZorvelIcon { anchors.verticalCenter: parent.verticalCenter; name: button.iconName; implicitWidth: 16; implicitHeight: 16 }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: button.text
                font.pixelSize: 13
                font.weight: Font.Medium
                color: Theme.onSurface
            }
        }
    }
}
