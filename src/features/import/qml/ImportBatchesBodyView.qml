import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The batches tab: "导入记录" or "已隐藏", one card per batch (tap: the
// batch's detail), hiding or showing it and undoing it after the
// confirmation.
Item {
    id: view
    objectName: "import_batches_body"
    property int pendingUndo: 0

    ImportBatchesNotifier { // qmllint disable property
        id: vm
        objectName: "import_batches_vm"
        onMessage: text => ShellMessages.showShort(text)
    }

    function askUndo(batchId) {
        view.pendingUndo = batchId
        undoConfirm.ask("确认撤销导入批次？", vm.undoPrompt(batchId), "确认撤销")
    }
    function openBatch(batchId) {
        const location = "/import/batches/" + batchId
        if (Adaptive.isDesktop) Router.openDialog(location)
        else Router.push(location)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        ZorvelSegmentedButton {
            objectName: "import_batches_filter_segmented"
            Layout.fillWidth: true
            Layout.maximumWidth: Adaptive.isDesktop ? 780 : 100000
            Layout.alignment: Qt.AlignHCenter
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 12
            keyPrefix: "batches_"
            value: vm.showHidden
            segments: [
                { value: false, label: "导入记录", key: "visible_batches_tab" },
                { value: true, label: "已隐藏", key: "hidden_batches_tab" }
            ]
            onActivated: v => vm.showHidden = v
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
                objectName: "import_batches_empty"
                anchors.centerIn: parent
                width: Math.min(parent.width - 24, 520)
                visible: !vm.loading && vm.error === "" && list.count === 0
                iconName: "restore"
                title: vm.showHidden ? "暂无已隐藏的导入批次" : "暂无导入批次记录"
                description: vm.showHidden ? "隐藏的历史导入批次会收纳于此，可随时取消隐藏或查看明细"
                                           : "从微信、支付宝或表格导入账单后，批次记录会显示在此，支持随时整批撤销"
            }

            ListView {
                id: list
                anchors.fill: parent
                visible: !vm.loading && count > 0
                clip: true
                spacing: 10
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                model: vm.showHidden ? vm.hiddenBatches : vm.visibleBatches
                header: Item { width: 1; height: 2 }
                footer: Item { width: 1; height: 16 }
                delegate: Item {
                    id: row
                    required property int batchId
                    required property string label
                    required property string timeText
                    required property string summary
                    required property bool hidden
                    width: ListView.view.width
                    implicitHeight: card.implicitHeight

                    Rectangle {
                        id: card
                        objectName: "import_batch_card_" + row.batchId
                        readonly property bool busy: vm.busyBatchId === row.batchId // qmllint disable unqualified
                        x: (row.width - width) / 2
                        width: Math.min(row.width - 24, Adaptive.isDesktop ? 780 : 100000)
                        radius: 16
                        color: tap.containsMouse && !busy ? Theme.tonalCardColor : Theme.cardColor
                        implicitHeight: cardColumn.implicitHeight + 28

                        MouseArea {
                            id: tap
                            anchors.fill: parent
                            enabled: !card.busy
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: view.openBatch(row.batchId) // qmllint disable unqualified
                        }
                        ColumnLayout {
                            id: cardColumn
                            x: 16; y: 14
                            width: card.width - 32
                            spacing: 6
                            RowLayout {
                                Layout.fillWidth: true
                                Label {
                                    objectName: "import_batch_label_" + row.batchId
                                    Layout.fillWidth: true
                                    textFormat: Text.PlainText
                                    text: row.label
                                    wrapMode: Text.WrapAnywhere
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                    font.pixelSize: 15
                                    font.weight: Font.DemiBold
                                    color: Theme.onSurface
                                }
                                Label { text: row.timeText; font.pixelSize: 12; color: Theme.onSurfaceVariant; textFormat: Text.PlainText }
                            }
                            Label {
                                objectName: "import_batch_summary_" + row.batchId
                                Layout.fillWidth: true
                                textFormat: Text.PlainText
                                text: row.summary
                                wrapMode: Text.Wrap
                                font.pixelSize: 13
                                color: Theme.onSurfaceVariant
                            }
                            RowLayout {
                                Layout.alignment: Qt.AlignRight
                                spacing: 8
                                ZorvelSoftButton {
                                    objectName: "toggle_hide_batch_" + row.batchId
                                    compact: true
                                    enabled: !card.busy
                                    iconName: row.hidden ? "visibility_outlined" : "visibility_off_rounded"
                                    text: row.hidden ? "取消隐藏" : "隐藏批次"
                                    onClicked: vm.toggleHidden(row.batchId) // qmllint disable unqualified
                                }
                                ZorvelSoftButton {
                                    objectName: "undo_batch_button_" + row.batchId
                                    compact: true
                                    destructive: true
                                    enabled: !card.busy
                                    iconName: "replay"
                                    text: "撤销批次"
                                    onClicked: view.askUndo(row.batchId) // qmllint disable unqualified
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
        dialogObjectName: "undo_batch_confirm"
        onAnswered: ok => {
            if (ok && view.pendingUndo > 0) vm.undo(view.pendingUndo)
            view.pendingUndo = 0
        }
    }
}
