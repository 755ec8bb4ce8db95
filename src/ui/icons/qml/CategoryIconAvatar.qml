import QtQuick
import Zorvelmoor.Ui

// The round avatar of a category: a tinted disc with the category glyph.
Item {
    id: root

    property string iconKey: ""
    property string parentIconKey: ""
    property string colorHex: ""
    property string name: ""
    property int categoryType: 0
    property real size: 40
    property bool selected: false
    property bool hidden: false
    property bool darkTheme: false

    readonly property var visual: IconVisuals.category(colorHex, iconKey, name, categoryType, parentIconKey)
    readonly property color baseColor: visual.color
    readonly property color accent: IconVisuals.unselectedColor(baseColor, darkTheme)

    implicitWidth: size
    implicitHeight: size
    opacity: hidden ? 0.45 : 1

    Rectangle {
        objectName: "categoryAvatarDisc"
        anchors.centerIn: parent
        width: root.size
        height: root.size
        radius: width / 2
        color: root.selected ? root.baseColor
                             : Qt.rgba(root.accent.r, root.accent.g, root.accent.b, root.darkTheme ? 0.22 : 0.14)
        border.width: root.selected ? 1.5 : 0
        border.color: Qt.rgba(root.baseColor.r, root.baseColor.g, root.baseColor.b, 0.35)
        Behavior on color { ColorAnimation { duration: 160 * Motion.factor } }
    }

    ZorvelIcon {
        objectName: "categoryAvatarGlyph"
        anchors.centerIn: parent
        width: root.size * 0.52
        height: width
        name: root.visual.glyph
        color: root.selected ? IconVisuals.selectedForeground(root.baseColor) : root.accent
    }
}
