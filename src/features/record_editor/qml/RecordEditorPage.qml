pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The record editor screen ("记一笔" / "编辑账单") over RecordEditorNotifier:
// the app bar, the type chips, the middle zone (subcategory strip and
// category grid, sideways swipes between types) and the bottom dock
// (notices, summary and amount, converted line, remark, pills, the keypad or
// frequent-remarks panel and, on desktop, the action bar). Routes
// "/record/new" and "/record/:id/edit" load it with `route`; on desktop
// windows the route shows it as a centred dialog.
FocusScope {
    id: page
    objectName: "record-editor-page"
    property var route: null
    readonly property bool centred: route ? route.modal : false
    readonly property bool desktop: Adaptive.isDesktop
    readonly property bool isTop: route ? route.isTop : true
    readonly property alias editorModel: m
    // Emitted when the editor closes outside a route (tests, embedding).
    signal closed(var result)

    RecordEditorNotifier {
        id: m
        params: page.route ? page.route.args : ({})
        desktop: page.desktop
        centeredModal: page.centred
        onCloseRequested: result => page.close(result)
        onNewRecordRequested: type => {
            page.close(null)
            Router.push("/record/new?type=" + type)
        }
        onFocusAmountRequested: page.focusAmount()
        onFocusFieldRequested: field => {
            if (field === 3) { remarkField.forceActiveFocus(); remarkField.cursorPosition = remarkField.length }
            else page.focusAmount()
        }
        onLoadFinished: Qt.callLater(page.focusAmount) // qmllint disable type
        onCalcError: message => { toast.text = message; toast.open(); toastTimer.restart() }
        onImageMessage: message => { toast.text = message; toast.open(); toastTimer.restart() }
        onSaveFinished: id => { if (id !== "") Qt.callLater(page.focusAmount) }
        onConfirmationRequested: (title, message) => zeroQuestion.ask(title, message, "确定")
        onDiscardConfirmationRequested: discardQuestion.ask("放弃本次编辑？", "已填写的内容尚未保存，关闭后将不会保留。", "放弃")
    }

    // Closing a changed form (Escape, the close buttons) asks first: "放弃"
    // closes without saving; "取消", the close button, the barrier and
    // Escape keep the editor as it was.
    ZorvelConfirm {
        id: discardQuestion
        dialogObjectName: "editor-discard-dialog"
        onAnswered: confirmed => {
            if (confirmed)
                m.discardAndClose()
            else
                Qt.callLater(page.focusAmount)
        }
    }

    // The zero-amount question. "确定" saves the record of 0.00; "取消", the
    // close button, the barrier and Escape answer no and leave the editor as
    // it was.
    ZorvelConfirm {
        id: zeroQuestion
        onAnswered: confirmed => {
            m.answerConfirmation(confirmed)
            if (!confirmed)
                Qt.callLater(page.focusAmount)
        }
    }

    // The record-entry preferences (pill order, picker styles), the remark
    // chips and the budget hint, each live.
    EditorToolbarNotifier { id: toolbarPrefs } // qmllint disable property
    FrequentRemarksNotifier { // qmllint disable property
        id: remarkSource
        categoryId: m.entry.categoryId // qmllint disable type
        showAll: m.showAllRemarks
    }
    RecordBudgetHintNotifier {
        id: budgetHint
        bookId: m.entry.bookId // qmllint disable type
        recordTime: m.recordTime
        categoryId: m.entry.categoryId // qmllint disable type
        excludeBudget: m.excludeBudget
        recordType: m.entry.type
    }
    readonly property alias toolbarPreferences: toolbarPrefs
    readonly property alias remarkChips: remarkSource
    readonly property alias budgetHintSource: budgetHint

    // Back to the keypad: the remark field gives up the focus; on desktop the
    // remarks panel closes and the amount field takes the focus (again after
    // the next frame), in the narrow layout the bottom panel shows the keypad.
    function activateCustomKeypad() {
        if (m.saving)
            return
        if (remarkField.activeFocus)
            page.forceActiveFocus()
        if (page.desktop) {
            if (m.desktopRemarksPanelOpen)
                m.desktopRemarksPanelOpen = false
            focusAmount()
            Qt.callLater(page.focusAmount) // qmllint disable type
            return
        }
        Qt.inputMethod.hide()
        if (m.bottomPanelMode !== EditorPanelModes.customKeypad)
            m.bottomPanelMode = EditorPanelModes.customKeypad
        amountInput.forceActiveFocus()
    }
    // The remark toggle: the desktop panel opens or closes; in the narrow
    // layout the remarks panel takes the keypad's place, or gives it back.
    function toggleFrequentRemarksPanel() {
        if (m.saving)
            return
        if (page.desktop) {
            const open = !m.desktopRemarksPanelOpen
            m.desktopRemarksPanelOpen = open
            if (!open)
                focusAmount()
            return
        }
        if (m.bottomPanelMode === EditorPanelModes.frequentRemarks) {
            activateCustomKeypad()
            return
        }
        m.bottomPanelMode = EditorPanelModes.frequentRemarks
        if (remarkField.activeFocus || amountInput.activeFocus)
            page.forceActiveFocus()
        Qt.inputMethod.hide()
    }
    // The remarks manager (the templates screen's remarks tab).
    function openRemarksManager() {
        if (remarkField.activeFocus)
            page.forceActiveFocus()
        Router.push(m.entry.categoryId !== -1 ? "/remarks?tab=1&categoryId=" + m.entry.categoryId : "/remarks?tab=1") // qmllint disable type
    }

    // Opens a manager screen (categories, templates, preferences) above the
    // editor: a dialog of its route's size on desktop windows, else its route
    // as a page. The editor's live sources bring in what it changes.
    function openManager(location) {
        if (m.saving)
            return
        if (remarkField.activeFocus)
            page.forceActiveFocus()
        if (page.desktop)
            Router.openDialog(location)
        else
            Router.push(location)
    }
    // "管理账户" of the account pickers: the account manager above the
    // editor; once it is closed the editor reads its accounts again.
    function openAccountManager() {
        if (remarkField.activeFocus)
            page.forceActiveFocus()
        Router.push("/assets/manage").then(() => {
            if (!page || !m)
                return
            m.refreshAccounts()
            page.focusAmount()
        })
    }
    // The smart quick prefill sheet ("智能识账速填", the shell's slot): a
    // reviewed bill fills the form; closed without one, the focus goes back
    // to the amount.
    function openSmartQuickPrefill() {
        if (m.saving || m.progress.editing)
            return
        if (remarkField.activeFocus)
            page.forceActiveFocus()
        smartPrefill.active = true
        smartPrefill.item.open() // qmllint disable type
    }

    // Read by the route when a close reaches it rather than the editor
    // (Escape while the focus sits outside the page, a click on the
    // barrier): a changed form is asked about there too.
    function hasUnsavedChanges() { return !m.saving && m.formChangedSinceOpened() }

    function close(result) {
        if (page.route)
            Router.popKey(page.route.routeKey, result === undefined ? null : result)
        page.closed(result)
    }
    // The "图片" pill: shows the attachment strip and runs its add tile.
    function addImages() {
        m.showImages = true
        attachmentStrip.add()
    }
    function focusAmount() {
        if (m.progress.loading || m.saving || !page.isTop || remarkField.activeFocus)
            return
        amountInput.forceActiveFocus()
    }
    // A key event of one of the editor's fields (0 none, 1 amount, 3 remark).
    function routeKey(e, field, composing, phase) {
        if (e.isAutoRepeat && phase === 0)
            phase = 1
        e.accepted = m.handleKeyEvent(e.key, e.modifiers, e.text, phase, field, composing, page.isTop)
    }
    // Keys no field took: a composing input method in either field still
    // keeps them from the editor.
    readonly property bool anyComposing: (remarkField && remarkField.inputMethodComposing) // qmllint disable type
                                         || (amountInput && amountInput.inputMethodComposing)
    Keys.onPressed: e => routeKey(e, anyComposing ? 3 : 0, anyComposing, 0)
    Keys.onReleased: e => routeKey(e, anyComposing ? 3 : 0, anyComposing, 2)

    readonly property var topCategories: {
        const out = []
        const list = m.categories
        for (let i = 0; i < list.length; ++i)
            if (list[i].parentCatId === -1)
                out.push(list[i])
        return out
    }
    readonly property var parentCategory: {
        for (let i = 0; i < topCategories.length; ++i)
            if (topCategories[i].id === m.entry.parentCategoryId)
                return topCategories[i]
        return null
    }
    readonly property var subcategories: {
        const out = []
        if (m.entry.parentCategoryId === -1)
            return out
        const list = m.categories
        for (let i = 0; i < list.length; ++i)
            if (list[i].parentCatId === m.entry.parentCategoryId)
                out.push(list[i])
        return out
    }
    readonly property var chosenCategory: {
        const list = m.categories
        for (let i = 0; i < list.length; ++i)
            if (list[i].id === m.entry.categoryId)
                return list[i]
        return null
    }

    Rectangle {
        anchors.fill: parent
        anchors.margins: page.centred ? -8 : 0
        radius: page.centred ? 20 : 0
        color: Theme.surface
    }

    ColumnLayout {
        id: frame
        anchors.fill: parent
        spacing: 0

        // ---- app bar ----
        RowLayout {
            objectName: "editor-app-bar"
            Layout.fillWidth: true
            Layout.preferredHeight: 48
            Layout.leftMargin: page.centred ? 12 : 4
            Layout.rightMargin: 4
            spacing: 2
            ZorvelIconButton {
                objectName: "editor-back-btn"
                visible: !page.centred && (page.route ? Router.canPop() : false)
                iconName: "arrow_back"
                enabled: !m.saving
                onClicked: m.requestClose()
            }
            Label {
                objectName: "editor-title"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: m.progress.editing ? "编辑账单" : "记一笔"
                font.pixelSize: 18
                font.weight: Font.Bold
                color: Theme.onSurface
                elide: Text.ElideRight
            }
            EditorBarButton { objectName: "editor-templates-btn"; visible: !m.progress.editing; iconName: "bookmarks_outlined"
                              tip: "账单模板"; enabled: !m.saving; onClicked: page.openManager("/templates") }
            EditorBarButton { objectName: "record_editor_smart_fill_button"; visible: !m.progress.editing; iconName: "auto_awesome_rounded"
                              tip: "智能识账速填"; enabled: !m.saving; onClicked: page.openSmartQuickPrefill() }
            EditorBarButton { objectName: "editor-diy-toolbar-btn"; iconName: "tune_rounded"; tip: "记账偏好"
                              enabled: !m.saving; onClicked: page.openManager("/settings/diy-toolbar") }
            EditorBarButton { objectName: "editor-quick-save-btn"; iconName: "check_rounded"; tip: "保存"
                              iconColor: Theme.primary; enabled: m.progress.canSubmit; onClicked: m.save() }
            Rectangle { visible: page.centred; width: 1; height: 18; color: Theme.outlineVariant
                        Layout.leftMargin: 4; Layout.rightMargin: 4 }
            EditorBarButton { objectName: "desktop-editor-close-btn"; visible: page.centred; iconName: "close_rounded"
                              enabled: !m.saving; onClicked: m.requestClose() }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: m.progress.loading
            ZorvelLoading { anchors.centerIn: parent }
        }

        // ---- editor content with the width cap ----
        Item {
            id: content
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !m.progress.loading
            readonly property real capWidth: page.centred && page.desktop ? width
                                           : Math.min(width, page.desktop ? 620 : 680)

            ColumnLayout {
                id: zones
                width: content.capWidth
                height: content.height
                x: (content.width - width) / 2
                spacing: 0

                RecordTypeSwitcherBar {
                    objectName: "editor-type-switcher"
                    Layout.fillWidth: true
                    Layout.leftMargin: 14
                    Layout.rightMargin: 14
                    Layout.preferredHeight: 44
                    type: m.entry.type
                    enabled: !m.saving && !m.progress.editing
                    onChosen: code => { m.switchType(code); page.focusAmount() }
                }

                readonly property editorDesktopSplit split: EditorScreen.desktopDockLayout(
                    zones.height - 44, zones.width,
                    m.amounts.hasPendingOperator, // pending operator
                    m.sourceCurrency !== m.targetCurrency, // converted line
                    budgetHint.shown, // budget hint row
                    m.progress.savedAgainBanner, m.progress.errorMessage,
                    m.entry.frequentRemarksEnabled && m.entry.type !== RecordTypes.transfer, // remarks chip
                    page.pills.pillList.length, // qmllint disable type
                    m.entry.images.length > 0, // attachment strip
                    m.desktopKeypadPanelOpen,
                    m.desktopRemarksPanelOpen && m.entry.type !== RecordTypes.transfer)

                // ---- middle zone ----
                Flickable {
                    id: middle
                    objectName: "editor-zone2-scroll"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.minimumHeight: Math.min(zones.split.middleReserve, 80)
                    clip: true
                    contentWidth: width
                    contentHeight: middleColumn.implicitHeight + 16
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

                    Column {
                        id: middleColumn
                        x: 14
                        y: 6
                        width: middle.width - 28
                        spacing: 10
                        RecordSubcategoryStrip {
                            width: parent.width
                            topCategory: page.parentCategory
                            subcategories: m.entry.type === RecordTypes.transfer ? [] : page.subcategories
                            selectedId: m.entry.categoryId // qmllint disable type
                            enabled: !m.saving
                            onSelected: id => { m.selectCategory(id); page.focusAmount() }
                        }
                        RecordCategoryGrid {
                            objectName: "editor-category-grid"
                            visible: m.entry.type !== RecordTypes.transfer
                            width: parent.width
                            height: implicitHeight
                            categories: page.topCategories
                            selectedId: m.entry.parentCategoryId // qmllint disable type
                            enabled: !m.saving
                            onSelected: c => { m.selectCategory(c.id); page.focusAmount() }
                            onManage: page.openManager("/categories")
                        }
                        TransferAccountsCard {
                            visible: m.entry.type === RecordTypes.transfer
                            width: parent.width
                            model: m
                            onManageRequested: page.openAccountManager()
                        }
                    }

                    // Sideways swipes over the middle zone step between types
                    // (create mode only).
                    DragHandler {
                        target: null
                        enabled: !m.progress.editing && !m.saving
                        xAxis.enabled: true
                        yAxis.enabled: false
                        property real vx: 0
                        property real vy: 0
                        onTranslationChanged: { vx = centroid.velocity.x; vy = centroid.velocity.y }
                        onActiveChanged: {
                            if (active)
                                return
                            const step = EditorScreen.judgeTypeDrag(translation.x, translation.y, vx, vy, false)
                            const next = step === 0 ? -1 : EditorScreen.steppedType(m.entry.type, step)
                            if (next >= 0)
                                m.switchType(next)
                        }
                    }
                }

                readonly property editorNarrowSplit narrowSplit: EditorScreen.narrowDockLayout(zones.height - 44, 0, 0)

                // The book's templates of the current type (new records
                // with a known book, while the toolbar offers templates).
                TemplateQuickBar {
                    id: quickBar
                    objectName: "record-template-quick-bar"
                    visible: shown && !m.progress.editing && m.entry.bookId > 0 // qmllint disable type
                    Layout.fillWidth: true
                    Layout.leftMargin: 14
                    Layout.rightMargin: 14
                    Layout.preferredHeight: visible ? implicitHeight : 0
                    Layout.bottomMargin: visible ? 6 : 0
                    bookId: m.progress.editing ? -1 : m.entry.bookId // qmllint disable type
                    recordType: m.entry.type
                    recordTime: m.recordTime
                    editorIdle: !m.saving
                    onPrefillRequested: id => m.applyTemplate(id)
                    onApplied: id => page.close(id)
                    onMessage: text => { toast.text = text; toast.open(); toastTimer.restart() }
                    onManageRequested: page.openManager("/templates")
                }

                // The bill's images: shown once it has one or the "图片"
                // pill was used; the list is the editor's and reaches the
                // database with the record's save.
                BillAttachmentStrip {
                    id: attachmentStrip
                    objectName: "record-attachment-strip"
                    visible: m.showImages || m.entry.images.length > 0
                    Layout.fillWidth: true
                    Layout.leftMargin: 14
                    Layout.rightMargin: 14
                    Layout.bottomMargin: visible ? 8 : 0
                    images: m.entry.images
                    changeCallback: list => m.setImages(list)
                    readOnly: m.saving
                }

                RecordBudgetHintBar {
                    Layout.fillWidth: true
                    Layout.leftMargin: 14
                    Layout.rightMargin: 14
                    Layout.bottomMargin: shown ? 6 : 0
                    source: budgetHint
                }

                // ---- bottom dock ----
                RecordBottomDock {
                    id: dock
                    Layout.fillWidth: true
                    Layout.maximumHeight: page.desktop ? zones.split.dockMaximum : zones.narrowSplit.bottomMaximum
                    model: m
                    page: page
                    desktop: page.desktop
                    preferences: toolbarPrefs
                    remarkSource: remarkSource
                    panelHeight: page.desktop ? zones.split.panelHeight : zones.narrowSplit.keypadHeight
                    keyHeight: page.desktop ? zones.split.keyHeight : 0
                    chosenCategory: page.chosenCategory
                }
            }
        }
    }

    // Re-exports of the dock's fields for the page's focus rules.
    readonly property Item amountInput: dock.amountInput
    readonly property Item remarkField: dock.remarkField
    readonly property Item pills: dock.pills

    ZorvelPopup {
        id: toast
        property alias text: toastLabel.text
        x: (page.width - width) / 2
        y: page.height - height - 90
        padding: 10
        closePolicy: Popup.NoAutoClose
        background: Rectangle { radius: 10; color: Theme.dark ? Theme.surfaceContainerHighest : "#323232" }
        contentItem: Label { id: toastLabel; objectName: "editor-calc-error"; color: Theme.dark ? Theme.onSurface : "white"; textFormat: Text.PlainText } // qmllint disable deferred-property-id
        Timer { id: toastTimer; interval: 2000; onTriggered: toast.close() }
    }

    // Loaded by its file at its first opening.
    Loader {
        id: smartPrefill
        active: false
        source: ShellSlots.url("smart-quick-prefill-sheet")
        Connections {
            target: smartPrefill.item
            function onFinished(value) {
                if (value !== undefined && value !== null)
                    m.applySmartQuickPrefill(value) // qmllint disable type
                page.focusAmount()
            }
        }
    }
}
