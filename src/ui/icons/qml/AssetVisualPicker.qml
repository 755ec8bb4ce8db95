import QtQuick
import Zorvelmoor.Ui
import QtQuick.Controls
import QtQuick.Layouts

// Picks an account's or a bank-card memo's icon (catalogue icon, bank or
// platform logo, monogram or, for accounts, a custom picture) and colour: a
// centred dialog where the window asks for one, a bottom sheet otherwise.
// Open it with openForAccount() or openForBankCard(); `finished` carries
// {colorHex, icon}, or undefined when dismissed.
AdaptiveSheetOrDialog {
    id: picker
    objectName: "assetVisualPicker"
    maxDialogWidth: 520
    maxDialogHeight: 650
    sheetMaxHeightRatio: 0.86
    dialogObjectName: "asset-visual-picker-dialog"
    // A click beside a desktop dialog does not close it.
    dismissOnOutside: !Adaptive.useCenteredModalDialog

    property int accountType: 0
    property var subType: undefined
    property string previewName: ""
    property bool customContent: true   // accounts: image mode and account wording
    property bool cardMode: false        // bank cards: filter starts at banks, "自动匹配" offered
    property string iconKey: ""
    property string colorHex: ""
    property bool colorLocked: false
    property string mode: "preset"       // preset, text or image
    property string presetFilter: "all"  // all, banks, accounts or general
    property string lastPresetIconKey: ""
    property string query: ""
    property bool imageBusy: false
    // The monogram the text field starts with at each opening.
    property string initialMonogram: ""
    readonly property bool imageApplied: IconVisuals.isCustomImage(iconKey)

    function openForAccount(type, colorText, key, name, sub) {
        const visual = IconVisuals.asset(type, name || "", colorText || "", key || "", sub)
        const trimmed = (name || "").trim()
        start(type, sub, trimmed === "" ? (type === AccountTypes.credit ? "信用账户预览" : "账户预览") : trimmed,
              visual.key, visual.colorHex, (colorText || "").trim() !== "", true, false) // qmllint disable type
    }

    function openForBankCard(kind, colorText, key, name) {
        const meta = IconVisuals.encodeBankCardMeta(colorText || "", key || "")
        const visual = IconVisuals.bankCard(meta, name || "", kind)
        const trimmed = (name || "").trim()
        start(kind === BankCardTypes.credit ? AccountTypes.credit : AccountTypes.ordinary, undefined, trimmed === "" ? (kind === BankCardTypes.credit ? "信用卡预览" : "储蓄卡预览") : trimmed,
              visual.key, visual.colorHex, (colorText || "").trim() !== "", false, true) // qmllint disable type
    }

    function start(type, sub, name, key, hex, locked, custom, card) {
        accountType = type
        subType = sub
        previewName = name
        customContent = custom
        cardMode = card
        iconKey = key
        colorHex = hex
        colorLocked = locked
        presetFilter = card ? "banks" : "all"
        query = ""
        imageBusy = false
        const nameKey = IconVisuals.asset(type, name, "", "", sub).key
        const monogram = key.indexOf("text:") === 0 ? IconVisuals.normalizeMonogram(key.substring(5)) : ""
        if (custom && IconVisuals.isCustomImage(key)) {
            mode = "image"
            lastPresetIconKey = nameKey
            initialMonogram = ""
        } else if (key.indexOf("text:") === 0) {
            mode = monogram !== "" ? "text" : "preset"
            lastPresetIconKey = nameKey
            initialMonogram = monogram
        } else {
            mode = "preset"
            lastPresetIconKey = key
            initialMonogram = ""
        }
        open({})
    }

    function confirm() {
        if (imageBusy)
            return
        close({ colorHex: colorHex, icon: iconKey })
    }

    function chooseTile(tile) {
        iconKey = tile.iconKey
        lastPresetIconKey = tile.iconKey
        if (!colorLocked)
            colorHex = tile.colorHex
    }

    function applyMonogram(text) {
        const monogram = IconVisuals.normalizeMonogram(text)
        iconKey = monogram !== "" ? "text:" + monogram : lastPresetIconKey
    }

    // Shown inside the picker, replacing the message shown.
    function showMessage(text) {
        if (contentObject)
            contentObject.showMessage(text) // qmllint disable type
    }

    function encodePicked(url) {
        const result = IconVisuals.encodeImageFile(url)
        if (!picker.isOpen)
            return
        if (result.text !== undefined) // qmllint disable type
            iconKey = result.text
        else
            showMessage(result.message)
        imageBusy = false
    }

    onFinished: imageBusy = false

    content: Component {
        Item {
            id: body
            property var host
            // As tall as the modal allows; the lists scroll.
            implicitHeight: 650

            function showMessage(text) {
                snack.text = text
                snack.visible = true
                snackTimer.restart()
            }

            ColumnLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                anchors.topMargin: body.host && body.host.isDialog ? 16 : 4
                anchors.bottomMargin: 12
                spacing: 12

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    AssetIconAvatar {
                        objectName: "visual-picker-preview"
                        size: 42
                        iconKey: picker.iconKey // qmllint disable unqualified
                        colorHex: picker.colorHex // qmllint disable unqualified
                        name: picker.previewName // qmllint disable unqualified
                        accountType: picker.accountType // qmllint disable unqualified
                        subType: picker.subType // qmllint disable unqualified
                        selected: true
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: picker.previewName // qmllint disable unqualified
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pixelSize: 16
                            font.weight: Font.DemiBold
                            color: Theme.onSurface
                        }
                        Label {
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: picker.customContent ? "选择银行/平台图标、文字或自定义图片" : "选择银行行标、通用图标或文字徽标" // qmllint disable unqualified
                            elide: Text.ElideRight
                            font.pixelSize: 12
                            color: Theme.onSurfaceVariant
                        }
                    }
                    ZorvelFilledButton {
                        objectName: "visual-picker-confirm"
                        text: "确定"
                        enabled: !picker.imageBusy // qmllint disable unqualified
                        onClicked: picker.confirm() // qmllint disable unqualified
                    }
                    ZorvelCloseButton {
                        objectName: "visual-picker-close"
                        visible: body.host && body.host.isDialog
                        onClicked: picker.close(undefined) // qmllint disable unqualified
                    }
                }

                // Mode selector.
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Repeater {
                        model: picker.customContent // qmllint disable unqualified
                               ? [["preset", "图标库", "apps_rounded"], ["text", "文字/Emoji", "text_fields_rounded"],
                                  ["image", "自定义图片", "image_rounded"]]
                               : [["preset", "图标库", "apps_rounded"], ["text", "文字/Emoji", "text_fields_rounded"]]
                        delegate: AbstractButton {
                            id: segment
                            required property var modelData
                            readonly property bool current: picker.mode === modelData[0] // qmllint disable unqualified
                            objectName: "asset-picker-mode-" + modelData[0]
                            Layout.fillWidth: true
                            implicitHeight: 36
                            hoverEnabled: true
                            focusPolicy: Qt.TabFocus
                            background: Rectangle {
                                radius: 18
                                color: segment.current ? Theme.secondaryContainer
                                     : segment.hovered ? Theme.alpha(Theme.onSurface, 0.05) : "transparent"
                                border.width: 1
                                border.color: segment.current ? "transparent" : Theme.outlineVariant
                                Behavior on color { ColorAnimation { duration: 140 * Motion.factor } }
                            }
                            contentItem: Item {
                                Row {
                                    anchors.centerIn: parent
                                    spacing: 6
                                    ZorvelIcon {
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: 18; height: 18
                                        name: segment.modelData[2]
                                        color: segment.current ? Theme.onSecondaryContainer : Theme.onSurfaceVariant
                                    }
                                    Label {
                                        anchors.verticalCenter: parent.verticalCenter
                                        textFormat: Text.PlainText
                                        text: segment.modelData[1]
                                        font.pixelSize: 14
                                        font.weight: segment.current ? Font.DemiBold : Font.Normal
                                        color: segment.current ? Theme.onSecondaryContainer : Theme.onSurface
                                    }
                                }
                            }
                            onClicked: {
                                picker.mode = segment.modelData[0] // qmllint disable unqualified
                                if (picker.mode === "text" && IconVisuals.normalizeMonogram(monogramField.text) !== "")
                                    picker.applyMonogram(monogramField.text)
                            }
                        }
                    }
                }

                VisualPaletteRow {
                    Layout.fillWidth: true
                    currentColor: picker.colorHex // qmllint disable unqualified
                    ringColor: Theme.onSurface
                    onPicked: (hex) => { picker.colorHex = hex; picker.colorLocked = true }
                }

                // Preset mode.
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    visible: picker.mode === "preset" // qmllint disable unqualified
                    spacing: 8

                    ZorvelTextField {
                        id: searchField
                        objectName: "asset-picker-search-input"
                        Layout.fillWidth: true
                        placeholderText: "搜索银行、支付或图标（如：招行、CMB、上海）"
                        onTextChanged: picker.query = text // qmllint disable unqualified
                        rightPadding: 40
                        ZorvelIconButton {
                            objectName: "asset-picker-search-clear"
                            anchors.right: parent.right
                            anchors.rightMargin: 6
                            anchors.verticalCenter: parent.verticalCenter
                            visible: searchField.text !== ""
                            size: 28
                            glyphSize: 18
                            iconName: "close_rounded"
                            tip: "清空搜索"
                            onClicked: searchField.text = ""
                        }
                    }

                    Flow {
                        Layout.fillWidth: true
                        spacing: 8
                        Repeater {
                            model: [["all", "全部"], ["banks", "银行行标"], ["accounts", "支付与账户"], ["general", "通用图标"]]
                            delegate: ZorvelChip {
                                required property var modelData
                                objectName: "asset-picker-filter-" + modelData[0]
                                text: modelData[1]
                                checked: picker.query.trim() === "" && picker.presetFilter === modelData[0] // qmllint disable unqualified
                                onClicked: {
                                    picker.presetFilter = modelData[0] // qmllint disable unqualified
                                    searchField.text = ""
                                    checked = Qt.binding(() => picker.query.trim() === "" && picker.presetFilter === modelData[0])
                                }
                            }
                        }
                        ZorvelChip {
                            objectName: "bank-card-picker-reset-auto"
                            visible: !picker.customContent // qmllint disable unqualified
                            checkable: false
                            text: "自动匹配"
                            onClicked: picker.close({ colorHex: picker.colorLocked ? picker.colorHex : "", icon: "" }) // qmllint disable unqualified
                        }
                    }

                    ListView {
                        id: sections
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        clip: true
                        spacing: 12
                        boundsBehavior: Flickable.StopAtBounds
                        ScrollBar.vertical: ScrollBar {}
                        model: picker.mode === "preset" // qmllint disable unqualified
                               ? IconVisuals.presetSections(picker.query, picker.presetFilter, picker.accountType) : []

                        delegate: Column {
                            id: section
                            required property var modelData
                            width: sections.width // qmllint disable unqualified
                            spacing: 8

                            Label {
                                textFormat: Text.PlainText
                                text: section.modelData.title
                                font.pixelSize: 13
                                font.weight: Font.DemiBold
                                color: Theme.onSurfaceVariant
                            }

                            Flow {
                                id: grid
                                readonly property int columns: Math.max(1, Math.ceil((width + 8) / (84 + 8)))
                                readonly property real tileWidth: Math.floor((width - (columns - 1) * 8) / columns)
                                width: parent.width
                                spacing: 8
                                Repeater {
                                    model: section.modelData.tiles
                                    delegate: VisualPickerTile {
                                        required property var modelData
                                        objectName: modelData.testKey
                                        width: grid.tileWidth // qmllint disable unqualified
                                        iconKey: modelData.iconKey
                                        label: modelData.label
                                        accountType: picker.accountType // qmllint disable unqualified
                                        subType: picker.subType // qmllint disable unqualified
                                        selected: picker.iconKey === modelData.iconKey // qmllint disable unqualified
                                        colorHex: selected ? picker.colorHex : modelData.colorHex // qmllint disable unqualified
                                        onTapped: picker.chooseTile(modelData) // qmllint disable unqualified
                                    }
                                }
                            }
                        }

                        Label {
                            anchors.centerIn: parent
                            visible: sections.count === 0
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            text: "未找到匹配的图标，可切换至“文字/Emoji”自定义"
                            color: Theme.onSurfaceVariant
                        }
                    }
                }

                // Text mode.
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    visible: picker.mode === "text" // qmllint disable unqualified
                    spacing: 8

                    Label {
                        text: "自定义文字或 Emoji（1~2 字）"
                        font.pixelSize: 12
                        color: Theme.onSurfaceVariant
                    }
                    ZorvelTextField {
                        id: monogramField
                        objectName: "asset-picker-custom-text-input"
                        Layout.fillWidth: true
                        placeholderText: "输入 1~2 个字或 Emoji，如：招行、工资、💳"
                        rightPadding: 40
                        text: picker.initialMonogram // qmllint disable unqualified
                        onTextChanged: {
                            // "|" is dropped at once; the two-character cut waits
                            // until the input method has finished composing.
                            if (text.indexOf("|") >= 0) {
                                text = text.replace(/\|/g, "")
                                return
                            }
                            if (!inputMethodComposing) {
                                const normalized = IconVisuals.normalizeMonogram(text)
                                if (normalized !== text) {
                                    text = normalized
                                    cursorPosition = text.length
                                    return
                                }
                            }
                            if (picker.mode === "text")
                                picker.applyMonogram(text)
                        }
                        ZorvelIconButton {
                            objectName: "asset-picker-custom-text-clear"
                            anchors.right: parent.right
                            anchors.rightMargin: 6
                            anchors.verticalCenter: parent.verticalCenter
                            visible: monogramField.text !== ""
                            size: 28
                            glyphSize: 18
                            iconName: "close_rounded"
                            tip: "清空"
                            onClicked: {
                                monogramField.text = ""
                                picker.iconKey = picker.lastPresetIconKey // qmllint disable unqualified
                            }
                        }
                    }
                    Label {
                        Layout.fillWidth: true
                        text: "快捷候选（点击直接应用，可配合上方 20 色调色盘）"
                        wrapMode: Text.Wrap
                        font.pixelSize: 12
                        color: Theme.onSurfaceVariant
                    }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 8
                        Repeater {
                            model: IconVisuals.monogramSuggestions(picker.previewName) // qmllint disable unqualified
                            delegate: ZorvelChip {
                                required property string modelData
                                objectName: "asset-picker-text-chip-" + modelData
                                text: modelData
                                checked: picker.iconKey === "text:" + modelData // qmllint disable unqualified
                                onClicked: {
                                    monogramField.text = modelData // qmllint disable unqualified
                                    monogramField.cursorPosition = modelData.length
                                    picker.iconKey = "text:" + modelData
                                    checked = Qt.binding(() => picker.iconKey === "text:" + modelData)
                                }
                            }
                        }
                    }
                    Item { Layout.fillHeight: true }
                }

                // Image mode.
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    visible: picker.mode === "image" && picker.customContent // qmllint disable unqualified
                    spacing: 12

                    Item { Layout.preferredHeight: 8 }
                    AssetIconAvatar {
                        objectName: "asset-picker-image-preview"
                        Layout.alignment: Qt.AlignHCenter
                        size: 72
                        iconKey: picker.iconKey // qmllint disable unqualified
                        colorHex: picker.colorHex // qmllint disable unqualified
                        name: picker.previewName // qmllint disable unqualified
                        accountType: picker.accountType // qmllint disable unqualified
                        subType: picker.subType // qmllint disable unqualified
                        selected: picker.imageApplied // qmllint disable unqualified
                    }
                    Label {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        text: picker.imageApplied ? "已应用自定义圆形图标（随本地备份与云同步自动保存）" // qmllint disable unqualified
                                                  : "支持 PNG / JPG / WebP 等常见图片，自动居中裁剪为 96×96 圆形图标"
                        color: Theme.onSurfaceVariant
                    }
                    ZorvelSoftButton {
                        objectName: "asset-picker-upload-image-btn"
                        Layout.alignment: Qt.AlignHCenter
                        enabled: !picker.imageBusy // qmllint disable unqualified
                        iconName: "photo_library_rounded"
                        text: picker.imageBusy ? "正在处理图片…" // qmllint disable unqualified
                            : picker.imageApplied ? "更换图片"
                            : Adaptive.isDesktop ? "选择本地图片文件" : "从相册 / 文件选择图片"
                        onClicked: {
                            if (picker.imageBusy) // qmllint disable unqualified
                                return
                            picker.imageBusy = true
                            fileDialog.open()
                            // A dialog that could not be shown answers nothing: as a cancel.
                            if (!fileDialog.visible)
                                picker.imageBusy = false
                        }
                    }
                    ZorvelSoftButton {
                        objectName: "asset-picker-reset-icon-btn"
                        Layout.alignment: Qt.AlignHCenter
                        visible: picker.imageApplied // qmllint disable unqualified
                        enabled: !picker.imageBusy // qmllint disable unqualified
                        iconName: "restart_alt_rounded"
                        text: "恢复预设图标"
                        onClicked: picker.iconKey = picker.lastPresetIconKey // qmllint disable unqualified
                    }
                    Item { Layout.fillHeight: true }
                }
            }

            Timer { id: snackTimer; interval: 4000; onTriggered: snack.visible = false }

            // The picker's own message bar: shown inside it, not behind it.
            Rectangle {
                id: snack
                property alias text: snackLabel.text
                objectName: "asset-picker-snackbar"
                visible: false
                z: 10
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 16
                width: Math.min(parent.width - 32, snackLabel.implicitWidth + 32)
                height: snackLabel.implicitHeight + 20
                radius: 8
                color: Theme.dark ? "#E6E1E5" : "#322F35"
                Label {
                    textFormat: Text.PlainText
                    id: snackLabel
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, parent.parent.width - 64)
                    wrapMode: Text.Wrap
                    color: Theme.dark ? "#322F35" : "#F5EFF7"
                }
            }
        }
    }

    ZorvelFileDialog {
        id: fileDialog
        title: "选择图片"
        nameFilters: ["图片 (*.png *.jpg *.jpeg *.webp *.bmp *.gif)"]
        onAccepted: {
            const url = selectedFile
            // Let the busy state show before the picture is read.
            Qt.callLater(function() { picker.encodePicked(url) })
        }
        onRejected: picker.imageBusy = false
    }
}
