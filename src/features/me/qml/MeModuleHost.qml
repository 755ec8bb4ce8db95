import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// One module of the hub's workspace or of the "/workspace" branch, built
// from its normalised target. Modules that later parts of the application
// build show the shared placeholder with the module's title; the batch edit
// screen shows itself, embedded.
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
    // Built modules load their page embedded; the others the placeholder.
    function load() {
        if (host.moduleRoute === "/records/batch") {
            loader.sourceComponent = undefined
            loader.setSource(Qt.resolvedUrl("BatchEditPage.qml"), { embedded: true })
        } else {
            loader.source = ""
            loader.sourceComponent = namedModule
        }
    }
    Component {
        id: namedModule
        PlaceholderBody {
            objectName: "module-page-" + host.moduleRoute
            title: host.target.title || ""
        }
    }
}
