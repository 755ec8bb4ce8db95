import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor
import Zorvelmoor.Features
import Zorvelmoor.Ui

// Shown for a location that matches no route.
FocusScope {
    id: page
    objectName: "not-found-page"
    property var route

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 12
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "页面不存在"
            font.pixelSize: 20
            font.weight: Font.DemiBold
            color: Theme.onSurface
        }
        Label {
            objectName: "not-found-location"
            Layout.alignment: Qt.AlignHCenter
            textFormat: Text.PlainText
            text: page.route && page.route.args ? page.route.args.location : ""
            font.pixelSize: 13
            color: Theme.onSurfaceVariant
        }
        Button {
            objectName: "not-found-home"
            Layout.alignment: Qt.AlignHCenter
            text: "返回首页"
            onClicked: Router.go("/")
        }
    }
}
