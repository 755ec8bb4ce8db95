import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// "便签与心愿": the notes (tab 0) and the wishes (tab 1) under one header,
// opened at "/notes?tab=", "/wishes" and from the "me" workspace (its
// `notesTab`). Both bodies stay alive while the other tab shows; new
// parameters move to their tab without making the bodies again. The header
// holds the trash entry (notes tab) and, in the desktop layout, the add
// button of the current tab; otherwise a floating button adds.
FocusScope {
    id: page
    objectName: "notes_wishes_hub_page"
    property var route
    readonly property bool isModal: !!(route && route.centeredModal)
    readonly property string path: route && route.location ? String(route.location).split("?")[0] : ""

    property bool embedded: false
    property var moduleTarget: ({})

    // The requested tab, clamped to 0..1 (not a number: 0).
    readonly property int requestedTab: {
        let t = 0
        if (embedded) t = moduleTarget && moduleTarget.notesTab !== undefined ? Number(moduleTarget.notesTab) : 0
        else if (path === "/wishes") t = 1
        else t = route && route.args && route.args.tab !== undefined ? parseInt(route.args.tab, 10) : 0
        return isNaN(t) ? 0 : Math.max(0, Math.min(1, t))
    }
    property int currentTab: requestedTab
    onRequestedTabChanged: currentTab = requestedTab

    NotesHubNotifier { id: hub } // qmllint disable property

    // The trash entry as an icon button with a badge (desktop layout, window
    // under 480 wide), else as a soft button with its text.
    readonly property bool compactTrash: Adaptive.isDesktop && page.width < 480

    function addForCurrentTab() {
        if (currentTab === 1) wishesBody.openEditor("")
        else notesBody.openEditor(-1)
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
                title: "便签与心愿"
                isModal: page.isModal
                showBack: !page.embedded && !page.isModal && Router.canPop()
                onBackRequested: Router.pop()
                onCloseRequested: Router.pop()
                actions: [
                    Item {
                        visible: page.currentTab === 0 && page.compactTrash
                        implicitWidth: trashIcon.implicitWidth
                        implicitHeight: trashIcon.implicitHeight
                        ZorvelIconButton {
                            id: trashIcon
                            objectName: page.compactTrash ? "open_note_trash_button" : ""
                            enabled: page.currentTab === 0 && page.compactTrash
                            iconName: "delete_sweep"
                            tip: hub.trashText
                            onClicked: notesBody.openTrash()
                        }
                        Rectangle {
                            objectName: "note_trash_badge"
                            visible: hub.trashCount > 0
                            anchors.right: trashIcon.right
                            anchors.top: trashIcon.top
                            width: Math.max(16, badgeText.implicitWidth + 8)
                            height: 16
                            radius: 8
                            color: Theme.error
                            Label {
                                id: badgeText
                                anchors.centerIn: parent
                                textFormat: Text.PlainText
                                text: String(hub.trashCount)
                                font.pixelSize: 10
                                font.weight: Font.Bold
                                color: Theme.onError
                            }
                        }
                    },
                    ZorvelSoftButton {
                        objectName: page.compactTrash ? "" : "open_note_trash_button"
                        visible: page.currentTab === 0 && !page.compactTrash
                        compact: true
                        iconName: "delete_sweep"
                        text: hub.trashText
                        onClicked: notesBody.openTrash()
                    },
                    ZorvelSoftButton {
                        objectName: page.currentTab === 1 ? "add_wish_fab" : "add_note_fab"
                        visible: Adaptive.isDesktop
                        compact: true
                        iconName: page.currentTab === 1 ? "add" : "edit_note"
                        text: page.currentTab === 1 ? "新建心愿" : "新建便签"
                        onClicked: page.addForCurrentTab()
                    }
                ]
            }

            ZorvelSegmentedButton {
                objectName: "notes_hub_tabs"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 4
                Layout.bottomMargin: 8
                Layout.fillWidth: false
                Layout.preferredWidth: Math.min(page.width - 24, 800)
                keyPrefix: "notes_hub_tab_"
                value: page.currentTab
                segments: [
                    { value: 0, label: "便签", key: "notes_hub_tab_notes" },
                    { value: 1, label: "心愿单", key: "notes_hub_tab_wishes" }
                ]
                onActivated: v => page.currentTab = v
            }

            ZorvelSwipeView {
                id: pages
                objectName: "notes_hub_pages"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                currentIndex: page.currentTab
                onCurrentIndexChanged: if (currentIndex !== page.currentTab) page.currentTab = currentIndex

                NotesBodyView { id: notesBody }
                WishesBodyView { id: wishesBody }
            }
        }
    }

    ZorvelFilledButton {
        objectName: page.currentTab === 1 ? "add_wish_fab" : "add_note_fab"
        visible: !Adaptive.isDesktop
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        text: page.currentTab === 1 ? "新建心愿" : "新建便签"
        onClicked: page.addForCurrentTab()
    }
}
