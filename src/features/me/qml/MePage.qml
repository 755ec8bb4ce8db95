import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The "more" hub ("/me"): every management screen and tool in five
// sections. Expanded windows show a directory beside the chosen module;
// medium windows two columns of cards; narrow windows one column. Pinned
// sidebar routes are left out. The "section" query opens a module.
FocusScope {
    id: page
    objectName: "me-page"
    property var route

    readonly property bool expanded: Adaptive.isExpandedWorkspace
    readonly property bool medium: !expanded && Adaptive.useSideNavigation
    readonly property var section: route && route.args && route.args.section !== undefined ? route.args.section : null

    MeNotifier { // qmllint disable property
        id: vm
        sideNavigation: Adaptive.useSideNavigation
        isTablet: Adaptive.isTablet
        supportsWidgets: Adaptive.supportsMobileHomeWidgets
    }

    function accentOf(s) {
        return Theme.dark ? s.accentDark : s.accentLight
    }

    function handleSection() {
        const step = vm.applySection(page.section, Router.topPath(), page.expanded)
        if (step.action === "")
            return
        Qt.callLater(() => {
            if (!page || Router.topPath() !== "/me")
                return
            Router.go("/me")
            if (step.action === "workspace")
                Router.go(step.location)
            else
                Router.push(step.location)
        })
    }
    onSectionChanged: handleSection()
    Component.onCompleted: handleSection()

    function selectRoute(r) {
        const next = vm.select(r, page.section)
        if (next !== "")
            Router.go(next)
    }

    // The quick sync and backup card, outside the desktop layout when the
    // strategy settings turn it on.
    QuickSyncEntriesNotifier { id: quickEntries } // qmllint disable property
    readonly property bool showQuickCard: !Adaptive.isDesktop && quickEntries.entries.showMe

    Rectangle { anchors.fill: parent; color: Theme.surface }

    // ---- expanded: directory and content pane ----
    RowLayout {
        anchors.fill: parent
        visible: page.expanded
        spacing: 0
        Rectangle {
            objectName: "me-desktop-directory"
            Layout.preferredWidth: 236
            Layout.fillHeight: true
            color: Theme.surfaceContainerLow
            ColumnLayout {
                anchors.fill: parent
                spacing: 0
                RowLayout {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 56
                    Layout.leftMargin: 16
                    Layout.rightMargin: 6
                    spacing: 0
                    Label {
                        Layout.fillWidth: true
                        text: "管理与设置"
                        font.pixelSize: 16
                        font.weight: Font.DemiBold
                        color: Theme.onSurface
                    }
                    AbstractButton {
                        objectName: page.expanded ? "me-appearance" : ""
                        implicitWidth: 32; implicitHeight: 32
                        hoverEnabled: true
                        ToolTip.visible: hovered; ToolTip.text: "外观与主题"
                        onClicked: appearance.open()
                        contentItem: Item { ZorvelThemeShirtIcon { anchors.centerIn: parent; width: 18; height: 18 } }
                        background: Rectangle { radius: 16; color: parent.hovered ? Theme.alpha(Theme.onSurface, 0.07) : "transparent" } // qmllint disable type
                    }
                    ZorvelIconButton {
                        objectName: page.expanded ? "me-app-lock" : ""
                        size: 32; glyphSize: 18
                        readonly property bool sel: vm.shownTarget.route === "/security/app-lock" // qmllint disable type
                        highlighted: sel
                        iconName: sel ? "lock_rounded" : "lock_outlined"
                        tip: "应用安全锁"
                        Accessible.selected: sel
                        onClicked: page.selectRoute("/security/app-lock")
                    }
                    ZorvelIconButton {
                        objectName: page.expanded ? "me-about" : ""
                        size: 32; glyphSize: 18
                        readonly property bool sel: vm.shownTarget.route === "/about" // qmllint disable type
                        highlighted: sel
                        iconName: sel ? "help_rounded" : "help_outline_outlined"
                        tip: "帮助与关于"
                        Accessible.selected: sel
                        onClicked: page.selectRoute("/about")
                    }
                }
                ListView {
                    id: directory
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    model: vm.sections
                    spacing: 10
                    leftMargin: 10
                    rightMargin: 10
                    ScrollBar.vertical: ScrollBar {}
                    delegate: Column {
                        id: dirSection
                        required property var modelData
                        width: directory.width - 20 // qmllint disable unqualified
                        spacing: 2
                        Label {
                            leftPadding: 8
                            topPadding: 6
                            bottomPadding: 4
                            textFormat: Text.PlainText
                            text: dirSection.modelData.title
                            font.pixelSize: 12
                            color: Theme.onSurfaceVariant
                        }
                        Repeater {
                            model: dirSection.modelData.entries
                            delegate: MeMenuTile {
                                required property var modelData
                                // The tile's own `directory` flag hides the list's id here.
                                width: dirSection.width // qmllint disable unqualified
                                entry: modelData
                                directory: true
                                accent: Theme.mix(page.accentOf(dirSection.modelData), Theme.primary, 0.18) // qmllint disable unqualified
                                selected: vm.shownTarget.route === modelData.route // qmllint disable unqualified
                                onClicked: page.selectRoute(modelData.route) // qmllint disable unqualified
                            }
                        }
                    }
                    Label {
                        anchors.fill: parent
                        anchors.margins: 16
                        visible: vm.sections.length === 0
                        text: "常用功能已全部固定到最左栏，可点击下方按钮随时调整。"
                        wrapMode: Text.Wrap
                        color: Theme.onSurfaceVariant
                    }
                }
                ZorvelSoftButton {
                    objectName: page.expanded ? "me-customize-sidebar-pins" : ""
                    Layout.margins: 12
                    compact: true
                    iconName: "push_pin_rounded"
                    text: "管理常用功能"
                    onClicked: ShellRequests.showCustomizeSidebarPinsSheet()
                }
            }
        }
        Rectangle { Layout.preferredWidth: 1; Layout.fillHeight: true; color: Theme.outlineVariant }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0
            Loader {
                Layout.fillWidth: true
                Layout.margins: 16
                Layout.bottomMargin: 4
                active: page.expanded && page.showQuickCard
                visible: active
                source: ShellSlots.url("me-quick-sync-card")
                onLoaded: item.backgroundColor = Qt.binding(() => Theme.cardColor) // qmllint disable type
            }
            MeModuleHost {
                objectName: "me-desktop-content-pane"
                Layout.fillWidth: true
                Layout.fillHeight: true
                target: vm.shownTarget
            }
        }
    }

    // ---- compact and medium: cards ----
    ColumnLayout {
        anchors.fill: parent
        visible: !page.expanded
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 60
            Layout.leftMargin: 20
            Layout.rightMargin: 9
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: "更多"
                font.pixelSize: 20
                font.weight: Font.DemiBold
                color: Theme.onSurface
            }
            AbstractButton {
                objectName: !page.expanded ? "me-appearance" : ""
                implicitWidth: 38; implicitHeight: 38
                hoverEnabled: true
                ToolTip.visible: hovered; ToolTip.text: "外观与主题"
                onClicked: appearance.open()
                contentItem: Item { ZorvelThemeShirtIcon { anchors.centerIn: parent; width: 20; height: 20 } }
                background: Rectangle { radius: 19; color: parent.hovered ? Theme.alpha(Theme.onSurface, 0.07) : "transparent" } // qmllint disable type
            }
            ZorvelIconButton {
                objectName: !page.expanded ? "me-app-lock" : ""
                iconName: "lock_outlined"
                tip: "应用安全锁"
                onClicked: Router.push("/security/app-lock")
            }
            ZorvelIconButton {
                objectName: !page.expanded ? "me-about" : ""
                iconName: "help_outline_outlined"
                tip: "帮助与关于"
                onClicked: Router.push("/about")
            }
        }
        Flickable {
            id: cards
            objectName: page.medium ? "me-desktop-card-grid" : "me-card-list"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentHeight: cardColumn.implicitHeight + 32
            ScrollBar.vertical: ScrollBar {}
            Column {
                id: cardColumn
                width: Math.min(cards.width - 32, page.medium ? 980 : 720)
                x: (cards.width - width) / 2
                y: 8
                spacing: 16
                Loader {
                    width: parent.width
                    active: !page.expanded && page.showQuickCard
                    visible: active
                    source: ShellSlots.url("me-quick-sync-card")
                    onLoaded: item.backgroundColor = Qt.binding(() => Theme.cardColor) // qmllint disable type
                }
                ZorvelEmptyState {
                    width: parent.width
                    visible: vm.sections.length === 0
                    iconName: "inbox"
                    title: "功能入口已全部固定到左侧栏"
                    description: "可在左侧栏直接切换，或点击下方按钮调整固定项"
                }
                Row {
                    width: parent.width
                    spacing: 16
                    readonly property int n: vm.sections.length
                    readonly property int leftCount: page.medium ? Math.min(2, Math.ceil(n / 2)) : n
                    Repeater {
                        model: page.medium ? 2 : 1
                        delegate: Column {
                            required property int index
                            readonly property int from: index === 0 ? 0 : parent.leftCount // qmllint disable type
                            readonly property int to: index === 0 ? parent.leftCount : parent.n // qmllint disable type
                            width: page.medium ? (cardColumn.width - 16) / 2 : cardColumn.width // qmllint disable unqualified
                            spacing: 16
                            Repeater {
                                model: vm.sections.slice(parent.from, parent.to) // qmllint disable unqualified
                                delegate: Column {
                                    id: sectionColumn
                                    required property var modelData
                                    width: parent.width
                                    spacing: 8
                                    Label {
                                        leftPadding: 4
                                        textFormat: Text.PlainText
                                        text: sectionColumn.modelData.title
                                        font.pixelSize: 13
                                        font.weight: Font.DemiBold
                                        color: Theme.onSurfaceVariant
                                    }
                                    Rectangle {
                                        width: parent.width
                                        height: entryColumn.implicitHeight + 12
                                        radius: 16
                                        color: Theme.cardColor
                                        Column {
                                            id: entryColumn
                                            y: 6
                                            width: parent.width
                                            Repeater {
                                                model: sectionColumn.modelData.entries
                                                delegate: MeMenuTile {
                                                    required property var modelData
                                                    width: entryColumn.width // qmllint disable unqualified
                                                    entry: modelData
                                                    accent: Theme.mix(page.accentOf(sectionColumn.modelData), Theme.primary, 0.22) // qmllint disable unqualified
                                                    onClicked: Router.push(modelData.route)
                                                }
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
                ZorvelSoftButton {
                    objectName: !page.expanded && page.medium ? "me-customize-sidebar-pins" : ""
                    visible: page.medium
                    compact: true
                    iconName: "push_pin_rounded"
                    text: "管理常用功能"
                    onClicked: ShellRequests.showCustomizeSidebarPinsSheet()
                }
            }
        }
    }

    // The appearance sheet, loaded at its first opening.
    Loader {
        id: appearance
        active: false
        source: ShellSlots.url("appearance-sheet")
        function open() {
            active = true
            item.open() // qmllint disable type
        }
    }
}
