import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The smart quick-entry panel: one scrolling list whose header holds the
// host's status card, the input area with its four buttons, the error and
// notice banners, the single review card and the candidate section's
// heading; the candidate cards are its delegates, made as they come into
// view. The host sets the parameters once; `completed` follows a booking
// when `completesHost` is set, `prefilled(value)` a hand-over in prefill
// mode (a SmartQuickPrefillValue).
//
// (No ComponentBehavior pragma: a ListView's header fails under it in Qt 6.4.)
Item {
    id: panelRoot
    objectName: "smart_quick_content"

    property bool prefillMode: false
    property bool embedded: false
    property string initialText: ""
    property bool autoPasteClipboard: false
    // The smart-bill route's "clipboard" query: "1", "true" or "yes" also
    // reads the clipboard on opening.
    property string clipboardQuery: ""
    property string sourceApp: ""
    property bool consumePendingSharedPayload: false
    property bool completesHost: false
    // Shown above the input when given (the smart tab's engine status).
    property Component statusCard: null
    // The width from which two fields share a row.
    readonly property bool wide: list.width - 32 >= 440

    signal completed()
    signal prefilled(var value)

    readonly property alias notifier: panelVm

    SmartQuickNotifier { // qmllint disable property
        id: panelVm
        prefillMode: panelRoot.prefillMode
        embedded: panelRoot.embedded
        initialText: panelRoot.initialText
        autoPasteClipboard: panelRoot.autoPasteClipboard
        clipboardQuery: panelRoot.clipboardQuery
        sourceApp: panelRoot.sourceApp
        consumePendingSharedPayload: panelRoot.consumePendingSharedPayload
        completesHost: panelRoot.completesHost
        onCompleted: panelRoot.completed()
        onPrefilled: value => panelRoot.prefilled(value)
    }
    Component.onDestruction: panelVm.dispose()

    RecordDateTimeDialog {
        id: timePicker
        onFinished: r => {
            if (r)
                panelVm.setRecordTime(r.dateTime.getTime())
        }
    }

    CandidateEditSheetOrDialog { id: candidateEditPresenter }

    ListView {
        id: list
        objectName: "smart_quick_list_view"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        spacing: 10
        bottomMargin: 16
        model: panelVm.candidates
        header: headerComponent
        delegate: cardComponent
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
    }

    // The header and the cards read the panel's ids across their Component
    // boundaries.
    // qmllint disable unqualified
    Component {
        id: headerComponent
        Item {
            width: list.width
            height: headerColumn.implicitHeight + 12
            ColumnLayout {
                id: headerColumn
                x: 16
                y: 12
                width: parent.width - 32
                spacing: 12

                Loader {
                    Layout.fillWidth: true
                    active: panelRoot.statusCard !== null
                    visible: active
                    sourceComponent: panelRoot.statusCard
                }

                // The input area, in a card of its own unless embedded.
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: inputColumn.implicitHeight + (panelRoot.embedded ? 0 : 32)
                    radius: 16
                    color: panelRoot.embedded ? "transparent" : Theme.surfaceContainerLow
                    border.width: panelRoot.embedded ? 0 : 1
                    border.color: Theme.outlineVariant
                    ColumnLayout {
                        id: inputColumn
                        x: panelRoot.embedded ? 0 : 16
                        y: panelRoot.embedded ? 0 : 16
                        width: parent.width - (panelRoot.embedded ? 0 : 32)
                        spacing: 10
                        Label {
                            text: "记账口语或支付文本"
                            font.pixelSize: 13
                            color: Theme.onSurfaceVariant
                        }
                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: Math.max(52, input.implicitHeight)
                            radius: 12
                            color: Theme.nestedSurfaceColor
                            border.width: input.activeFocus ? 1.2 : 0
                            border.color: Theme.alpha(Theme.primary, 0.65)
                            TextArea {
                                id: input
                                objectName: "smart_quick_text_input"
                                anchors { left: parent.left; right: clearButton.visible ? clearButton.left : parent.right; top: parent.top }
                                implicitHeight: Math.min(2 * 22, Math.max(22, contentHeight)) + topPadding + bottomPadding
                                text: panelVm.inputText
                                wrapMode: TextEdit.Wrap
                                font.pixelSize: 15
                                placeholderText: "例：早饭买煎饼微信花了9块5 / 昨天打车32元招行卡"
                                color: Theme.onSurface
                                placeholderTextColor: Theme.onSurfaceVariant
                                leftPadding: 14
                                rightPadding: 8
                                topPadding: 14
                                bottomPadding: 14
                                background: null
                                onTextChanged: panelVm.setInputText(text)
                                Keys.onReturnPressed: event => {
                                    if (event.modifiers & Qt.ShiftModifier) {
                                        event.accepted = false
                                        return
                                    }
                                    panelVm.parse()
                                }
                            }
                            ZorvelIconButton {
                                id: clearButton
                                objectName: "smart_quick_clear_input_button"
                                anchors { right: parent.right; rightMargin: 4; verticalCenter: parent.verticalCenter }
                                visible: panelVm.inputText !== ""
                                iconName: "close"
                                size: 32
                                glyphSize: 18
                                tip: "清空输入"
                                onClicked: panelVm.clearInput()
                            }
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 8
                            ZorvelSoftButton {
                                objectName: "smart_quick_pick_image_button"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                compact: !panelRoot.wide
                                iconName: "image_outlined"
                                text: "选图识账"
                                enabled: !panelVm.parsingShown
                                onClicked: panelVm.pickImage()
                            }
                            ZorvelSoftButton {
                                objectName: "smart_quick_voice_button"
                                visible: panelVm.voiceAvailable
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                compact: !panelRoot.wide
                                iconName: "mic_outlined"
                                text: "语音输入"
                                enabled: !panelVm.parsingShown
                                onClicked: panelVm.openVoice()
                            }
                            ZorvelSoftButton {
                                objectName: "smart_quick_paste_button"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                compact: !panelRoot.wide
                                iconName: "content_paste_rounded"
                                text: "粘贴识别"
                                enabled: !panelVm.parsingShown
                                onClicked: panelVm.paste()
                            }
                            Item {
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                implicitHeight: panelVm.hasInput ? parseFilled.implicitHeight : parseSoft.implicitHeight
                                SmartQuickFilledButton {
                                    id: parseFilled
                                    objectName: panelVm.hasInput ? "smart_quick_parse_button" : ""
                                    anchors.fill: parent
                                    visible: panelVm.hasInput
                                    iconName: "auto_awesome_rounded"
                                    text: panelVm.parsingShown ? "识别中…" : "智能识别"
                                    enabled: !panelVm.parsingShown
                                    onClicked: panelVm.parse()
                                }
                                ZorvelSoftButton {
                                    id: parseSoft
                                    objectName: panelVm.hasInput ? "" : "smart_quick_parse_button"
                                    anchors.fill: parent
                                    visible: !panelVm.hasInput
                                    compact: !panelRoot.wide
                                    iconName: "auto_awesome_rounded"
                                    text: panelVm.parsingShown ? "识别中…" : "智能识别"
                                    enabled: !panelVm.parsingShown
                                    onClicked: panelVm.parse()
                                }
                            }
                        }
                    }
                }

                Rectangle {
                    objectName: "smart_quick_error_banner"
                    visible: panelVm.errorText !== ""
                    Layout.fillWidth: true
                    implicitHeight: errorLabel.implicitHeight + 20
                    radius: 12
                    color: Theme.errorContainer
                    Label {
                        id: errorLabel
                        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 12 }
                        text: panelVm.errorText
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 13
                        color: Theme.onErrorContainer
                    }
                }
                Rectangle {
                    objectName: "smart_quick_info_banner"
                    visible: panelVm.infoText !== ""
                    Layout.fillWidth: true
                    implicitHeight: infoLabel.implicitHeight + 20
                    radius: 12
                    color: Theme.secondaryContainer
                    Label {
                        id: infoLabel
                        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 12 }
                        text: panelVm.infoText
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 13
                        color: Theme.onSecondaryContainer
                    }
                }

                SmartQuickReviewCard {
                    visible: panelVm.hasSingleDraft
                    Layout.fillWidth: true
                    vm: panelVm
                    wide: panelRoot.wide
                    onPickTime: timePicker.openDateTime(new Date(panelVm.recordTimeMs), false, false,
                                                        new Date(2000, 0, 1, 0, 0), new Date(2100, 0, 1, 0, 0))
                }

                MultiCandidateSectionHeader {
                    visible: panelVm.candidates.count > 0
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    candidateModel: panelVm.candidates
                    onBatchRequested: panelVm.confirmBatch()
                }
            }
        }
    }

    Component {
        id: cardComponent
        Item {
            id: cardSlot
            required property int index
            required property int candidateIndex
            required property bool selected
            required property bool isIncome
            required property string typeText
            required property string remark
            required property string amountText
            required property var shownCategoryId
            required property var shownAssetId
            required property string cardKey
            required property string checkKey
            required property string editKey
            required property string fillKey
            required property var candidate
            width: list.width
            height: card.implicitHeight
            MultiCandidateCard {
                id: card
                x: 16
                width: parent.width - 32
                candidateModel: panelVm.candidates
                row: cardSlot.index
                candidateIndex: cardSlot.candidateIndex
                selected: cardSlot.selected
                isIncome: cardSlot.isIncome
                typeText: cardSlot.typeText
                remark: cardSlot.remark
                amountText: cardSlot.amountText
                shownCategoryId: cardSlot.shownCategoryId
                shownAssetId: cardSlot.shownAssetId
                cardKey: cardSlot.cardKey
                checkKey: cardSlot.checkKey
                editKey: cardSlot.editKey
                fillKey: cardSlot.fillKey
                candidate: cardSlot.candidate
                editPresenter: candidateEditPresenter
            }
        }
    }
    // qmllint enable unqualified
}
