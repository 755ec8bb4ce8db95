import QtQuick
import Zorvelmoor.Ui

// The round avatar of an account: a custom picture, a monogram, a glyph or a
// vector logo on a light disc, as the account's icon key and name decide.
Item {
    id: root

    property string iconKey: ""
    property string colorHex: ""
    property string name: ""
    property int accountType: 0
    property var subType: undefined
    property real size: 40
    property bool selected: false
    property bool darkTheme: false

    readonly property var visual: IconVisuals.asset(accountType, name, colorHex, iconKey, subType)
    readonly property color baseColor: visual.color
    readonly property color accent: IconVisuals.unselectedColor(baseColor, darkTheme)
    readonly property color foreground: selected ? IconVisuals.selectedForeground(baseColor) : accent
    readonly property color unselectedFill: Qt.rgba(accent.r, accent.g, accent.b, darkTheme ? 0.22 : 0.14)
    // What is drawn: "image", "monogram", "glyph" or "vector".
    readonly property string kind: visual.imageSource !== "" ? "image"
                                 : visual.monogram !== "" ? "monogram"
                                 : visual.vectorAssetPath === "" ? "glyph" : "vector"

    implicitWidth: size
    implicitHeight: size

    function tinted(alpha) {
        return Qt.rgba(baseColor.r, baseColor.g, baseColor.b, alpha)
    }

    Rectangle {
        id: disc
        objectName: "assetAvatarDisc"
        anchors.centerIn: parent
        width: root.size
        height: root.size
        radius: width / 2
        color: root.kind === "vector"
               ? (root.darkTheme ? "#F6F8FC" : Qt.tint("white", root.tinted(root.selected ? 0.14 : 0.06)))
               : (root.selected ? root.baseColor : root.unselectedFill)
        border.width: root.kind === "vector" || root.kind === "image" ? (root.selected ? 2.0 : 1.0)
                                                                        : (root.selected ? 1.5 : 0)
        border.color: root.kind === "vector"
                      ? (root.selected ? root.baseColor : root.tinted(root.darkTheme ? 0.55 : 0.24))
                      : root.kind === "image"
                        ? (root.selected ? root.baseColor : root.tinted(root.darkTheme ? 0.28 : 0.18))
                        : root.tinted(0.35)
        Behavior on color { ColorAnimation { duration: 160 * Motion.factor } }
    }

    AvatarImage {
        id: picture
        objectName: "assetAvatarImage"
        anchors.centerIn: parent
        width: root.size
        height: root.size
        visible: root.kind === "image" && valid
        source: root.kind === "image" ? root.visual.imageSource : ""
    }

    Text {
        objectName: "assetAvatarMonogram"
        anchors.fill: parent
        visible: root.kind === "monogram"
        textFormat: Text.PlainText
        text: root.visual.monogram
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        clip: true
        maximumLineCount: 1
        lineHeight: 1.0
        color: root.foreground
        font.weight: Font.Bold
        font.pixelSize: Math.max(1, Math.round(root.size * (IconVisuals.graphemeCount(text) > 1 ? 0.33 : 0.46)))
        font.letterSpacing: IconVisuals.graphemeCount(text) > 1 ? -0.5 : 0
    }

    ZorvelIcon {
        objectName: "assetAvatarGlyph"
        anchors.centerIn: parent
        width: root.size * 0.52
        height: width
        visible: root.kind === "glyph" || (root.kind === "image" && !picture.valid)
        name: root.visual.glyph
        color: root.foreground
    }

    SvgVectorIcon {
        objectName: "assetAvatarVector"
        anchors.centerIn: parent
        visible: root.kind === "vector"
        size: Math.max(10, root.size * (1 - 2 * root.visual.insetFraction))
        width: size
        height: size
        assetPath: root.kind === "vector" ? root.visual.vectorAssetPath : ""
        fallbackIcon: root.visual.glyph
        fallbackColor: root.baseColor
    }
}
