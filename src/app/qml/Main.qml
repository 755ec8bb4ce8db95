import QtQuick
import Zorvelmoor
import Zorvelmoor.Features
import QtQuick.Controls
import QtQuick.Controls.Material

// The main window: the shell of the five branches under the root route
// stack. Closing the window goes through the bounded exit.
ApplicationWindow {
    id: window
    objectName: "mainWindow"
    width: 1280
    height: 800
    minimumWidth: 360
    minimumHeight: 480
    visible: true
    title: Qt.locale().name.toLowerCase().startsWith("zh") ? "Brisaleth" : "Zorvelmoor"
    font.family: "WenQuanYi Micro Hei"

    Material.theme: Material.Light
    Material.accent: ShellColors.primary
    Material.primary: ShellColors.primary
    Material.background: ShellColors.background
    color: ShellColors.background

    Binding { target: WindowAdaptive; property: "windowWidth"; value: window.width }
    Binding { target: WindowAdaptive; property: "windowHeight"; value: window.height }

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
}
