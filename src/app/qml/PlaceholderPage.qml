import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The page of a screen that a later part of the application builds: the
// shared placeholder with the screen's title. Routes above the shell get a
// back button; in a dialog a close button.
FocusScope {
    id: page
    objectName: "placeholder-page"
    property var route

    readonly property string moduleTitle: {
        if (!route)
            return ""
        if (route.screen === "WorkspaceModule") {
            const target = route.args && route.args.target ? route.args.target : ""
            const t = shellHelper.pinnableTitle(target)
            return t !== "" ? t : route.title
        }
        return route.title
    }
    readonly property bool closable: route && route.routeKey > 0 && !isBranchRoot
    readonly property bool isBranchRoot: route && ["HomePage", "StatsPage", "AssetsPage", "MePage", "WorkspaceModule"].indexOf(route.screen) >= 0 && route.routeKey <= 0

    ShellState { id: shellHelper }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            spacing: 8
            ZorvelIconButton {
                objectName: visible ? "page-back-button" : ""
                visible: page.closable && !(page.route && page.route.modal)
                iconName: "arrow_back"
                size: 36
                tip: "返回"
                onClicked: Router.popKey(page.route.routeKey)
            }
            Item { Layout.fillWidth: true }
            ZorvelCloseButton {
                objectName: visible ? "page-close-button" : ""
                visible: page.closable && page.route && page.route.modal
                onClicked: Router.popKey(page.route.routeKey)
            }
        }

        PlaceholderBody {
            Layout.fillWidth: true
            Layout.fillHeight: true
            title: page.moduleTitle
        }
    }
}
