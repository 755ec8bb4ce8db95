import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// The frequent remarks under a remark field: one compact chip per remark
// (the view model's chips: the chosen category's and the generic ones, most
// used first, each text once, at most twelve); the chip equal to the field
// carries a check. Nothing at all while there is no chip.
Item {
    id: root
    property var chips: []
    property bool chipsEnabled: true
    signal chosen(string text)

    implicitWidth: flow.implicitWidth
    implicitHeight: root.chips.length > 0 ? flow.implicitHeight : 0
    visible: root.chips.length > 0

    Flow {
        id: flow
        objectName: "frequent_remark_chips"
        width: root.width
        spacing: 6
        Repeater {
            model: root.chips
            ZorvelChip {
                required property var modelData
                objectName: "remark_chip_" + modelData.id
                text: modelData.text
                checkable: false
                checked: modelData.checked
                iconName: modelData.checked ? "check_rounded" : ""
                enabled: root.chipsEnabled // qmllint disable unqualified
                font.pixelSize: 13
                onClicked: root.chosen(modelData.text) // qmllint disable unqualified
            }
        }
    }
}
