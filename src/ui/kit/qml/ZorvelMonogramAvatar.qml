import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// A round avatar with the first character of a name on a tint of the given
// colour text ("#RRGGBB"; the primary colour when empty or unreadable).
Rectangle {
    id: avatar
    property string text
    property string colorText
    property real size: 34
    property bool selected: false

    readonly property color base: /^#([0-9a-fA-F]{6}|[0-9a-fA-F]{8}|[0-9a-fA-F]{3})$/.test(colorText)
                                  ? colorText : Theme.primary
    implicitWidth: size
    implicitHeight: size
    width: size
    height: size
    radius: size / 2
    color: Theme.alpha(base, Theme.dark ? 0.30 : 0.16)
    border.width: selected ? 2 : 0
    border.color: base

    Label {
        anchors.centerIn: parent
        textFormat: Text.PlainText
        text: avatar.text.length > 0 ? avatar.text.substring(0, 1) : "?"
        font.pixelSize: Math.round(avatar.size * 0.42)
        font.weight: Font.DemiBold
        color: Theme.dark ? Theme.mix(avatar.base, "white", 0.35) : Theme.mix(avatar.base, "black", 0.2)
    }
}
