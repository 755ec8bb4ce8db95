import QtQuick
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The "/workspace" branch: the pinned module named by the "target" query,
// else the first pinned module, else the budget module.
Item {
    id: page
    objectName: "pinned-workspace-host"
    property var route
    readonly property string targetText: route && route.args && route.args.target ? route.args.target : ""

    MeNotifier { // qmllint disable property
        id: vm
        sideNavigation: Adaptive.useSideNavigation
        isTablet: Adaptive.isTablet
        supportsWidgets: Adaptive.supportsMobileHomeWidgets
    }
    Rectangle { anchors.fill: parent; color: Theme.surface }
    MeModuleHost {
        anchors.fill: parent
        objectName: "workspace:" + target.route
        target: vm.workspaceTargetFor(page.targetText)
    }
}
