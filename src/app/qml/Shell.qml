import QtQuick
import QtQuick.Layouts
import Zorvelmoor
import Zorvelmoor.Features

// The frame around the five branches: the desktop sidebar (from 1080) or
// rail (from 720) on adaptive workspaces, else the bottom bar. The branch
// area is the same object in every form, so branch states survive resizes.
FocusScope {
    id: shell
    objectName: "shell"

    readonly property bool sideNavigation: Adaptive.useSideNavigation
    readonly property bool expanded: Adaptive.isExpandedWorkspace
    readonly property int panelWidth: !sideNavigation ? 0 : (expanded ? 208 : 76)

    ShellState {
        id: shellState
        isTablet: Adaptive.isTablet
    }

    DesktopSidebar {
        id: sidebar
        visible: shell.sideNavigation && shell.expanded
        width: 208
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
        shellState: shellState
        onCustomizeRequested: pinsSheet.show()
    }

    DesktopRail {
        id: rail
        visible: shell.sideNavigation && !shell.expanded
        width: 76
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
        shellState: shellState
        onCustomizeRequested: pinsSheet.show()
    }

    SidebarPinsSheet {
        id: pinsSheet
        anchors.fill: parent
    }

    Rectangle {
        visible: shell.sideNavigation
        x: shell.panelWidth
        width: 1
        anchors { top: parent.top; bottom: parent.bottom }
        color: Qt.rgba(Theme.outlineVariant.r, Theme.outlineVariant.g, Theme.outlineVariant.b, 0.45)
    }

    Item {
        id: branchArea
        objectName: "shell-branch-area"
        anchors {
            left: parent.left
            leftMargin: shell.panelWidth + (shell.sideNavigation ? 1 : 0)
            right: parent.right
            top: parent.top
            bottom: shell.sideNavigation ? parent.bottom : bottomBar.top
        }
        focus: true

        StackLayout {
            anchors.fill: parent
            currentIndex: Router.currentBranch

            Repeater {
                model: 5
                delegate: Loader {
                    id: branchLoader
                    required property int index
                    objectName: "branch-" + index
                    active: false
                    focus: Router.currentBranch === index
                    sourceComponent: RouteStack {
                        model: Router.branchStack(branchLoader.index)
                        focus: true
                    }
                    Component.onCompleted: if (Router.currentBranch === index) active = true
                    Connections {
                        target: Router
                        function onCurrentBranchChanged() {
                            if (Router.currentBranch === branchLoader.index)
                                branchLoader.active = true
                        }
                    }
                }
            }
        }
    }

    BottomNavBar {
        id: bottomBar
        visible: !shell.sideNavigation
        height: visible ? 64 : 0
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        shellState: shellState
    }
}
