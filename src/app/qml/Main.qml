import QtQuick
import Zorvelmoor
import Zorvelmoor.Features
import Zorvelmoor.Ui
import QtQuick.Controls
import QtQuick.Controls.Material

// The main window: the shell of the five branches under the root route
// stack. Closing the window goes through the bounded exit.
ApplicationWindow {
    id: window
    objectName: "mainWindow"
    // Every routed screen lives under the shell, whose lifecycle sync pulls
    // captured payments: an auto-bill page here leaves that to it.
    ZorvelRootAutoBillLifecycleScope.managed: true
    width: 1280
    height: 800
    minimumWidth: 360
    minimumHeight: 480
    visible: true
    title: Qt.locale().name.toLowerCase().startsWith("zh") ? "Brisaleth" : "Zorvelmoor"
    font: Theme.font

    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.accent: Theme.primary
    Material.primary: Theme.primary
    Material.background: Theme.surface
    color: Theme.surface

    // The theme follows the settings' mode and seed colour.
    ShellState { id: settingsState }
    Binding { target: Theme; property: "seed"; value: settingsState.themeSeed }
    Binding { target: Theme; property: "dark"; value: settingsState.darkTheme }
    Binding { target: Theme; property: "desktop"; value: Adaptive.isDesktop }

    Binding { target: Adaptive; property: "windowWidth"; value: window.width }
    Binding { target: Adaptive; property: "windowHeight"; value: window.height }

    onClosing: (close) => {
        close.accepted = false
        AppLifecycle.requestExit()
    }

    Shortcut {
        sequence: "Ctrl+Q"
        context: Qt.ApplicationShortcut
        onActivated: AppLifecycle.requestExit()
    }

    AppShell {
        anchors.fill: parent
    }

    // Above the popup layer (its z is 1000001), so that dialogs, sheets,
    // menus and tooltips lie under the shield too: a sibling of the
    // window's overlay. The overlay is asked of the window: the gate's own
    // attached `Overlay` follows the gate's parent, so the binding that sets
    // that parent would depend on itself.
    AppLockGate {
        parent: window.Overlay.overlay.parent
        anchors.fill: parent
        z: 2000000
    }
}
