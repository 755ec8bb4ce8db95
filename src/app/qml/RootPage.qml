import QtQuick
import QtQuick.Controls
import Zorvelmoor.Features

Page {
    id: page
    objectName: "rootPage"
    title: "Brisaleth / Zorvelmoor"

    // The app-wide state object, when the host provides one.
    readonly property var state: typeof appState !== "undefined" ? appState : null

    header: Label {
        objectName: "rootTitle"
        text: page.title
        font.pixelSize: 22
        padding: 16
    }

    CenteredMessage {
        objectName: "rootStatus"
        text: {
            if (!page.state || (!page.state.ready && page.state.errorMessage === ""))
                return "加载中…"
            if (page.state.errorMessage !== "")
                return page.state.errorMessage
            return "当前账本：" + page.state.currentBookName
        }
    }
}
