import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// The search input of select lists: search icon, hint "搜索选项…", a clear
// button while there is text (unless `clearButtonShown` is false: a caller
// with a clear action of its own); `query` follows every change.
TextField {
    id: input
    readonly property string query: text
    property bool clearButtonShown: true
    placeholderText: "搜索选项…"
    leftPadding: 12 + 20 + 8
    rightPadding: clearButtonShown && text !== "" ? 12 + 28 : 12
    topPadding: 10
    bottomPadding: 10
    font.pixelSize: 14
    color: Theme.onSurface
    placeholderTextColor: Theme.onSurfaceVariant
    selectionColor: Theme.alpha(Theme.primary, 0.3)
    background: Rectangle {
        implicitHeight: 40
        radius: 12
        color: Theme.nestedSurfaceColor
        border.width: input.activeFocus ? 1.2 : 0
        border.color: Theme.alpha(Theme.primary, 0.65)
        ZorvelIcon {
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            name: "search"
            implicitWidth: 20
            implicitHeight: 20
            color: Theme.onSurfaceVariant
        }
    }
    ZorvelIconButton {
        objectName: input.objectName !== "" ? input.objectName + "-clear" : ""
        visible: input.clearButtonShown && input.text !== ""
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        size: 28
        glyphSize: 18
        iconName: "clear"
        tip: "清除"
        onClicked: input.clear()
    }
}
