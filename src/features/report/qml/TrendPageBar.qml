import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The title bar of the report screens: a back arrow above the shell (none in
// a centred modal, which gets a close button instead), the title, and the
// actions placed in `actions`.
RowLayout {
    id: bar
    property var route
    property string title
    default property alias actions: actionRow.data
    readonly property bool modal: !!(route && route.modal)
    readonly property bool closable: !!(route && route.routeKey > 0)

    Layout.fillWidth: true
    Layout.preferredHeight: 56
    Layout.leftMargin: 8
    Layout.rightMargin: 12
    spacing: 6

    ZorvelIconButton {
        objectName: visible ? "page-back-button" : ""
        visible: bar.closable && !bar.modal
        iconName: "arrow_back"
        tip: "返回"
        onClicked: Router.popKey(bar.route.routeKey)
    }
    Label {
        objectName: "report-page-title"
        Layout.fillWidth: true
        Layout.leftMargin: bar.closable && !bar.modal ? 0 : 12
        textFormat: Text.PlainText
        text: bar.title
        font.pixelSize: 20
        font.weight: Font.DemiBold
        elide: Text.ElideRight
        color: Theme.onSurface
    }
    RowLayout {
        id: actionRow
        spacing: 6
    }
    ZorvelCloseButton {
        objectName: visible ? "page-close-button" : ""
        visible: bar.closable && bar.modal
        onClicked: Router.popKey(bar.route.routeKey)
    }
}
