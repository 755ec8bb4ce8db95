import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The tag colour palette: "默认" (no colour), then the ten swatches. It keeps
// nothing itself: `form` (TagFormState) says what is selected and takes the
// pick.
Column {
    id: picker
    property TagFormState form
    spacing: 8

    Label { text: "标签颜色"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
    Flow {
        width: picker.width
        spacing: 10
        ZorvelChip {
            objectName: "tag-color-clear"
            text: "默认"
            checkable: false
            checked: picker.form.defaultSelected
            onClicked: picker.form.clearColor()
        }
        Repeater {
            model: picker.form.swatches
            AbstractButton {
                id: swatch
                required property var modelData
                objectName: "tag-color-" + modelData.color
                width: 32
                height: 32
                hoverEnabled: true
                onClicked: picker.form.pickColor(swatch.modelData.color) // qmllint disable unqualified
                background: Rectangle {
                    radius: width / 2
                    color: swatch.modelData.color
                    border.width: swatch.modelData.selected ? 3 : (swatch.hovered ? 2 : 0)
                    border.color: swatch.modelData.selected ? Theme.onSurface : Theme.alpha(Theme.onSurface, 0.3)
                }
                contentItem: Item {
                    ZorvelIcon {
                        anchors.centerIn: parent
                        visible: swatch.modelData.selected
                        name: "check"
                        width: 18
                        height: 18
                        color: swatch.modelData.darkCheck ? "#212121" : "#FFFFFF"
                    }
                }
            }
        }
    }
}
