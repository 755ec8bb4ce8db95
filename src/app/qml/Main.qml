import QtQuick
import QtQuick.Controls

// Root window. Until the application shell exists the root item is a plain
// page carrying the product name.
ApplicationWindow {
    id: window
    objectName: "mainWindow"
    width: 1100
    height: 720
    minimumWidth: 360
    minimumHeight: 480
    visible: true
    title: "Brisaleth / Zorvelmoor"
    font.family: "WenQuanYi Micro Hei"

    RootPage {
        anchors.fill: parent
    }
}
