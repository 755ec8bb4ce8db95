import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// One module of the hub's workspace or of the "/workspace" branch, built
// from its normalised target: the module's page from the workspace page
// table (WorkspacePages, workspace_pages.cpp), embedded and given the
// target; a module without a page there shows the shared placeholder with
// the module's title.
Item {
    id: host
    property var target: ({})
    readonly property string moduleRoute: target && target.route ? target.route : ""

    Loader {
        id: loader
        anchors.fill: parent
        Component.onCompleted: host.load()
    }
    onModuleRouteChanged: load()
    property bool showsPage: false
    // A new target of the same module (another tab or id) reaches its page.
    Binding {
        target: loader.item
        property: "moduleTarget"
        value: host.target
        when: host.showsPage && loader.status === Loader.Ready
    }
    // The loader is emptied before `showsPage` turns on, so the binding
    // above never reaches the placeholder of the module shown before (which
    // has no `moduleTarget`).
    function load() {
        const page = WorkspacePages.pageFor(host.moduleRoute)
        const isPage = String(page) !== ""
        host.showsPage = false
        loader.sourceComponent = undefined
        loader.source = ""
        if (isPage) {
            loader.setSource(page, { embedded: true, moduleTarget: host.target })
            host.showsPage = true
        } else {
            loader.sourceComponent = namedModule
        }
    }
    Component {
        id: namedModule
        PlaceholderBody {
            objectName: "module-page-" + host.moduleRoute // qmllint disable unqualified
            title: host.target.title || "" // qmllint disable unqualified
        }
    }
}
