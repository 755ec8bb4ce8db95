import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The page of a screen that a later part of the application builds: it
// names the screen and nothing else. Routes above the shell get a back
// button; in a dialog a close button.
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
            Layout.leftMargin: page.route && page.route.modal ? 16 : 20
            Layout.rightMargin: 12
            spacing: 8
            ZorvelIconButton {
                objectName: visible ? "page-back-button" : ""
                visible: page.closable && !(page.route && page.route.modal)
                iconName: "arrow_back"
                size: 36
                tip: "返回"
                onClicked: Router.popKey(page.route.routeKey)
            }
            Label {
                objectName: "page-title"
                Layout.fillWidth: true
                text: page.moduleTitle
                font.pixelSize: 20
                font.weight: Font.DemiBold
                color: Theme.onSurface
                elide: Text.ElideRight
            }
            ZorvelCloseButton {
                objectName: visible ? "page-close-button" : ""
                visible: page.closable && page.route && page.route.modal
                onClicked: Router.popKey(page.route.routeKey)
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            ZorvelEmptyState {
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 420)
                iconName: "construction_rounded"
                title: page.moduleTitle
                description: "此页面尚未提供。"
                action: Label {
                    objectName: "placeholder-note"
                    text: page.route ? page.route.location : ""
                    font.pixelSize: 12
                    color: Theme.alpha(Theme.onSurfaceVariant, 0.7)
                }
            }
        }
    }
}
