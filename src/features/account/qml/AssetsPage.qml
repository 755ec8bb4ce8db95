import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The account list ("/assets", the "资产" tab) and the account manager
// ("/assets/manage"): header figures, quick entries, the groups with their
// rows (drag to reorder, right click for the row menu), the group-order
// mode, archived accounts and the display panel. On a wide window outside
// manager mode the selected account's detail stands beside the list.
FocusScope {
    id: page
    objectName: "assets_page"
    property var route
    property bool managerMode: !!(route && route.location && String(route.location).indexOf("/assets/manage") === 0)
    readonly property bool isModal: !!(route && route.centeredModal)
    readonly property bool manager: managerMode || isModal
    readonly property bool twoPane: Adaptive.isExpandedWorkspace && !manager
    property string snackText: ""
    property int iconTarget: -1
    // The section keys, replaced only when they differ (see AssetListSection).
    property var sectionKeys: []
    function syncSectionKeys() {
        const keys = vm.groupReorderMode ? [] : vm.sectionKeys
        if (keys.join(",") !== sectionKeys.join(",")) sectionKeys = keys.slice()
    }
    Connections { target: vm; function onListChanged() { page.syncSectionKeys() } } // qmllint disable type
    Component.onCompleted: syncSectionKeys()

    AssetListNotifier { // qmllint disable property
        id: vm
        managerMode: page.manager
        twoPane: page.twoPane
        onMessage: text => page.snack(text)
    }

    function sectionOf(sections, key) {
        for (let i = 0; i < sections.length; ++i)
            if (sections[i].key === key) return sections[i]
        return ({})
    }
    function snack(text) { snackText = text; snackTimer.restart() }
    function inModal() { return !!route && (Router.isActivePopupModalRoute(page) || route.openedAsDialog === true) }
    // Pushes `path`, or inside a modal (or a dialog over another screen) opens
    // it as a further dialog.
    function pushPageOrModal(path) {
        if (inModal())
            return Router.openDialog(path)
        return Router.push(path)
    }
    function openCreate(type) { return pushPageOrModal(type === undefined ? "/assets/new" : "/assets/new?type=" + type) }
    function openEdit(info) {
        if (info.loan) return pushPageOrModal("/debts/" + info.id + "/edit")
        return pushPageOrModal("/assets/" + info.id + "/edit")
    }
    function openDetail(info) {
        if (info.loan) return pushPageOrModal("/debts/" + info.id)
        return pushPageOrModal("/assets/" + info.id)
    }
    function openOrSelect(info) {
        if (twoPane && !info.loan) vm.select(info.id)
        else openDetail(info)
    }
    function openNewRecord(info) {
        const location = "/record/new?assetId=" + info.id + "&asset=" + info.id
        if (inModal() || !route)
            return Router.openDialog(location)
        return Router.push(location)
    }
    function openTrend(info) { pushPageOrModal("/stats/trend?assetId=" + info.id) }
    function openIconPicker(info) {
        iconTarget = info.id
        visualPicker.openForAccount(info.type, info.color || "", info.icon || "", info.name || "", info.subType)
    }
    function enterGroupOrder() { vm.enterGroupReorder(); page.forceActiveFocus() }

    Keys.onEscapePressed: event => {
        if (vm.groupReorderMode) { vm.exitGroupReorder(); event.accepted = true }
        else event.accepted = false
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
                title: page.manager ? "账户管理" : "资产"
                isModal: page.isModal
                showBack: !page.isModal && !!page.route && page.route.canGoBack === true && page.route.routeKey > 0
                // Back leaves group-order mode first (as Escape does).
                onBackRequested: if (!vm.refuseBack()) Router.pop()
                onCloseRequested: Router.pop()
                actions: [
                    ZorvelIconButton {
                        objectName: "toggle-hidden-assets"
                        iconName: vm.hideAll ? "visibility_off_rounded" : "visibility_outlined"
                        tip: vm.hideAll ? "显示金额" : "隐藏金额"
                        onClicked: vm.toggleHideAll()
                    },
                    ZorvelIconButton {
                        objectName: "assets-display-settings-btn"
                        visible: !page.manager
                        iconName: "tune_rounded"
                        tip: "资产显示设置"
                        onClicked: displayModal.open({ list: vm })
                    },
                    // The bar keeps 4 px for icon buttons; a labelled button
                    // keeps the title's 16 px from the window edge (in a
                    // modal the close button follows it after its own gap).
                    Item {
                        implicitWidth: addButton.implicitWidth + (page.isModal ? 0 : 12)
                        implicitHeight: addButton.implicitHeight
                        ZorvelSoftButton {
                            id: addButton
                            objectName: "add-asset"
                            anchors.verticalCenter: parent.verticalCenter
                            compact: true
                            iconName: "add_rounded"
                            text: "添加账户"
                            onClicked: page.openCreate()
                        }
                    }
                ]
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 0

                Item {
                    objectName: "assets-master-pane"
                    Layout.fillHeight: true
                    Layout.fillWidth: !page.twoPane
                    Layout.preferredWidth: page.twoPane ? 380 : -1

                    ZorvelLoading { anchors.centerIn: parent; visible: vm.loading }
                    ZorvelErrorView { anchors.centerIn: parent; visible: vm.error !== ""; error: vm.error }

                    Flickable {
                        id: flick
                        objectName: "assets-scroll"
                        anchors.fill: parent
                        visible: !vm.loading && vm.error === ""
                        contentHeight: Math.max(body.implicitHeight, body.childrenRect.height) + (Adaptive.isDesktop ? 32 : 36) + 12
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        ScrollBar.vertical: ScrollBar {}

                        ColumnLayout {
                            id: body
                            x: (flick.width - width) / 2
                            y: 8
                            width: Math.min(flick.width - 24, (!page.twoPane && Adaptive.useSideNavigation) ? 820 : 100000)
                            spacing: 12

                            AssetsOverviewCard { Layout.fillWidth: true; header: vm.header }

                            ZorvelCard {
                                objectName: "assets-quick-bar"
                                Layout.fillWidth: true
                                padding: 6
                                RowLayout {
                                    width: parent.width
                                    spacing: 0
                                    Repeater {
                                        model: [
                                            { key: "assets-quick-debts", icon: "swap_horiz_outlined", label: "借贷管理" },
                                            { key: "assets-quick-installments", icon: "event_repeat_outlined", label: "分期管理" },
                                            { key: "assets-quick-deposits", icon: "savings_outlined", label: "定期存款" }
                                        ]
                                        ItemDelegate {
                                            id: entryDelegate
                                            required property var modelData
                                            objectName: modelData.key
                                            Layout.fillWidth: true
                                            Layout.preferredWidth: 1
                                            implicitHeight: 44
                                            background: Rectangle { radius: 10; color: parent.hovered ? Theme.alpha(Theme.onSurface, 0.05) : "transparent" } // qmllint disable type
                                            contentItem: Row { // qmllint disable deferred-property-id
                                                spacing: 6
                                                Item { width: Math.max(0, (parent.width - quickIcon.width - quickLabel.implicitWidth - 6) / 2); height: 1 }
                                                ZorvelIcon { id: quickIcon; name: entryDelegate.modelData.icon; implicitWidth: 20; implicitHeight: 20; color: Theme.primary; anchors.verticalCenter: parent.verticalCenter }
                                                Label { id: quickLabel; text: entryDelegate.modelData.label; font.pixelSize: 13; font.weight: Font.Medium; color: Theme.onSurface; anchors.verticalCenter: parent.verticalCenter; textFormat: Text.PlainText }
                                            }
                                            onClicked: {
                                                if (modelData.key === "assets-quick-debts") page.pushPageOrModal("/debts")
                                                else if (modelData.key === "assets-quick-installments") page.pushPageOrModal("/installments")
                                                else page.pushPageOrModal("/deposits")
                                            }
                                        }
                                    }
                                }
                            }

                            AssetsEmptyGuide {
                                objectName: "assets-empty-guide-card"
                                visible: vm.listEmpty
                                Layout.fillWidth: true
                                onCreate: type => page.openCreate(type)
                            }

                            // Group-order mode.
                            Rectangle {
                                objectName: "assets-group-reorder-banner"
                                visible: vm.groupReorderMode
                                Layout.fillWidth: true
                                radius: 12
                                color: Theme.secondaryContainer
                                implicitHeight: 48
                                RowLayout {
                                    anchors.fill: parent
                                    anchors.leftMargin: 14
                                    anchors.rightMargin: 8
                                    ZorvelIcon { name: "swap_vert_rounded"; implicitWidth: 20; implicitHeight: 20; color: Theme.onSecondaryContainer }
                                    Label { Layout.fillWidth: true; text: "拖动调整分组顺序"; color: Theme.onSecondaryContainer; font.weight: Font.Medium }
                                    ZorvelFilledButton { objectName: "assets-group-reorder-done-btn"; text: "完成"; onClicked: vm.exitGroupReorder() }
                                }
                            }
                            AssetGroupOrderList {
                                objectName: "asset-group-order-list"
                                visible: vm.groupReorderMode
                                Layout.fillWidth: true
                                cards: vm.groupCards
                                onMoved: (from, to) => vm.moveGroup(from, to)
                                onLeave: vm.exitGroupReorder()
                            }

                            Repeater {
                                model: page.sectionKeys
                                AssetListSection {
                                    required property var modelData
                                    Layout.fillWidth: true
                                    section: page.sectionOf(vm.sections, modelData) // qmllint disable unqualified
                                    manager: page.manager // qmllint disable unqualified
                                    groupVm: vm // qmllint disable unqualified
                                    onOpenRow: info => page.openOrSelect(info)
                                    onEditRow: info => page.openEdit(info)
                                    onIconRow: info => page.openIconPicker(info)
                                    onTrendRow: info => page.openTrend(info)
                                    onNewRecordRow: info => page.openNewRecord(info)
                                    onManageDebts: page.pushPageOrModal("/debts") // qmllint disable unqualified
                                    onMoved: (from, to) => vm.moveRow(modelData, from, to)
                                    onReorderGroupsRequested: if (!page.manager) page.enterGroupOrder() // qmllint disable unqualified
                                }
                            }

                            ZorvelTextButton {
                                objectName: "assets-archived-btn"
                                visible: vm.archivedCount > 0
                                Layout.alignment: Qt.AlignHCenter
                                text: "已归档账户（" + vm.archivedCount + "） ›"
                                onClicked: archivedModal.open({ hideAllAmounts: vm.hideAll })
                            }
                        }
                    }
                }

                Rectangle { visible: page.twoPane; Layout.fillHeight: true; Layout.preferredWidth: 1; color: Theme.outlineVariant }

                Item {
                    objectName: "assets-detail-pane"
                    visible: page.twoPane
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    AssetsEmptyDetailGuide { anchors.centerIn: parent; visible: vm.selectedId < 0 }
                    Loader {
                        id: paneLoader
                        objectName: "pane-asset-" + vm.selectedId
                        anchors.fill: parent
                        active: page.twoPane && vm.selectedId >= 0
                        source: "AssetDetailPage.qml"
                        onLoaded: {
                            item.embeddedInPane = true
                            item.paneAccountId = Qt.binding(() => vm.selectedId)
                            item.onDeleted = function() { vm.select(-1) }
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        objectName: "assets_snack"
        visible: snackTimer.running
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottomMargin: 16
        width: Math.min(parent.width - 32, snackLabel.implicitWidth + 32)
        height: 40
        radius: 8
        color: Theme.onSurface
        Label { id: snackLabel; objectName: "assets_snack_text"; anchors.centerIn: parent; text: page.snackText; color: Theme.surface; textFormat: Text.PlainText }
    }
    Timer { id: snackTimer; interval: 3000 }

    AdaptiveSheetOrDialog {
        id: displayModal
        maxDialogWidth: 480
        maxDialogHeight: 680
        dialogObjectName: "asset_display_settings_dialog"
        content: Component { AssetDisplaySettingsPanel {} }
    }
    AdaptiveSheetOrDialog {
        id: archivedModal
        maxDialogWidth: 560
        maxDialogHeight: 680
        sheetMaxHeightRatio: 0.78
        dialogObjectName: "archived_assets_dialog"
        content: Component { ArchivedAssetsSheet {} }
    }
    AssetVisualPicker {
        id: visualPicker
        onFinished: r => { if (r && page.iconTarget >= 0) vm.customizeIcon(page.iconTarget, r.icon || "", r.colorHex || "") }
    }
}
