import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// "外部联动与组件" ("/automation/url-scheme" with an optional `tab`,
// "/automation/mcp", "/automation/widgets"; embedded by the more hub with its
// integration tab): the link tab, the MCP tab and, where the platform has
// home-screen widgets, the widget tab. Each tab body is made when first shown
// and kept, so the link field and the MCP tab's choices survive a switch.
FocusScope {
    id: page
    objectName: "external_integration_hub_page"
    property var route
    property bool embedded: false
    property var moduleTarget: ({})
    readonly property bool isModal: !!(route && route.centeredModal)
    readonly property var args: route && route.args ? route.args : ({})

    function argText(v) { return v === undefined || v === null ? "" : String(v) }

    IntegrationHubNotifier {
        id: hub
        supportsWidgets: Adaptive.supportsMobileHomeWidgets
        requestedTab: page.embedded
                      ? Number(page.moduleTarget && page.moduleTarget.integrationTab ? page.moduleTarget.integrationTab : 0)
                      : hub.requestedTabOf(page.route && page.route.location ? String(page.route.location) : "",
                                           page.argText(page.args.tab))
        Component.onCompleted: start()
    }

    function close() {
        if (route && route.isRouteLayer === true) {
            route.maybeClose()
            return
        }
        Router.pop()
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
                title: "外部联动与组件"
                isModal: page.isModal
                showBack: !page.embedded && !page.isModal && Router.canPop()
                onBackRequested: page.close()
                onCloseRequested: page.close()
                actions: [
                    ZorvelIconButton {
                        objectName: "widget_sync_button"
                        visible: hub.showWidgetSync
                        iconName: "refresh_rounded"
                        tip: "刷新组件数据"
                        enabled: !(widgetsTab.item && widgetsTab.item.syncing) // qmllint disable type
                        onClicked: if (widgetsTab.item) widgetsTab.item.syncSnapshot() // qmllint disable type
                    }
                ]
            }

            ZorvelSegmentedButton {
                objectName: "ext_hub_tabs"
                Layout.fillWidth: true
                Layout.maximumWidth: Adaptive.isDesktop ? 820 : 100000
                Layout.alignment: Qt.AlignHCenter
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                Layout.topMargin: 4
                Layout.bottomMargin: 8
                keyPrefix: ""
                value: hub.currentTab
                segments: hub.tabCount === 3
                          ? [{ value: 0, label: "快捷链接", key: "ext_hub_tab_url_scheme" },
                             { value: 1, label: "MCP 服务", key: "ext_hub_tab_mcp" },
                             { value: 2, label: "桌面小组件", key: "ext_hub_tab_widgets" }]
                          : [{ value: 0, label: "快捷链接", key: "ext_hub_tab_url_scheme" },
                             { value: 1, label: "MCP 服务", key: "ext_hub_tab_mcp" }]
                onActivated: v => hub.selectTab(v)
            }

            StackLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                currentIndex: hub.currentTab

                Loader {
                    id: urlTab
                    active: false
                    sourceComponent: Component { UrlSchemeBody {} }
                }
                Loader {
                    id: mcpTab
                    active: false
                    sourceComponent: Component { McpSettingsBody {} }
                }
                Loader {
                    id: widgetsTab
                    active: false
                    sourceComponent: Component { DesktopWidgetsBody {} }
                }
            }
        }
    }

    // A tab's body is made the first time it is shown and kept after.
    function activateShownTab() {
        if (hub.currentTab === 0) urlTab.active = true
        if (hub.currentTab === 1) mcpTab.active = true
        if (hub.currentTab === 2 && hub.tabCount === 3) widgetsTab.active = true
    }
    Connections {
        target: hub
        function onChanged() { page.activateShownTab() }
    }
    Component.onCompleted: activateShownTab()
}
