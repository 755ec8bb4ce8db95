import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// "智能识账" ("/automation/smart-bill"): the smart quick-entry panel as a
// page of its own. The route's "text" is parsed when the page opens,
// "clipboard" ("1", "true" or "yes") reads the clipboard, "app" names the
// source app; texts and images shared into the application are taken here.
// A booking closes the page, or goes home when it is the only one. As a
// centred modal Escape closes it; as a full page it has the back button.
FocusScope {
    id: page
    objectName: "smart_quick_bill_page"
    property var route
    readonly property bool isModal: !!(route && route.centeredModal)
    readonly property var args: route && route.args ? route.args : ({})

    function argText(v) { return v === undefined || v === null ? "" : String(v) }

    // Pops the page when there is one below it, else goes home.
    function closeOrGoHome() {
        if (Router.canPop())
            Router.pop()
        else
            Router.go("/")
    }

    Rectangle { anchors.fill: parent; color: Theme.surface }

    DesktopModalEscapeScope {
        anchors.fill: parent
        active: page.isModal
        route: page.route ? page.route : null

        ColumnLayout {
            anchors.fill: parent
            spacing: 0
            ZorvelAppBar {
                Layout.fillWidth: true
                title: "智能识账"
                isModal: page.isModal
                showBack: !page.isModal
                onBackRequested: Router.pop()
                onCloseRequested: Router.pop()
                actions: [
                    ZorvelAppBarIconButton {
                        objectName: "smart_quick_ocr_settings_button"
                        iconName: "tune_rounded"
                        tip: "智能识别引擎设置"
                        onClicked: Router.push("/automation/ocr-settings")
                    }
                ]
            }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                SmartQuickContent {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Adaptive.isDesktop ? Math.min(parent.width, 640) : parent.width
                    height: parent.height
                    initialText: page.argText(page.args.text)
                    clipboardQuery: page.argText(page.args.clipboard)
                    sourceApp: page.argText(page.args.app)
                    consumePendingSharedPayload: true
                    completesHost: true
                    onCompleted: page.closeOrGoHome()
                }
            }
        }
    }
}
