import QtQuick
import Zorvelmoor.Ui

// The 20 catalogue colours as swatches; the current one is ringed and checked.
Flow {
    id: row

    property string currentColor: ""
    property color ringColor: "#1D1B20"
    signal picked(string colorHex)

    spacing: 10

    Repeater {
        model: IconVisuals.palette

        delegate: Rectangle {
            id: swatch
            required property string modelData
            readonly property bool current: row.currentColor.toUpperCase() === modelData.toUpperCase() // qmllint disable unqualified

            objectName: "visual-color-" + modelData
            width: 30
            height: 30
            radius: 15
            color: modelData
            border.width: current ? 2.2 : 0
            border.color: row.ringColor // qmllint disable unqualified

            ZorvelIcon {
                anchors.centerIn: parent
                width: 16
                height: 16
                visible: swatch.current
                name: "check_rounded"
                color: IconVisuals.selectedForeground(swatch.color)
            }

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: row.picked(swatch.modelData) // qmllint disable unqualified
            }
        }
    }
}
