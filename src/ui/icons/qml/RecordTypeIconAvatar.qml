import QtQuick
import Zorvelmoor.Ui

// The round avatar of a record: its category's look for categorised types,
// otherwise the look of the record type.
Item {
    id: root

    property int recordType: 0
    property int recordSubType: 0
    property string categoryName: ""
    property string categoryIconKey: ""
    property string parentIconKey: ""
    property string colorHex: ""
    property bool refund: false
    property real size: 40
    property bool darkTheme: false

    readonly property var visual: IconVisuals.recordType(colorHex, categoryIconKey, categoryName, refund,
                                                         parentIconKey, recordType, recordSubType)
    readonly property color accent: IconVisuals.unselectedColor(visual.color, darkTheme)

    implicitWidth: size
    implicitHeight: size

    Rectangle {
        anchors.centerIn: parent
        width: root.size
        height: root.size
        radius: width / 2
        color: Qt.rgba(root.accent.r, root.accent.g, root.accent.b, root.darkTheme ? 0.22 : 0.14)
    }

    ZorvelIcon {
        objectName: "recordTypeAvatarGlyph"
        anchors.centerIn: parent
        width: root.size * 0.52
        height: width
        name: root.visual.glyph
        color: root.accent
    }
}
