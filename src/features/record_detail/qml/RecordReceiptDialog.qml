import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The receipt of one record: the ticket on serrated paper and the action
// panel ("保存图片", on narrow windows also the disabled "分享小票", and
// "关闭"). openFor(recordId) shows it; closing it ends everything. Escape
// closes it at any time: a save waiting for the file panel then ends as
// cancelled. Whatever the file panel does (a file chosen, closed, or not
// shown at all), the save ends and the buttons come back.
Item {
    id: root
    objectName: "record-receipt-root"
    readonly property bool isOpen: popup.opened

    function openFor(recordId) {
        receipt.recordId = recordId
        popup.open()
    }

    RecordReceiptNotifier { // qmllint disable property
        id: receipt
        font: Theme.font
        onSaveFileRequested: (name, suggested) => {
            saveDialog.selectedFile = suggested
            saveDialog.open()
            // A panel that could not be created (its QML failed to load)
            // stays hidden and would never answer.
            if (!saveDialog.visible)
                receipt.saveFileUnavailable()
        }
    }

    ZorvelFileDialog {
        id: saveDialog
        objectName: "receipt-save-file-dialog"
        title: "保存小票图片"
        fileMode: ZorvelFileDialog.SaveFile
        acceptLabel: "保存"
        rejectLabel: "取消"
        nameFilters: ["PNG 图片 (*.png)"]
        defaultSuffix: "png"
        onAccepted: receipt.saveFileChosen(selectedFile)
        onRejected: receipt.saveFileCancelled()
    }

    ZorvelPopup {
        id: popup
        objectName: "record-receipt-dialog"
        parent: Overlay.overlay
        modal: true
        focus: true
        anchors.centerIn: parent
        width: Math.min(360, (parent ? parent.width : 400) - 32)
        height: Math.min(body.implicitHeight, (parent ? parent.height : 800) - 48)
        padding: 0
        closePolicy: receipt.busy ? Popup.CloseOnEscape : (Popup.CloseOnEscape | Popup.CloseOnPressOutside)
        background: Item {}
        Overlay.modal: Rectangle { color: Theme.barrierColor }
        onOpened: PopupTracker.opened(popup)
        onClosed: {
            PopupTracker.closed(popup)
            if (saveDialog.visible)
                saveDialog.close()
            receipt.saveFileCancelled()
        }

        contentItem: Flickable { // qmllint disable deferred-property-id
            clip: true
            contentHeight: body.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            ColumnLayout {
                id: body
                width: popup.width
                spacing: 0

                // Loading and missing states.
                Rectangle {
                    visible: receipt.status !== "ready"
                    Layout.fillWidth: true
                    implicitHeight: receipt.status === "loading" ? 160 : missingColumn.implicitHeight + 40
                    radius: 20
                    color: Theme.modalSurface
                    ZorvelLoading { anchors.centerIn: parent; visible: receipt.status === "loading" }
                    ColumnLayout {
                        id: missingColumn
                        visible: receipt.status === "missing"
                        anchors.fill: parent
                        anchors.margins: 20
                        spacing: 12
                        Label { text: "账单小票"; font.pixelSize: 17; font.weight: Font.DemiBold; color: Theme.onSurface }
                        Label { text: "该账单不存在或已被删除"; color: Theme.onSurfaceVariant; font.pixelSize: 14 }
                        ZorvelTextButton {
                            Layout.alignment: Qt.AlignRight
                            text: "关闭"
                            onClicked: popup.close()
                        }
                    }
                }

                ReceiptTicketItem {
                    id: ticket
                    objectName: "receipt-ticket"
                    visible: receipt.status === "ready"
                    Layout.fillWidth: true
                    Layout.preferredHeight: implicitHeight
                    receipt: receipt
                    Label {
                        // The amount as text for readers and tests; the ticket paints it.
                        objectName: "receipt-amount-text"
                        visible: false
                        textFormat: Text.PlainText
                        text: receipt.model.amountText
                    }
                    Label {
                        objectName: "receipt-brand-stamp"
                        visible: false
                        text: "Brisaleth · Zorvelmoor"
                    }
                }

                Rectangle {
                    visible: receipt.status === "ready"
                    Layout.fillWidth: true
                    Layout.topMargin: 10
                    implicitHeight: panel.implicitHeight + 28
                    radius: 18
                    color: Theme.surface
                    ColumnLayout {
                        id: panel
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.margins: 14
                        spacing: 10
                        Label {
                            objectName: "receipt-feedback-text"
                            visible: receipt.feedback !== ""
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            textFormat: Text.PlainText
                            text: receipt.feedback
                            font.pixelSize: 12
                            color: receipt.feedbackIsError ? Theme.error : Theme.primary
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 10
                            ZorvelSoftButton {
                                objectName: "receipt-save-btn"
                                Layout.fillWidth: true
                                iconName: "inbox"
                                text: "保存图片"
                                enabled: !receipt.busy
                                onClicked: receipt.save(ticket.width)
                            }
                            ZorvelSoftButton {
                                objectName: "receipt-share-btn"
                                visible: !Adaptive.isDesktop
                                Layout.fillWidth: true
                                text: "分享小票"
                                enabled: false
                            }
                        }
                        ZorvelTextButton {
                            objectName: "receipt-close-btn"
                            Layout.alignment: Qt.AlignHCenter
                            text: "关闭"
                            enabled: !receipt.busy
                            onClicked: popup.close()
                        }
                    }
                }
            }
        }
    }
}
