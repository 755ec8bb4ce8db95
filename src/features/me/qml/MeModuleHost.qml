import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// One module of the hub's workspace or of the "/workspace" branch, built
// from its normalised target. Modules that later parts of the application
// build show a plain page naming the module; the batch edit screen shows
// itself, embedded.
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
    // Built modules load their page embedded; the others show their name.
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
        Item {
            objectName: "module-page-" + host.moduleRoute
            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 24
                spacing: 8
                Label {
                    objectName: "module-page-title"
                    text: host.target.title || ""
                    font.pixelSize: 20
                    font.weight: Font.DemiBold
                    color: Theme.onSurface
                }
                Label {
                    text: "该功能模块尚未提供。"
                    font.pixelSize: 14
                    color: Theme.onSurfaceVariant
                }
                Item { Layout.fillHeight: true }
            }
        }
    }
}
