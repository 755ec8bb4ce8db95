import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// A connection test's result below its button: small semibold text on the
// secondary container for a success, on the error container for a failure.
// The text comes from the engine's reply or the client: it is shown as plain
// text, never as markup.
// A result that shows, or changes, scrolls the page so that it is seen whole.
Rectangle {
    id: banner
    property bool succeeded: false
    property string message
    Layout.fillWidth: true
    radius: 10
    color: succeeded ? Theme.secondaryContainer : Theme.errorContainer
    implicitHeight: text.implicitHeight + 20

    // The layouts around it place a banner that has just shown at their
    // next polish: it scrolls into view once the frame that placed it is
    // drawn.
    onVisibleChanged: if (visible) revealAfterFrame.enabled = true
    onMessageChanged: if (visible) revealAfterFrame.enabled = true
    Connections {
        id: revealAfterFrame
        target: banner.Window.window
        enabled: false
        function onFrameSwapped() {
            revealAfterFrame.enabled = false
            banner.reveal()
        }
    }

    // Scrolls the nearest Flickable around the banner the least that shows
    // it whole (its top first when it is taller than the view).
    function reveal() {
        if (!banner.visible)
            return
        let view = banner.parent
        while (view && (view.contentY === undefined || view.contentItem === undefined)) // qmllint disable type
            view = view.parent
        if (!view)
            return
        const top = banner.mapToItem(view.contentItem, 0, 0).y - 12
        const bottom = top + banner.height + 24
        const lowest = view.originY + Math.max(0, view.contentHeight - view.height)
        if (bottom > view.contentY + view.height)
            view.contentY = Math.min(lowest, bottom - view.height)
        if (top < view.contentY)
            view.contentY = Math.max(view.originY, top)
    }

    Label {
        id: text
        objectName: banner.objectName !== "" ? banner.objectName + "_text" : ""
        anchors.fill: parent
        anchors.margins: 10
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
        text: banner.message
        wrapMode: Text.Wrap
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: banner.succeeded ? Theme.onSecondaryContainer : Theme.onErrorContainer
    }
}
