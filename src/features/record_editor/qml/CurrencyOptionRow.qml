import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// One entry of the currency picker: a round badge (an icon or the
// currency's symbol), a title, an optional subtitle and a tick when chosen.
AbstractButton {
    id: option
    property string badge: ""
    property string iconName: ""
    property string title: ""
    property string subtitle: ""
    property bool selected: false
    property bool rounded: true
    height: subtitle !== "" ? 62 : 54
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    background: Rectangle {
        radius: option.rounded ? 10 : 0
        color: option.selected ? Theme.alpha(Theme.primary, Theme.dark ? 0.18 : 0.10)
             : option.hovered ? Theme.alpha(Theme.onSurface, 0.05) : "transparent"
    }
    contentItem: RowLayout {
        spacing: 12
        Rectangle {
            Layout.leftMargin: 10
            Layout.preferredWidth: 34
            Layout.preferredHeight: 34
            radius: 17
            color: Theme.alpha(Theme.primary, 0.12)
            ZorvelIcon {
                visible: option.iconName !== ""
                anchors.centerIn: parent
                width: 18; height: 18
                name: option.iconName
                color: Theme.primary
            }
            Label {
                visible: option.iconName === ""
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: option.badge
                font.pixelSize: option.badge.length > 2 ? 10 : 14
                font.weight: Font.Bold
                color: Theme.primary
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: option.title
                font.pixelSize: 14
                font.weight: option.selected ? Font.DemiBold : Font.Normal
                color: Theme.onSurface
                elide: Text.ElideRight
            }
            Label {
                visible: option.subtitle !== ""
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: option.subtitle
                font.pixelSize: 12
                color: Theme.onSurfaceVariant
                elide: Text.ElideRight
            }
        }
        ZorvelIcon {
            Layout.rightMargin: 12
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            visible: option.selected
            name: "check_rounded"
            color: Theme.primary
        }
    }
}
