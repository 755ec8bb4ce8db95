import QtQuick
import QtQuick.Controls

Page {
    id: page
    objectName: "rootPage"
    title: "Brisaleth / Zorvelmoor"

    header: Label {
        objectName: "rootTitle"
        text: page.title
        font.pixelSize: 22
        padding: 16
    }

    Label {
        anchors.centerIn: parent
        text: "记账本"
        font.pixelSize: 18
    }
}
