import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The content of the wish icon picker: four columns of chips, the current
// one highlighted; a chip closes the picker with its key.
ZorvelModalScaffold {
    id: body
    property var choices: []
    property string current: ""
    title: "选择心愿图标"

    Item { width: 1; height: 8 }
    GridLayout {
        id: grid
        width: parent ? parent.width : 0
        columns: 4
        rowSpacing: 10
        columnSpacing: 10
        Repeater {
            model: body.choices
            AbstractButton {
                id: chip
                required property var modelData
                readonly property bool selected: modelData.key === body.current
                objectName: "wish_icon_chip_" + modelData.key
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitHeight: 72
                hoverEnabled: true
                onClicked: body.host.close(chip.modelData.key) // qmllint disable unqualified
                background: Rectangle {
                    radius: 14
                    color: chip.selected ? Theme.primaryContainer
                         : chip.hovered ? Theme.mix(Theme.nestedSurfaceColor, Theme.primaryContainer, 0.4)
                         : Theme.nestedSurfaceColor
                    border.width: chip.selected ? 1.5 : 0
                    border.color: Theme.primary
                }
                contentItem: Item {
                    Column {
                        anchors.centerIn: parent
                        spacing: 6
                        ZorvelIcon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            name: chip.modelData.iconName
                            implicitWidth: 24
                            implicitHeight: 24
                            color: chip.selected ? Theme.onPrimaryContainer : Theme.primary
                        }
                        Label {
                            anchors.horizontalCenter: parent.horizontalCenter
                            textFormat: Text.PlainText
                            text: chip.modelData.label
                            font.pixelSize: 13
                            color: chip.selected ? Theme.onPrimaryContainer : Theme.onSurface
                            elide: Text.ElideRight
                        }
                    }
                }
            }
        }
    }
}
