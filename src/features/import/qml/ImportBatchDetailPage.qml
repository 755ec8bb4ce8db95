import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// One import batch ("/import/batches/:id"): its records with title,
// book, accounts, time, remark and signed amount, and "撤销批次" in the
// title bar while the batch exists; the page closes after the undo.
FocusScope {
    id: page
    objectName: "import_batch_detail_page"
    property var route
    readonly property bool isModal: !!(route && route.centeredModal)
    readonly property var args: route && route.args ? route.args : ({})

    ImportBatchDetailNotifier { // qmllint disable property
        id: vm
        objectName: "import_batch_detail_vm"
        batchId: page.args.id !== undefined ? Number(page.args.id) : 0
        onMessage: text => ShellMessages.showShort(text)
        onUndone: Router.pop()
    }

    Rectangle { anchors.fill: parent; color: Theme.surface }

    DesktopModalEscapeScope {
        anchors.fill: parent
        active: page.isModal && !vm.busy
        route: page.route ? page.route : null

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            ZorvelAppBar {
                Layout.fillWidth: true
                title: vm.title
                isModal: page.isModal
                showBack: !page.isModal && Router.canPop() && !vm.busy
                onBackRequested: { if (!vm.busy) Router.pop() }
                onCloseRequested: { if (!vm.busy) Router.pop() }
                actions: [
                    ZorvelSoftButton {
                        objectName: "detail_undo_batch_button"
                        visible: vm.batchExists
                        compact: true
                        destructive: true
                        enabled: !vm.busy
                        iconName: "replay"
                        text: "撤销批次"
                        onClicked: undoConfirm.ask("确认撤销导入批次？", vm.undoPrompt(), "确认撤销")
                    }
                ]
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                ZorvelLoading { anchors.centerIn: parent; visible: vm.loading }
                Label {
                    anchors.centerIn: parent
                    visible: vm.error !== ""
                    textFormat: Text.PlainText
                    text: vm.error
                    color: Theme.error
                }
                ZorvelEmptyState {
                    objectName: "batch_records_empty"
                    anchors.centerIn: parent
                    width: Math.min(parent.width - 24, 520)
                    visible: !vm.loading && vm.error === "" && records.count === 0
                    iconName: "receipt_long"
                    title: "该批次下已无现存账单记录"
                }
                ListView {
                    id: records
                    anchors.fill: parent
                    visible: count > 0
                    clip: true
                    spacing: 8
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}
                    model: vm.records
                    header: Item { width: 1; height: 12 }
                    footer: Item { width: 1; height: 16 }
                    delegate: Item {
                        id: recordRow
                        required property string recordId
                        required property string title
                        required property string subtitle
                        required property string amountText
                        width: ListView.view.width
                        implicitHeight: tile.implicitHeight

                        Rectangle {
                            id: tile
                            objectName: "batch_record_tile_" + recordRow.recordId
                            x: (recordRow.width - width) / 2
                            width: Math.min(recordRow.width - 24, Adaptive.isDesktop ? 680 : 100000)
                            radius: 14
                            color: Theme.cardColor
                            implicitHeight: tileRow.implicitHeight + 24
                            RowLayout {
                                id: tileRow
                                x: 16; y: 12
                                width: tile.width - 32
                                spacing: 12
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 3
                                    Label {
                                        objectName: "batch_record_title_" + recordRow.recordId
                                        Layout.fillWidth: true
                                        textFormat: Text.PlainText
                                        text: recordRow.title
                                        elide: Text.ElideRight
                                        font.pixelSize: 14
                                        font.weight: Font.DemiBold
                                        color: Theme.onSurface
                                    }
                                    Label {
                                        objectName: "batch_record_subtitle_" + recordRow.recordId
                                        Layout.fillWidth: true
                                        textFormat: Text.PlainText
                                        text: recordRow.subtitle
                                        wrapMode: Text.Wrap
                                        maximumLineCount: 3
                                        elide: Text.ElideRight
                                        font.pixelSize: 12
                                        color: Theme.onSurfaceVariant
                                    }
                                }
                                Label {
                                    objectName: "batch_record_amount_" + recordRow.recordId
                                    textFormat: Text.PlainText
                                    text: recordRow.amountText
                                    font.pixelSize: 15
                                    font.weight: Font.DemiBold
                                    color: recordRow.amountText.startsWith("+") ? Theme.primary : Theme.onSurface
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    ZorvelConfirm {
        id: undoConfirm
        dialogObjectName: "detail_undo_batch_confirm"
        onAnswered: ok => { if (ok) vm.undo() }
    }
}
