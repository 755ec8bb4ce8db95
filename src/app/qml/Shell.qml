import QtQuick
import QtQuick.Layouts
import Zorvelmoor
import Zorvelmoor.Features
import Zorvelmoor.Ui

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
        id: navState
        isTablet: Adaptive.isTablet
    }

    // Each navigation panel is built the first time the window takes its
    // form and then kept, so a start builds only the one on screen. The
    // window's size reaches Adaptive when the window is complete; nothing is
    // built before.
    readonly property bool sized: Adaptive.windowWidth > 0

    Loader {
        id: sidebar
        readonly property bool shown: shell.sized && shell.sideNavigation && shell.expanded
        visible: shown
        active: shown || item !== null
        width: 208
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
        sourceComponent: DesktopSidebar {
            shellState: navState // qmllint disable unqualified
            onCustomizeRequested: shell.showPinsSheet() // qmllint disable unqualified
        }
    }

    Loader {
        id: rail
        readonly property bool shown: shell.sized && shell.sideNavigation && !shell.expanded
        visible: shown
        active: shown || item !== null
        width: 76
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
        sourceComponent: DesktopRail {
            shellState: navState // qmllint disable unqualified
            onCustomizeRequested: shell.showPinsSheet() // qmllint disable unqualified
        }
    }

    // The pins sheet is loaded by its file at its first opening.
    Loader {
        id: pinsSheet
        anchors.fill: parent
        active: false
        source: "SidebarPinsSheet.qml"
    }

    function showPinsSheet() {
        pinsSheet.active = true
        pinsSheet.item.show() // qmllint disable type
    }
    // Screens (the hub's "管理常用功能") ask for the same sheet.
    Connections {
        target: ShellRequests
        function onCustomizeSidebarPinsRequested() { shell.showPinsSheet() }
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
                        model: Router.branchStack(branchLoader.index) // qmllint disable unqualified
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

    Loader {
        id: bottomBar
        readonly property bool shown: shell.sized && !shell.sideNavigation
        visible: shown
        active: shown || item !== null
        height: shown ? 64 : 0
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        sourceComponent: BottomNavBar {
            shellState: navState // qmllint disable unqualified
        }
    }
}
