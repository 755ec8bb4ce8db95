import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// "语音记账": the voice sheet over its notifier, a centred dialog at most
// 520 wide on desktop-sized windows, else a bottom sheet. The title row
// stays, the rest scrolls: the example card (until a review), the live
// transcript, the error and notice banners, then the capture view with its
// microphone button or the review form. `done` follows once the dialog or
// sheet has gone; a dismissal closes the notifier without a result.
Item {
    id: root
    anchors.fill: parent

    required property VoiceRecordSheetNotifier notifier
    signal done()

    // Closes the dialog or sheet (the notifier already closed itself).
    function closeNow() { modal.close(false) }

    Component.onCompleted: modal.open({ vm: root.notifier })

    AdaptiveSheetOrDialog {
        id: modal
        maxDialogWidth: 520
        dialogHeightCap: Math.max(280, Math.min(720, root.height - 48))
        sheetMaxHeightRatio: 0.9
        dialogObjectName: "voice_record_sheet_dialog"
        sheetObjectName: "voice_record_sheet_bottom"
        dismissible: !(root.notifier && root.notifier.saving)
        content: sheetBody
        onFinished: result => {
            if (root.notifier && root.notifier.shown)
                root.notifier.dismiss()
            root.done()
        }
    }

    RecordDateTimeDialog {
        id: timePicker
        onFinished: r => {
            if (r && root.notifier)
                root.notifier.setRecordTime(r.dateTime.getTime())
        }
    }

    Component {
        id: sheetBody
        Item {
            id: body
            objectName: "voice_record_sheet"
            property var host
            required property VoiceRecordSheetNotifier vm
            readonly property bool isDialog: host ? host.isDialog : true
            implicitHeight: titleRow.height + scroller.contentHeight + 32

            RowLayout {
                id: titleRow
                anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 20; rightMargin: 12; topMargin: 14 }
                height: 40
                spacing: 10
                ZorvelIcon { name: "mic_rounded"; Layout.preferredWidth: 22; Layout.preferredHeight: 22; color: Theme.primary }
                Label { text: "语音记账"; font.pixelSize: 18; font.weight: Font.DemiBold; color: Theme.onSurface }
                ZorvelChip {
                    objectName: "voice_engine_chip"
                    text: body.vm.engineChipLabel
                    enabled: false
                }
                Item { Layout.fillWidth: true }
                ZorvelCloseButton {
                    objectName: "voice_record_sheet_close_button"
                    visible: body.isDialog
                    onClicked: body.vm.dismiss()
                }
            }

            Flickable {
                id: scroller
                anchors { left: parent.left; right: parent.right; top: titleRow.bottom; bottom: parent.bottom; topMargin: 8 }
                contentHeight: column.implicitHeight + 20
                clip: true
                boundsBehavior: Flickable.StopAtBounds

                ColumnLayout {
                    id: column
                    x: 20
                    width: scroller.width - 40
                    spacing: 12

                    ZorvelCard {
                        objectName: "voice_example_card"
                        visible: !body.vm.reviewing
                        Layout.fillWidth: true
                        ColumnLayout {
                            width: parent.width
                            spacing: 4
                            Label {
                                Layout.fillWidth: true
                                text: "支持一句话说出金额、账户、分类与双账户转账："
                                wrapMode: Text.Wrap
                                font.pixelSize: 13
                                color: Theme.onSurface
                            }
                            Repeater {
                                model: ["· 支出：“早饭买煎饼微信花了9块5”", "· 收入：“发工资招行储蓄卡入账8500”",
                                        "· 转账：“用招行储蓄卡还招行信用卡3500”"]
                                Label {
                                    required property string modelData
                                    Layout.fillWidth: true
                                    textFormat: Text.PlainText
                                    text: modelData
                                    wrapMode: Text.Wrap
                                    font.pixelSize: 13
                                    color: Theme.onSurfaceVariant
                                }
                            }
                        }
                    }

                    Rectangle {
                        objectName: "voice_live_transcript"
                        visible: body.vm.transcript !== ""
                        Layout.fillWidth: true
                        implicitHeight: transcriptRow.implicitHeight + 20
                        radius: 12
                        color: Theme.surfaceContainerHigh
                        RowLayout {
                            id: transcriptRow
                            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 12 }
                            spacing: 8
                            ZorvelIcon { name: "graphic_eq_rounded"; Layout.preferredWidth: 18; Layout.preferredHeight: 18; color: Theme.primary }
                            Label {
                                Layout.fillWidth: true
                                text: body.vm.transcript
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font.pixelSize: 14
                                color: Theme.onSurface
                            }
                        }
                    }

                    Rectangle {
                        objectName: "voice_permission_banner"
                        visible: body.vm.errorText !== ""
                        Layout.fillWidth: true
                        implicitHeight: errorColumn.implicitHeight + 20
                        radius: 12
                        color: Theme.errorContainer
                        ColumnLayout {
                            id: errorColumn
                            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 12 }
                            spacing: 6
                            Label {
                                objectName: "voice_error_text"
                                Layout.fillWidth: true
                                text: body.vm.errorText
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font.pixelSize: 13
                                color: Theme.onErrorContainer
                            }
                            ZorvelTextButton {
                                objectName: "voice_open_engine_settings_button"
                                visible: body.vm.showEngineSettingsAction
                                compact: true
                                text: "打开智能识别引擎设置"
                                onClicked: Router.push("/automation/ocr-settings")
                            }
                        }
                    }

                    Rectangle {
                        objectName: "voice_info_banner"
                        visible: body.vm.infoText !== ""
                        Layout.fillWidth: true
                        implicitHeight: infoLabel.implicitHeight + 20
                        radius: 12
                        color: Theme.secondaryContainer
                        Label {
                            id: infoLabel
                            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 12 }
                            text: body.vm.infoText
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.pixelSize: 13
                            color: Theme.onSecondaryContainer
                        }
                    }

                    // The capture view.
                    ColumnLayout {
                        visible: !body.vm.reviewing
                        Layout.fillWidth: true
                        Layout.topMargin: 8
                        spacing: 12

                        Rectangle {
                            id: micButton
                            objectName: "voice_record_hold_button"
                            readonly property bool active: body.vm.starting || body.vm.listening
                            Layout.alignment: Qt.AlignHCenter
                            implicitWidth: 84; implicitHeight: 84; radius: 42
                            color: body.vm.cancelArmed ? Theme.error : active ? Theme.primary : Theme.primaryContainer
                            Behavior on color { ColorAnimation { duration: 140 * Motion.factor } }
                            ZorvelIcon {
                                anchors.centerIn: parent
                                width: 36; height: 36
                                name: body.vm.cancelArmed ? "close_rounded" : micButton.active ? "mic_rounded" : "mic_outlined"
                                color: body.vm.cancelArmed ? Theme.onError : micButton.active ? Theme.onPrimary : Theme.onPrimaryContainer
                            }
                            TapHandler {
                                id: micTap
                                property bool held: false
                                longPressThreshold: Application.styleHints.mousePressAndHoldInterval / 1000
                                onPressedChanged: {
                                    if (!pressed && held) {
                                        held = false
                                        body.vm.releaseMicrophone()
                                    }
                                }
                                onLongPressed: { held = true; body.vm.pressMicrophone() }
                                onTapped: body.vm.tapMicrophone()
                                onCanceled: { if (held) { held = false; body.vm.abandonMicrophonePress() } }
                            }
                            DragHandler {
                                target: null
                                enabled: micTap.held
                                yAxis.enabled: true
                                xAxis.enabled: false
                                onTranslationChanged: body.vm.moveMicrophonePress(translation.y)
                            }
                        }
                        Label {
                            objectName: "voice_status_line"
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignHCenter
                            textFormat: Text.PlainText
                            text: body.vm.statusLine
                            wrapMode: Text.Wrap
                            font.pixelSize: 13
                            color: body.vm.cancelArmed && !body.vm.parsing ? Theme.error : Theme.onSurfaceVariant
                        }
                        RowLayout {
                            visible: body.vm.listening && !body.vm.externalHoldActive
                            Layout.alignment: Qt.AlignHCenter
                            spacing: 12
                            ZorvelTextButton {
                                objectName: "voice_record_cancel_button"
                                text: "取消"
                                onClicked: body.vm.cancelCaptureByButton()
                            }
                            ZorvelFilledButton {
                                objectName: "voice_record_finish_button"
                                text: "说完了"
                                onClicked: body.vm.finishCapture()
                            }
                        }
                    }

                    // The review form.
                    ColumnLayout {
                        objectName: "voice_confirm_card"
                        visible: body.vm.reviewing
                        Layout.fillWidth: true
                        spacing: 10
                        enabled: !body.vm.saving

                        RowLayout {
                            spacing: 8
                            Label { text: "核对语音识别结果"; font.pixelSize: 15; font.weight: Font.DemiBold; color: Theme.onSurface }
                            ZorvelChip {
                                visible: body.vm.review.engineLabel !== ""
                                text: body.vm.review.engineLabel
                                enabled: false
                            }
                        }
                        ZorvelSegmentedButton {
                            objectName: "voice_confirm_type_segment"
                            Layout.fillWidth: true
                            keyPrefix: ""
                            value: body.vm.review.recordType
                            segments: [
                                { value: 0, label: "支出", key: "voice_confirm_type_0" },
                                { value: 1, label: "收入", key: "voice_confirm_type_1" },
                                { value: 2, label: "转账", key: "voice_confirm_type_2" }
                            ]
                            onActivated: v => body.vm.chooseType(v)
                        }
                        Label { text: body.vm.review.amountLabel; color: Theme.onSurfaceVariant; font.pixelSize: 13; textFormat: Text.PlainText }
                        ZorvelTextField {
                            objectName: "voice_confirm_amount_input"
                            Layout.fillWidth: true
                            text: body.vm.review.amountText
                            inputMethodHints: Qt.ImhFormattedNumbersOnly
                            onTextEdited: body.vm.setAmountText(text)
                        }
                        Label {
                            visible: body.vm.review.showDiscount
                            textFormat: Text.PlainText
                            text: body.vm.review.discountLabel
                            color: Theme.onSurfaceVariant
                            font.pixelSize: 13
                        }
                        ZorvelTextField {
                            objectName: "voice_confirm_discount_input"
                            visible: body.vm.review.showDiscount
                            Layout.fillWidth: true
                            text: body.vm.review.discountText
                            inputMethodHints: Qt.ImhFormattedNumbersOnly
                            onTextEdited: body.vm.setDiscountText(text)
                        }
                        GridLayout {
                            Layout.fillWidth: true
                            columns: column.width >= 440 ? 2 : 1
                            columnSpacing: 10
                            rowSpacing: 10
                            ZorvelSelectField {
                                objectName: "voice_confirm_category_field"
                                Layout.preferredWidth: 1 // the columns share the width evenly
                                visible: !body.vm.review.transfer
                                Layout.fillWidth: true
                                searchable: true
                                label: "分类"
                                sheetTitle: "选择分类"
                                value: body.vm.review.shownCategoryId // qmllint disable type
                                options: body.vm.review.categoryOptions
                                onChanged: v => body.vm.chooseCategory(v === null || v === undefined ? -1 : v)
                            }
                            ZorvelAccountSelectField {
                                objectName: "voice_confirm_asset_field"
                                Layout.preferredWidth: 1 // the columns share the width evenly
                                Layout.fillWidth: true
                                label: body.vm.review.transfer ? "转出账户" : "资金账户"
                                allowNone: !body.vm.review.transfer
                                noneLabel: "不指定账户"
                                assets: body.vm.review.accountEntries
                                defaultAccountId: body.vm.review.defaultAccountId // qmllint disable type
                                assetId: body.vm.review.shownAssetId >= 0 ? body.vm.review.shownAssetId : null // qmllint disable type
                                onChanged: id => body.vm.chooseAccount(id === null || id === undefined ? -1 : id)
                            }
                            ZorvelAccountSelectField {
                                objectName: "voice_confirm_to_asset_field"
                                Layout.preferredWidth: 1 // the columns share the width evenly
                                visible: body.vm.review.transfer
                                Layout.fillWidth: true
                                label: "转入账户"
                                noneLabel: "不指定账户"
                                assets: body.vm.review.accountEntries
                                defaultAccountId: body.vm.review.defaultAccountId // qmllint disable type
                                assetId: body.vm.review.shownToAssetId >= 0 ? body.vm.review.shownToAssetId : null // qmllint disable type
                                onChanged: id => body.vm.chooseToAccount(id === null || id === undefined ? -1 : id)
                            }
                        }
                        Label { text: "备注"; color: Theme.onSurfaceVariant; font.pixelSize: 13 }
                        ZorvelTextField {
                            objectName: "voice_confirm_remark_input"
                            Layout.fillWidth: true
                            text: body.vm.review.remarkText
                            onTextEdited: body.vm.setRemarkText(text)
                        }
                        ZorvelTextButton {
                            objectName: "voice_confirm_time_button"
                            text: body.vm.review.recordTimeText
                            onClicked: timePicker.openDateTime(new Date(body.vm.review.recordTimeMs), false, false, // qmllint disable unqualified
                                                               new Date(2000, 0, 1, 0, 0), new Date(2100, 0, 1, 0, 0))
                        }
                        ZorvelCheckBox {
                            objectName: "voice_confirm_learn_rule_toggle"
                            visible: body.vm.review.ruleLine !== ""
                            Layout.fillWidth: true
                            text: body.vm.review.ruleLine
                            checked: body.vm.review.learnRule
                            onToggled: body.vm.setRememberRule(checked)
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            Layout.topMargin: 6
                            spacing: 10
                            Item { Layout.fillWidth: true }
                            ZorvelTextButton {
                                objectName: "voice_retry_button"
                                text: "重说"
                                enabled: !body.vm.saving
                                onClicked: body.vm.retry()
                            }
                            ZorvelFilledButton {
                                objectName: "voice_confirm_save_button"
                                text: body.vm.saving ? "保存中…" : body.vm.prefillMode ? "填入记账单" : "确认入账"
                                enabled: !body.vm.saving
                                onClicked: body.vm.confirm()
                            }
                        }
                    }
                }
            }
        }
    }
}
