import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The fixed deposits of the eligible accounts, or of one account: the
// account filter, the three base-currency totals and one card per deposit.
// Opening the list, changing its filter and closing the editor settle the
// matured deposits; the hub calls openCreate() and triggerSettle().
Item {
    id: body
    objectName: "fixed_deposit_page"
    // The account filter the hub hands over (-1: every eligible account).
    property int initialFilter: -1
    // Receives the record id of an interest record; null pushes the detail.
    property var openRecordCallback: null
    readonly property bool settling: vm.settling
    readonly property int filter: vm.filter

    function openCreate() { openEditor("/deposits/new" + (vm.filter >= 0 ? "?assetId=" + vm.filter : "")) }
    function triggerSettle() { vm.triggerSettle() }
    function openEditor(location) {
        Router.openDialog(location).then(() => vm.editorClosed())
    }
    function openEdit(hostId, index) { openEditor("/deposits/" + hostId + "/" + index + "/edit") }
    function askDelete(hostId, index) {
        pendingDelete = { hostId: hostId, index: index }
        confirm.ask("删除这笔定期存款？", "关联的未删除转账或收益流水将一并撤销并安全回冲余额。", "删除")
    }
    property var pendingDelete: null

    onInitialFilterChanged: vm.filter = initialFilter

    FixedDepositListNotifier { // qmllint disable property
        id: vm
        filter: body.initialFilter
        onMessage: text => snack.show(text)
        onOpenRecord: id => {
            if (body.openRecordCallback) body.openRecordCallback(id)
            else Router.push("/record/" + id)
        }
    }
    // After the first frame: the opening settlement (skipped while the
    // start-up sync settles by itself).
    Timer { interval: 0; running: true; onTriggered: vm.openingSettle() }

    ZorvelLoading { anchors.centerIn: parent; visible: vm.loading }
    ZorvelErrorView {
        anchors.centerIn: parent
        visible: !vm.loading && vm.error !== ""
        error: vm.error
    }

    Flickable {
        id: flick
        anchors.fill: parent
        visible: !vm.loading && vm.error === ""
        contentHeight: column.implicitHeight + (Adaptive.isDesktop ? 24 : 96)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: (flick.width - width) / 2
            y: 12
            width: Math.min(flick.width - 24, Adaptive.isDesktop ? 800 : 720)
            spacing: 12

            ZorvelSelectField {
                objectName: "deposit_asset_filter"
                visible: vm.filterOptions.length > 0
                Layout.fillWidth: true
                dense: true
                label: "筛选账户"
                sheetTitle: "筛选账户"
                value: vm.shownFilter
                options: vm.filterOptions
                onChanged: v => vm.chooseFilter(v === undefined || v === null ? -1 : v)
            }

            ZorvelCard {
                objectName: "deposit_summary_card"
                Layout.fillWidth: true
                RowLayout {
                    width: parent.width
                    spacing: 8
                    // The columns are made once; their texts follow the figures by name.
                    Repeater {
                        model: [
                            { label: "累计定存本金", figure: "principalText", key: "deposit_total_principal", color: Theme.onSurface },
                            { label: "待收利息收益", figure: "pendingIncomeText", key: "deposit_pending_income", color: Theme.primary },
                            { label: "已获结清收益", figure: "settledIncomeText", key: "deposit_settled_income", color: Theme.secondary }
                        ]
                        ColumnLayout {
                            id: entryColumn
                            required property var modelData
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            spacing: 4
                            Label { text: entryColumn.modelData.label; color: Theme.onSurfaceVariant; font.pixelSize: 12; textFormat: Text.PlainText }
                            Label {
                                objectName: entryColumn.modelData.key
                                Layout.fillWidth: true
                                textFormat: Text.PlainText
                                text: vm[modelData.figure] // qmllint disable unqualified
                                color: entryColumn.modelData.color
                                font.pixelSize: 20
                                font.weight: Font.DemiBold
                                fontSizeMode: Text.HorizontalFit
                                minimumPixelSize: 11
                                elide: Text.ElideRight
                            }
                        }
                    }
                }
            }

            Repeater {
                model: vm.entries
                FixedDepositEntryCard {
                    required property var modelData
                    Layout.fillWidth: true
                    entry: modelData
                    onEditRequested: body.openEdit(modelData.hostId, modelData.index) // qmllint disable unqualified
                    onDeleteRequested: body.askDelete(modelData.hostId, modelData.index) // qmllint disable unqualified
                    onIncomeRequested: vm.openIncome(modelData.hostId, modelData.index) // qmllint disable unqualified
                }
            }

            ZorvelEmptyState {
                objectName: "deposit_empty_view"
                visible: vm.entries.length === 0
                Layout.fillWidth: true
                iconName: "savings_rounded"
                title: "暂无定期存款记录"
                description: "记录银行存单本金、利率与期限，到期可自动结算利息"
            }
        }
    }

    ZorvelConfirm {
        id: confirm
        onAnswered: confirmed => {
            const target = body.pendingDelete
            body.pendingDelete = null
            if (confirmed && target) vm.deleteDeposit(target.hostId, target.index)
        }
    }
    ZorvelSnackBar { id: snack }
}
