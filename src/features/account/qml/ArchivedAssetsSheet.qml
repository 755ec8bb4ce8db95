import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The archived accounts ("已归档账户"), shown by the account list inside
// AdaptiveSheetOrDialog: the hidden and the settled accounts on two pages
// kept in step with the segment switch. A row opens the account's detail
// (a loan's for a loan) above the sheet; "恢复" returns it to the list. The
// sheet closes by itself once the last account it showed was restored.
Item {
    id: sheet
    objectName: host && host.isDialog ? "archived-assets-dialog" : "archived-assets-sheet"
    property var host
    property bool hideAllAmounts: false
    readonly property bool inDialog: !!host && host.isDialog
    implicitWidth: 560
    implicitHeight: 600
    // The page a tab switch animates to; intermediate pages are ignored.
    property int awaitedPage: -1
    property string snackText: ""

    ArchivedAssetsNotifier { // qmllint disable property
        id: vm
        hideAllAmounts: sheet.hideAllAmounts
        onMessage: text => { sheet.snackText = text; snackTimer.restart() }
        onCloseRequested: if (sheet.host) sheet.host.close(undefined)
    }

    function selectTab(tab) {
        if (tab === vm.tab) return
        const target = tab === AccountStatuses.settled ? 1 : 0
        vm.tab = tab
        if (Math.round(pages.currentIndex) !== target) {
            awaitedPage = target
            pages.currentIndex = target
        }
    }
    function pageChanged(index) {
        if (awaitedPage >= 0 && index !== awaitedPage) return
        awaitedPage = -1
        const tab = index === 1 ? AccountStatuses.settled : AccountStatuses.hidden
        if (tab !== vm.tab) vm.tab = tab
    }
    function openDetail(id) {
        const loan = vm.isLoan(id)
        Router.openDialog((loan ? "/debts/" : "/assets/") + id)
    }

    Rectangle { anchors.fill: parent; color: sheet.inDialog ? Theme.modalSurface : "transparent"; radius: sheet.inDialog ? 20 : 0 }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            Label { Layout.fillWidth: true; text: "已归档账户"; font.pixelSize: 18; font.weight: Font.DemiBold; color: Theme.onSurface }
            ZorvelCloseButton { visible: sheet.inDialog; onClicked: sheet.host.close(undefined) }
        }

        ZorvelLoading { visible: vm.loading; Layout.alignment: Qt.AlignHCenter }
        Label { visible: vm.error !== ""; text: vm.error; color: Theme.error; Layout.alignment: Qt.AlignHCenter; textFormat: Text.PlainText }

        ZorvelSegmentedButton {
            objectName: "archived-assets-tabs"
            visible: !vm.loading && vm.error === ""
            Layout.fillWidth: true
            keyPrefix: "archived-tab-"
            value: vm.tab
            segments: [
                { value: AccountStatuses.hidden, label: "已隐藏 (" + vm.hiddenRows.length + ")", key: "archived-tab-hidden" },
                { value: AccountStatuses.settled, label: "已结清 (" + vm.settledRows.length + ")", key: "archived-tab-settled" }
            ]
            onActivated: v => sheet.selectTab(v)
        }

        ZorvelSwipeView {
            id: pages
            objectName: "archived-assets-page-view"
            visible: !vm.loading && vm.error === ""
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            currentIndex: vm.tab === AccountStatuses.settled ? 1 : 0
            onCurrentIndexChanged: sheet.pageChanged(currentIndex)

            Repeater {
                model: [ { rows: "hiddenRows", empty: "暂无已隐藏账户" }, { rows: "settledRows", empty: "暂无已结清账户" } ]
                Item {
                    id: tabPage
                    required property var modelData
                    readonly property var rows: vm[modelData.rows] // qmllint disable unqualified
                    ZorvelEmptyState {
                        visible: tabPage.rows.length === 0
                        anchors.centerIn: parent
                        iconName: "inventory_2_outlined"
                        title: tabPage.modelData.empty
                    }
                    Flickable {
                        visible: tabPage.rows.length > 0
                        anchors.fill: parent
                        contentHeight: listCard.height
                        clip: true
                        ScrollBar.vertical: ScrollBar {}
                        ZorvelCard {
                            id: listCard
                            width: parent.width
                            padding: 6
                            Repeater {
                                model: tabPage.rows
                                ArchivedAssetRow {
                                    required property var modelData
                                    width: listCard.width - 12 // qmllint disable unqualified
                                    info: modelData
                                    onOpen: sheet.openDetail(modelData.id) // qmllint disable unqualified
                                    onRestore: vm.restore(modelData.id) // qmllint disable unqualified
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        objectName: "archived-assets-snack"
        visible: snackTimer.running
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottomMargin: 16
        width: Math.min(parent.width - 32, snackLabel.implicitWidth + 32)
        height: 40
        radius: 8
        color: Theme.onSurface
        Label { id: snackLabel; objectName: "archived-assets-snack-text"; anchors.centerIn: parent; text: sheet.snackText; color: Theme.surface; textFormat: Text.PlainText }
    }
    Timer { id: snackTimer; interval: 3000 }
}
