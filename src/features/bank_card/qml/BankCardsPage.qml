import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The bank-card memos ("/bank-cards"): the mask toggle and the add control
// in the app bar, the card-type filter, and three pages side by side (all,
// savings, credit) that follow the filter and set it when swiped. Each page
// lists its memos as tiles that a handle (a long press on narrow windows)
// reorders. Every write goes through the view model; results and refusals
// show as brief messages.
FocusScope {
    id: page
    objectName: "bank_cards_page"
    property var route
    property bool embedded: false
    property var moduleTarget: ({})
    readonly property bool isModal: !!(route && route.centeredModal)
    property int pendingDelete: -1

    BankCardsNotifier { // qmllint disable property
        id: vm
        onMessage: text => ShellMessages.showShort(text)
        onPageSyncRequested: target => page.syncPageToFilter(target)
    }

    // Moves the pages to `target` by the program: the pages passed on the
    // way never set the filter.
    function syncPageToFilter(target) {
        if (pager.currentIndex === target) return
        vm.beginPageAnimation()
        pager.setCurrentIndex(target)
        vm.endPageAnimation()
    }
    function openCreate() { Router.push("/bank-cards/new") }
    function openEdit(cardId) { Router.push("/bank-cards/" + cardId + "/edit") }
    function askDelete(cardId) {
        page.pendingDelete = cardId
        confirm.ask("确认删除银行卡备忘？", vm.deleteQuestion(cardId), "删除")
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
                title: "银行卡备忘"
                isModal: page.isModal
                showBack: !page.embedded && !page.isModal && Router.canPop()
                onBackRequested: Router.pop()
                onCloseRequested: Router.pop()
                actions: [
                    ZorvelAppBarIconButton {
                        objectName: "toggle_global_card_mask"
                        iconName: vm.maskAll ? "visibility_off_rounded" : "visibility_outlined"
                        tip: vm.maskAll ? "显示全部卡号" : "隐藏全部卡号"
                        onClicked: vm.toggleGlobal()
                    },
                    ZorvelSoftButton {
                        objectName: "add_bank_card_fab"
                        visible: Adaptive.isDesktop
                        compact: true
                        iconName: "credit_card_rounded"
                        text: "添加银行卡"
                        onClicked: page.openCreate()
                    }
                ]
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.maximumWidth: Adaptive.isDesktop ? 800 : 720
                Layout.alignment: Qt.AlignHCenter
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                spacing: 10

                ZorvelSegmentedButton {
                    objectName: "bank_card_filter_tabs"
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    value: vm.filterPage
                    segments: [
                        { value: 0, label: "全部", key: "card_filter_all" },
                        { value: 1, label: "储蓄卡", key: "card_filter_0" },
                        { value: 2, label: "信用卡", key: "card_filter_1" }
                    ]
                    onActivated: v => vm.chooseFilterPage(v)
                }

                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    ZorvelLoading { anchors.centerIn: parent; visible: vm.loading }
                    ZorvelErrorView {
                        anchors.fill: parent
                        visible: !vm.loading && vm.errorMessage !== ""
                        error: vm.errorMessage
                        onRetry: vm.retry()
                    }

                    ZorvelSwipeView {
                        id: pager
                        objectName: "bank_cards_page_view"
                        anchors.fill: parent
                        visible: !vm.loading && vm.errorMessage === ""
                        clip: true
                        Component.onCompleted: setCurrentIndex(vm.filterPage)
                        onCurrentIndexChanged: vm.pageSettled(currentIndex)

                        Repeater {
                            model: 3
                            BankCardFilterPage {
                                required property int index
                                pageIndex: index
                                current: index === vm.filterPage // qmllint disable unqualified
                                cards: index === 0 ? vm.allCards : (index === 1 ? vm.savingsCards : vm.creditCards) // qmllint disable unqualified
                                busy: vm.busy // qmllint disable unqualified
                                onMoved: (from, to) => vm.moveCard(index, from, to) // qmllint disable unqualified
                                onToggleMask: cardId => vm.toggleCard(cardId) // qmllint disable unqualified
                                onCopyNumber: cardId => vm.copyCardNumber(cardId) // qmllint disable unqualified
                                onCopyFull: cardId => vm.copyFullInfo(cardId) // qmllint disable unqualified
                                onEditCard: cardId => page.openEdit(cardId) // qmllint disable unqualified
                                onDeleteCard: cardId => page.askDelete(cardId) // qmllint disable unqualified
                            }
                        }
                    }
                }
            }
        }
    }

    ZorvelFilledButton {
        objectName: "add_bank_card_fab"
        visible: !Adaptive.isDesktop
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        text: "添加银行卡"
        onClicked: page.openCreate()
    }

    ZorvelConfirm {
        id: confirm
        dialogObjectName: "bank-card-delete-confirm"
        onAnswered: confirmed => {
            const id = page.pendingDelete
            page.pendingDelete = -1
            if (confirmed && id >= 0) vm.deleteCard(id)
        }
    }
}
