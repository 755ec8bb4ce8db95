import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor
import Zorvelmoor.Features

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
            ToolButton {
                objectName: visible ? "page-back-button" : ""
                visible: page.closable && !(page.route && page.route.modal)
                text: "‹"
                font.pixelSize: 22
                onClicked: Router.popKey(page.route.routeKey)
            }
            Label {
                objectName: "page-title"
                Layout.fillWidth: true
                text: page.moduleTitle
                font.pixelSize: 20
                font.weight: Font.DemiBold
                color: ShellColors.surfaceText
                elide: Text.ElideRight
            }
            ToolButton {
                objectName: visible ? "page-close-button" : ""
                visible: page.closable && page.route && page.route.modal
                text: "✕"
                font.pixelSize: 15
                onClicked: Router.popKey(page.route.routeKey)
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Column {
                anchors.centerIn: parent
                spacing: 10
                width: Math.min(parent.width - 48, 420)
                Label {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: page.moduleTitle
                    font.pixelSize: 17
                    font.weight: Font.Medium
                    color: ShellColors.surfaceText
                }
                Label {
                    objectName: "placeholder-note"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: "此页面尚未提供。"
                    font.pixelSize: 13
                    color: ShellColors.surfaceVariantText
                }
                Label {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: page.route ? page.route.location : ""
                    font.pixelSize: 12
                    color: Qt.rgba(ShellColors.surfaceVariantText.r, ShellColors.surfaceVariantText.g, ShellColors.surfaceVariantText.b, 0.7)
                }
            }
        }
    }
}
