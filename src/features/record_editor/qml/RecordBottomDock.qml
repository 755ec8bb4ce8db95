pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The editor's bottom dock: notices (saved banner, error), the summary and
// amount row with the live result and the converted line, the remark row,
// the pill toolbar, the bottom panel (keypad or frequent remarks) and, on
// desktop, the action bar with the two panel chips and the save buttons.
// Every control reads and writes the editor model.
Rectangle {
    id: dock
    objectName: "editor-bottom-dock"
    required property var model
    required property Item page
    property bool desktop: Adaptive.isDesktop
    // EditorToolbarNotifier and FrequentRemarksNotifier of the editor.
    property var preferences: null
    property var remarkSource: null
    property real panelHeight: 0
    property real keyHeight: 0
    property var chosenCategory: null
    property var categories: []
    readonly property alias amountInput: amountField
    readonly property alias remarkField: remark
    readonly property alias pills: pillBar

    readonly property var m: model
    readonly property bool transfer: m.entry.type === RecordTypes.transfer
    readonly property bool incomeLike: m.entry.type === RecordTypes.income || m.entry.type === RecordTypes.advanceIncome
    readonly property color amountColor: incomeLike ? (Theme.dark ? "#FF81C784" : "#FF2E7D32")
                                       : transfer ? Theme.primary : Theme.onSurface
    // Desktop: the panels the user opened (remarks first). Narrow: the
    // bottom panel mode (keypad, remarks, or nothing beside the system keyboard).
    readonly property bool remarksShown: !transfer && (desktop ? m.desktopRemarksPanelOpen : m.bottomPanelMode === EditorPanelModes.frequentRemarks)
    readonly property bool keypadShown: !remarksShown && (desktop ? m.desktopKeypadPanelOpen : m.bottomPanelMode === EditorPanelModes.customKeypad)
    readonly property bool panelShown: panelHeight > 0 && (keypadShown || remarksShown)
    function itemEnabled(key) {
        const items = preferences ? preferences.items : []
        for (let i = 0; i < items.length; ++i)
            if (items[i].key === key)
                return items[i].enabled
        return false
    }

    implicitHeight: dockColumn.implicitHeight + 14
    color: Theme.dark ? Theme.surfaceContainerLow : Theme.surfaceContainerLowest
    radius: 18
    // Square the lower corners: only the upper ones are rounded.
    Rectangle { anchors { left: parent.left; right: parent.right; bottom: parent.bottom } height: 18; color: parent.color }
    Rectangle {
        anchors { left: parent.left; right: parent.right; bottom: parent.top }
        height: 10
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: Theme.alpha("black", Theme.dark ? 0.20 : 0.05) }
        }
    }

    function parentOf(cat) {
        if (!cat || cat.parentCatId === -1)
            return null
        for (let i = 0; i < categories.length; ++i)
            if (categories[i].id === cat.parentCatId)
                return categories[i]
        return null
    }
    function accountName(id) {
        const list = m.lists.accounts
        for (let i = 0; i < list.length; ++i)
            if (list[i].id === id)
                return list[i].name
        return null
    }
    function currencyName(code) {
        const list = m.currencies
        for (let i = 0; i < list.length; ++i)
            if (list[i].code === code)
                return list[i].name
        return null
    }

    // The action bar's buttons name their shortcuts from a dock width of
    // 550 on. The choice follows the width a turn of the event loop later:
    // a label that grows while the bar is being laid out (the dock's first
    // layout) is not laid out again, and the save button then lay over
    // "再记" and past the dialog's edge.
    property bool wideLabels: false
    function updateWideLabels() { dock.wideLabels = dockColumn.width >= 550 }

    ColumnLayout {
        id: dockColumn
        x: 14
        y: 10
        width: dock.width - 28
        spacing: 8
        onWidthChanged: Qt.callLater(dock.updateWideLabels) // qmllint disable type

        // ---- notices ----
        RowLayout {
            objectName: "save-and-new-banner"
            visible: dock.m.progress.savedAgainBanner && dock.m.progress.errorMessage === ""
            Layout.fillWidth: true
            spacing: 6
            ZorvelIcon { width: 16; height: 16; name: "check_circle_rounded"; color: Theme.primary }
            Label { Layout.fillWidth: true; text: "已保存，可继续记下一笔"; elide: Text.ElideRight
                    font.pixelSize: 13; color: Theme.primary }
            ZorvelIconButton { size: 24; glyphSize: 16; iconName: "close"; onClicked: dock.m.dismissSavedBanner() }
        }
        Rectangle {
            visible: dock.m.progress.errorMessage !== ""
            Layout.fillWidth: true
            implicitHeight: errorRow.implicitHeight + 12
            radius: 10
            color: Theme.alpha(Theme.error, 0.10)
            RowLayout {
                id: errorRow
                x: 8; y: 6
                width: parent.width - 16
                spacing: 6
                ZorvelIcon { width: 16; height: 16; name: "error_outline_rounded"; color: Theme.error }
                Label { textFormat: Text.PlainText; objectName: "form-error"; Layout.fillWidth: true; text: dock.m.progress.errorMessage; maximumLineCount: 2
                        wrapMode: Text.Wrap; elide: Text.ElideRight; font.pixelSize: 13; color: Theme.error }
            }
        }

        // ---- summary and amount ----
        RowLayout {
            objectName: "editor-summary-amount-row"
            Layout.fillWidth: true
            spacing: 8
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Rectangle {
                    visible: dock.transfer || !dock.chosenCategory
                    Layout.preferredWidth: 28
                    Layout.preferredHeight: 28
                    Layout.minimumWidth: 28
                    radius: 14
                    color: dock.transfer ? Theme.primary : Theme.alpha(Theme.onSurfaceVariant, 0.18)
                    ZorvelIcon { anchors.centerIn: parent; width: 16; height: 16
                                 name: dock.transfer ? "swap_horiz_rounded" : "category_rounded"
                                 color: dock.transfer ? Theme.onPrimary : Theme.onSurfaceVariant }
                }
                CategoryIconAvatar {
                    visible: !dock.transfer && !!dock.chosenCategory
                    Layout.minimumWidth: 28
                    size: 28
                    selected: true
                    darkTheme: Theme.dark
                    iconKey: dock.chosenCategory ? (dock.chosenCategory.icon || "") : ""
                    parentIconKey: dock.parentOf(dock.chosenCategory) ? (dock.parentOf(dock.chosenCategory).icon || "") : ""
                    colorHex: dock.chosenCategory ? (dock.chosenCategory.colorFill
                              || (dock.parentOf(dock.chosenCategory) ? dock.parentOf(dock.chosenCategory).colorFill : "") || "") : ""
                    name: dock.chosenCategory ? dock.chosenCategory.name : ""
                    categoryType: dock.chosenCategory ? (dock.chosenCategory.type || 0) : 0
                }
                Label {
                    objectName: "editor-summary"
                    Layout.fillWidth: true
                    elide: Text.ElideRight
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: !dock.transfer && !dock.chosenCategory ? Theme.onSurfaceVariant : Theme.onSurface
                    textFormat: Text.PlainText
                    text: dock.transfer
                          ? (dock.accountName(dock.m.entry.fromAssetId) || "转出账户") + " → " + (dock.accountName(dock.m.entry.toAssetId) || "转入账户")
                          : dock.chosenCategory
                            ? EditorScreen.categorySummary(dock.chosenCategory.name,
                                  dock.parentOf(dock.chosenCategory) ? dock.parentOf(dock.chosenCategory).name : null)
                            : "请选择分类"
                }
            }
            MouseArea {
                objectName: "amount-tap-area"
                Layout.preferredWidth: Math.min(Math.max(0.62 * dockColumn.width, 124), amountColumn.implicitWidth + 8)
                Layout.maximumWidth: Math.max(0.62 * dockColumn.width, 124)
                Layout.preferredHeight: amountColumn.implicitHeight
                onClicked: if (!dock.m.saving) dock.page.focusAmount()
                ColumnLayout {
                    id: amountColumn
                    anchors.right: parent.right
                    spacing: 0
                    Label {
                        objectName: "amount-live-preview"
                        visible: dock.m.amounts.amountPreview !== ""
                        Layout.alignment: Qt.AlignRight
                        textFormat: Text.PlainText
                        text: dock.m.amounts.amountPreview
                        font.pixelSize: 13
                        color: Theme.primary
                    }
                    RowLayout {
                        Layout.alignment: Qt.AlignRight
                        spacing: dock.m.sourceCurrency === "CNY" ? 2 : 5
                        Label {
                            objectName: "amount-currency-symbol"
                            visible: dock.m.sourceCurrency === "CNY"
                            text: "¥"
                            font.pixelSize: 16
                            font.weight: Font.Bold
                            color: dock.m.amounts.amountText === "" ? Theme.outline : dock.amountColor
                        }
                        Rectangle {
                            objectName: "amount-currency-badge"
                            visible: dock.m.sourceCurrency !== "CNY"
                            radius: 6
                            color: Theme.secondaryContainer
                            implicitWidth: badge.implicitWidth + 10
                            implicitHeight: badge.implicitHeight + 4
                            Label {
                                id: badge
                                anchors.centerIn: parent
                                textFormat: Text.PlainText
                                text: dock.m.sourceCurrency + (dock.m.amounts.sourceSymbol !== "" && dock.m.amounts.sourceSymbol !== dock.m.sourceCurrency
                                                               ? " " + dock.m.amounts.sourceSymbol : "")
                                font.pixelSize: 11
                                font.weight: Font.Bold
                                color: Theme.onSecondaryContainer
                            }
                        }
                        TextInput {
                            id: amountField
                            objectName: "amount"
                            Layout.minimumWidth: 60
                            horizontalAlignment: TextInput.AlignRight
                            text: dock.m.amounts.amountText
                            readOnly: true
                            cursorVisible: activeFocus
                            enabled: !dock.m.saving
                            selectByMouse: false
                            activeFocusOnTab: false
                            font.pixelSize: 26
                            font.weight: Font.ExtraBold
                            color: dock.amountColor
                            selectionColor: Theme.alpha(Theme.primary, 0.3)
                            onTextChanged: if (cursorPosition !== dock.m.amounts.amountCursor) cursorPosition = dock.m.amounts.amountCursor
                            Label {
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                visible: dock.m.amounts.amountText === ""
                                text: "0.00"
                                font: amountField.font
                                color: Theme.outline
                            }
                            Keys.onPressed: e => dock.page.routeKey(e, 1, amountField.inputMethodComposing, 0)
                            Keys.onReleased: e => dock.page.routeKey(e, 1, amountField.inputMethodComposing, 2)
                        }
                    }
                    AbstractButton {
                        objectName: "converted-summary-tap"
                        visible: dock.m.sourceCurrency !== dock.m.targetCurrency
                        Layout.alignment: Qt.AlignRight
                        focusPolicy: Qt.NoFocus
                        onClicked: if (!dock.m.saving) sideDialogs.openConversion()
                        contentItem: Row {
                            spacing: 3
                            Label {
                                objectName: "converted-line"
                                textFormat: Text.PlainText
                                text: "≈ " + dock.m.amounts.targetSymbol + " " + dock.m.amounts.convertedPreview + " "
                                      + EditorScreen.convertedLineLabel(dock.transfer,
                                            dock.accountName(dock.transfer ? dock.m.entry.toAssetId : dock.m.entry.assetId),
                                            dock.m.targetCurrency, dock.currencyName(dock.m.targetCurrency))
                                font.pixelSize: 11
                                color: dock.m.amounts.targetAmountManual ? Theme.primary : Theme.onSurfaceVariant
                            }
                            ZorvelIcon { width: 12; height: 12; name: "edit_rounded"
                                         color: dock.m.amounts.targetAmountManual ? Theme.primary : Theme.onSurfaceVariant }
                        }
                    }
                }
            }
        }

        // ---- remark ----
        Rectangle {
            objectName: "editor-remark-row"
            Layout.fillWidth: true
            Layout.preferredHeight: 38
            radius: 12
            color: Theme.nestedSurfaceColor
            border.width: dock.m.entry.remarkError !== "" ? 1.2 : 0
            border.color: Theme.error
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 4
                spacing: 4
                AbstractButton {
                    focusPolicy: Qt.NoFocus
                    implicitWidth: 26; implicitHeight: 26
                    onClicked: if (!dock.m.saving) remark.forceActiveFocus()
                    contentItem: ZorvelIcon { name: "sticky_note_2_rounded"; color: Theme.onSurfaceVariant }
                }
                TextField {
                    id: remark
                    objectName: "remark"
                    Layout.fillWidth: true
                    placeholderText: "输入备注..."
                    placeholderTextColor: Theme.onSurfaceVariant
                    maximumLength: 200
                    enabled: !dock.m.saving
                    font.pixelSize: 14
                    color: Theme.onSurface
                    background: Item {}
                    text: dock.m.remark
                    onTextEdited: dock.m.remark = text
                    // The length limit may cut a surrogate pair: the half
                    // left over goes, so the remark holds whole characters.
                    onTextChanged: {
                        const lone = Kit.loneSurrogateIndex(text)
                        if (lone >= 0)
                            remove(lone, lone + 1)
                    }
                    // Narrow layout: the system keyboard takes the panel's place
                    // while the remark has the focus.
                    onActiveFocusChanged: {
                        if (dock.desktop)
                            return
                        if (activeFocus)
                            dock.m.bottomPanelMode = EditorPanelModes.osKeyboard
                        else if (dock.m.bottomPanelMode === EditorPanelModes.osKeyboard)
                            dock.m.bottomPanelMode = EditorPanelModes.customKeypad
                    }
                    Keys.onPressed: e => dock.page.routeKey(e, 3, remark.inputMethodComposing, 0)
                    Keys.onReleased: e => dock.page.routeKey(e, 3, remark.inputMethodComposing, 2)
                }
                ZorvelIconButton {
                    objectName: "editor-remark-clear-btn"
                    visible: remark.text !== ""
                    focusPolicy: Qt.NoFocus
                    size: 28; glyphSize: 16
                    iconName: "close"
                    tip: "清空备注"
                    enabled: !dock.m.saving
                    onClicked: dock.m.replaceRemark("")
                }
                AbstractButton {
                    objectName: "editor-remarks-toggle-btn"
                    visible: dock.m.entry.frequentRemarksEnabled && !dock.transfer
                    focusPolicy: Qt.NoFocus
                    implicitWidth: 30; implicitHeight: 30
                    enabled: !dock.m.saving
                    ToolTip.visible: hovered
                    ToolTip.text: dock.remarksShown ? (dock.desktop ? "收起常用备注" : "切换数字键盘") : "常用备注"
                    onClicked: dock.page.toggleFrequentRemarksPanel() // qmllint disable type
                    contentItem: ZorvelIcon { name: dock.remarksShown ? "dialpad_rounded" : "notes_rounded"
                                              color: dock.remarksShown ? Theme.primary : Theme.onSurfaceVariant }
                }
            }
        }
        Label {
            objectName: "editor-remark-error"
            visible: text !== ""
            Layout.fillWidth: true
            Layout.leftMargin: 8
            text: dock.m.entry.remarkError
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Theme.error
        }

        RecordPillToolbar {
            id: pillBar
            Layout.fillWidth: true
            model: dock.m
            preferences: dock.preferences
            onAccountRequested: accountPicker.choose({ accounts: dock.m.lists.accounts, selectedId: dock.m.entry.assetId,
                                                        allowNone: true, defaultAccountId: dock.m.entry.defaultAccountId })
            onTimeRequested: {
                if (dock.remarkField.activeFocus)
                    dock.page.forceActiveFocus()
                timePicker.openDateTime(dock.m.recordTime,
                                        dock.preferences ? dock.preferences.dateWheelStyle : false,
                                        dock.preferences ? dock.preferences.timeDialStyle : false)
            }
            onTagsRequested: tagPicker.open()
            onDiscountRequested: sideDialogs.openDiscount()
            onLocationRequested: sideDialogs.openLocation()
            onCurrencyRequested: currencyPicker.choose()
            onImagesRequested: dock.pickImages()
        }

        // ---- bottom panel ----
        Item {
            objectName: "editor-bottom-panel-slot"
            visible: dock.panelShown
            Layout.fillWidth: true
            Layout.preferredHeight: dock.panelShown ? dock.panelHeight : 0
            RecordCustomKeypad {
                anchors.fill: parent
                visible: dock.keypadShown
                compact: dock.desktop
                imposedHeight: dock.desktop
                operatorLongPress: dock.desktop || dock.itemEnabled("keypad_mul_div")
                keyHeight: dock.desktop ? (dock.keyHeight > 0 ? dock.keyHeight : 42) : 56
                pendingOperator: dock.m.amounts.hasPendingOperator
                canSubmit: dock.m.progress.canSubmit
                saving: dock.m.saving
                onKey: v => dock.m.pressKey(v)
                onBackspace: dock.m.pressKey("BACKSPACE")
                onClear: dock.m.pressKey("CLEAR")
                onEvaluate: dock.m.evaluateInPlace()
                onSave: dock.m.save()
                onSaveAndNew: dock.m.saveAndAgain()
            }
            FrequentRemarksPanel {
                anchors.fill: parent
                visible: dock.remarksShown
                model: dock.m
                source: dock.remarkSource
                desktop: dock.desktop
                onBack: dock.page.activateCustomKeypad() // qmllint disable type
                onManage: dock.page.openRemarksManager() // qmllint disable type
            }
        }

        // ---- desktop action bar ----
        RowLayout {
            objectName: "desktop-editor-action-bar"
            visible: dock.desktop
            Layout.fillWidth: true
            Layout.topMargin: 2
            spacing: 6
            EditorToggleChip {
                objectName: "desktop-toggle-remarks"
                visible: dock.m.entry.frequentRemarksEnabled && !dock.transfer
                iconName: "notes_rounded"
                text: "常用备注"
                selected: dock.m.desktopRemarksPanelOpen
                onClicked: dock.page.toggleFrequentRemarksPanel() // qmllint disable type
            }
            EditorToggleChip {
                objectName: "desktop-toggle-keypad"
                iconName: "dialpad_rounded"
                text: "小键盘"
                selected: dock.m.desktopKeypadPanelOpen
                onClicked: {
                    if (dock.m.saving) return
                    const open = !dock.m.desktopKeypadPanelOpen
                    dock.m.desktopKeypadPanelOpen = open
                    if (open) dock.m.desktopRemarksPanelOpen = false
                    dock.page.focusAmount()
                }
            }
            Item { Layout.fillWidth: true }
            ZorvelSoftButton {
                objectName: "desktop-save-and-again"
                compact: true
                focusPolicy: Qt.NoFocus
                text: dock.wideLabels ? "再记 (" + (Qt.platform.os === "osx" ? "⌘" : "Ctrl") + "+Enter)" : "再记"
                enabled: dock.m.progress.canSubmit
                onClicked: dock.m.triggerSaveAndAgain()
            }
            ZorvelFilledButton {
                objectName: "desktop-save-button"
                focusPolicy: Qt.NoFocus
                implicitHeight: 36
                text: dock.m.amounts.hasPendingOperator ? (dock.wideLabels ? "= (Enter)" : "=")
                    : dock.m.saving ? "保存中…" : (dock.wideLabels ? "保存 (Enter)" : "保存")
                enabled: dock.m.progress.canSubmit
                onClicked: dock.m.amounts.hasPendingOperator ? dock.m.evaluateInPlace() : dock.m.save()
            }
        }
    }

    // ---- pickers ----
    RecordDateTimeDialog {
        id: timePicker
        onStyleChanged: (dw, td) => { if (dock.preferences) dock.preferences.storeStyles(dw, td) }
        onFinished: r => {
            if (r) {
                dock.m.recordTime = r.dateTime
                dock.m.dismissSavedBanner()
            }
            if (!dock.remarkField.activeFocus && dock.m.bottomPanelMode !== EditorPanelModes.frequentRemarks)
                dock.page.activateCustomKeypad()
        }
    }
    // The "图片" pill: the page shows its attachment strip and runs the
    // strip's add tile.
    function pickImages() {
        if (dock.m.saving)
            return
        if (dock.remarkField.activeFocus)
            dock.page.forceActiveFocus()
        dock.page.addImages() // qmllint disable type
    }

    ZorvelAccountPicker {
        id: accountPicker
        onFinished: r => {
            if (r.openedManager) {
                dock.page.openAccountManager()
                return
            }
            if (r.selectedId !== undefined) dock.m.selectAccount(r.selectedId)
            dock.page.focusAmount()
        }
    }
    TagPickerDialog {
        id: tagPicker
        model: dock.m
        onClosed: dock.page.focusAmount() // qmllint disable type
    }
    EditorSideDialogs {
        id: sideDialogs
        model: dock.m
        onClosed: dock.page.focusAmount() // qmllint disable type
    }
    CurrencyPickerDialog {
        id: currencyPicker
        model: dock.m
        onFinished: dock.page.focusAmount() // qmllint disable type
    }
}
