import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// "尚未开启悬浮窗权限，当前自动回退为顶部通知" in the warning style, with
// "授权悬浮窗" (`authorize`).
Rectangle {
    id: strip
    objectName: "auto_bill_overlay_warning"
    property string buttonObjectName: "auto_bill_open_overlay_settings_button"
    signal authorize()

    implicitHeight: content.implicitHeight + 16
    radius: 12
    color: Theme.tertiaryContainer
    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 8
        spacing: 8
        ZorvelIcon {
            name: "info_rounded"
            implicitWidth: 18
            implicitHeight: 18
            color: Theme.onTertiaryContainer
        }
        Label {
            Layout.fillWidth: true
            text: "尚未开启悬浮窗权限，当前自动回退为顶部通知"
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: Theme.onTertiaryContainer
        }
        ZorvelSoftButton {
            objectName: strip.buttonObjectName
            compact: true
            text: "授权悬浮窗"
            onClicked: strip.authorize()
        }
    }
}
