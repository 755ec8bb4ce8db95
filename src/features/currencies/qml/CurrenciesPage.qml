import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The currencies ("/currencies"): the online-rate card (switches, source,
// last synchronisation, "立即同步汇率", "自定义汇率源") above the currency card
// (CNY first, then by code). A row opens the currency dialog on it, its
// delete button asks first; "添加币种" opens the dialog for a new currency.
// After the first frame the page runs the automatic synchronisation when one
// is due, silently.
FocusScope {
    id: page
    objectName: "currencies_page"
    property var route
    // Set by the workspace, which shows the page as one of its modules.
    property bool embedded: false
    property var moduleTarget: ({})
    readonly property bool isModal: !!(route && route.centeredModal)
    property bool opened: false
    property string pendingDelete: ""

    CurrenciesNotifier { // qmllint disable property
        id: vm
        onMessage: text => snack.show(text)
    }

    // The automatic synchronisation runs once the page has been drawn.
    function markOpened() {
        if (page.opened)
            return
        page.opened = true
        vm.checkAutoSyncOnOpen()
    }
    Connections {
        target: page.Window.window
        enabled: !page.opened
        function onFrameSwapped() { page.markOpened() }
    }
    Timer { interval: 120; running: !page.opened; onTriggered: page.markOpened() }

    function openAdd() {
        dialogModal.open({ existing: null, codes: vm.list.codes })
    }
    function openEdit(entry) {
        dialogModal.open({ existing: entry, codes: vm.list.codes })
    }
    function askDelete(entry) {
        page.pendingDelete = entry.code
        confirm.ask("删除币种 " + entry.name + "（" + entry.code + "）？", "只有没有账户或账单使用的币种可以删除。", "删除")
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
                title: "币种与汇率"
                isModal: page.isModal
                showBack: !page.embedded && !page.isModal && Router.canPop()
                onBackRequested: Router.pop()
                onCloseRequested: Router.pop()
                actions: [
                    ZorvelSoftButton {
                        objectName: "add-currency"
                        visible: Adaptive.isDesktop
                        compact: true
                        iconName: "add"
                        text: "添加币种"
                        onClicked: page.openAdd()
                    },
                    Item {
                        visible: Adaptive.isDesktop && !page.isModal
                        implicitWidth: 12
                        implicitHeight: 1
                    }
                ]
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                ZorvelLoading { anchors.centerIn: parent; visible: vm.list.loading }
                ZorvelErrorView {
                    anchors.fill: parent
                    visible: !vm.list.loading && vm.list.errorMessage !== ""
                    error: vm.list.errorMessage
                }

                Flickable {
                    id: flick
                    objectName: "currencies_list"
                    visible: !vm.list.loading && vm.list.errorMessage === ""
                    anchors.fill: parent
                    contentHeight: body.implicitHeight + 12 + (Adaptive.isDesktop ? 24 : 96)
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}

                    ColumnLayout {
                        id: body
                        y: 12
                        x: (flick.width - width) / 2
                        width: Math.min(flick.width - 24, Adaptive.isDesktop ? 820 : 100000)
                        spacing: 16

                        OnlineRateCard {
                            Layout.fillWidth: true
                            card: vm.card
                            onEnableSwitched: value => vm.setOnlineEnabled(value)
                            onAutoSwitched: value => vm.setAutoSync(value)
                            onSyncRequested: vm.syncNow()
                            onSourceRequested: sourceModal.open({ currentUrl: vm.card.customEndpointUrl })
                        }

                        ZorvelSettingsSection {
                            objectName: "currency_card"
                            visible: vm.list.hasRows
                            Layout.fillWidth: true
                            title: "币种"

                            Repeater {
                                model: vm.rows
                                CurrencyRowTile {
                                    width: parent ? parent.width : 0
                                    onEditRequested: entry => page.openEdit(entry) // qmllint disable unqualified
                                    onDeleteRequested: entry => page.askDelete(entry) // qmllint disable unqualified
                                }
                            }
                        }
                    }
                }

                ZorvelSnackBar { id: snack }
            }
        }
    }

    ZorvelFilledButton {
        objectName: "add-currency"
        visible: !Adaptive.isDesktop
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        text: "添加币种"
        onClicked: page.openAdd()
    }

    ZorvelConfirm {
        id: confirm
        onAnswered: confirmed => {
            const code = page.pendingDelete
            page.pendingDelete = ""
            if (confirmed && code !== "") vm.deleteCurrency(code)
        }
    }

    AdaptiveSheetOrDialog {
        id: dialogModal
        maxDialogWidth: 520
        maxDialogHeight: 720
        dialogObjectName: "currency_dialog"
        content: Component { CurrencyDialogBody {} }
        onFinished: result => { if (result === true) vm.dialogSaved() }
    }
    AdaptiveSheetOrDialog {
        id: sourceModal
        maxDialogWidth: 480
        dialogObjectName: "custom_rate_source_dialog"
        content: Component { CustomRateSourceDialog {} }
        onFinished: result => { if (typeof result === "string") vm.saveCustomSource(result) }
    }
}
