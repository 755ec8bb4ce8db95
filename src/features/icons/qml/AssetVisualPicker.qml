import QtQuick
import Zorvelmoor.Features
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts

// Picks an account's or a bank-card memo's icon (catalogue icon, bank or
// platform logo, monogram or, for accounts, a custom picture) and colour.
// Open it with openForAccount() or openForBankCard(); `finished` carries
// {colorHex, icon}, or null when dismissed.
Dialog {
    id: picker
    objectName: "assetVisualPicker"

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
    property bool confirmed: false
    readonly property bool imageApplied: IconVisuals.isCustomImage(iconKey)
    signal finished(var result)

    function openForAccount(type, colorText, key, name, sub) {
        const visual = IconVisuals.asset(type, name || "", colorText || "", key || "", sub)
        const trimmed = (name || "").trim()
        start(type, sub, trimmed === "" ? (type === 6 ? "信用账户预览" : "账户预览") : trimmed,
              visual.key, visual.colorHex, (colorText || "").trim() !== "", true, false)
    }

    function openForBankCard(kind, colorText, key, name) {
        const meta = IconVisuals.encodeBankCardMeta(colorText || "", key || "")
        const visual = IconVisuals.bankCard(meta, name || "", kind)
        const trimmed = (name || "").trim()
        start(kind === 1 ? 6 : 0, undefined, trimmed === "" ? (kind === 1 ? "信用卡预览" : "储蓄卡预览") : trimmed,
              visual.key, visual.colorHex, (colorText || "").trim() !== "", false, true)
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
        searchField.text = ""
        imageBusy = false
        confirmed = false
        const nameKey = IconVisuals.asset(type, name, "", "", sub).key
        const monogram = key.indexOf("text:") === 0 ? IconVisuals.normalizeMonogram(key.substring(5)) : ""
        if (custom && IconVisuals.isCustomImage(key)) {
            mode = "image"
            lastPresetIconKey = nameKey
            monogramField.text = ""
        } else if (key.indexOf("text:") === 0) {
            mode = monogram !== "" ? "text" : "preset"
            lastPresetIconKey = nameKey
            monogramField.text = monogram
        } else {
            mode = "preset"
            lastPresetIconKey = key
            monogramField.text = ""
        }
        open()
    }

    function confirm() {
        if (imageBusy)
            return
        confirmed = true
        finished({ colorHex: colorHex, icon: iconKey })
        close()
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

    function showMessage(text) {
        snack.text = text
        snack.visible = true
        snackTimer.restart()
    }

    function encodePicked(url) {
        const result = IconVisuals.encodeImageFile(url)
        if (!picker.visible)
            return
        if (result.text !== undefined)
            iconKey = result.text
        else
            showMessage(result.message)
        imageBusy = false
    }

    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(520, (Overlay.overlay ? Overlay.overlay.width : 568) - 48)
    height: Math.min(650, (Overlay.overlay ? Overlay.overlay.height : 698) - 48)
    padding: 16
    closePolicy: Popup.CloseOnEscape
    onClosed: {
        snack.visible = false
        if (!confirmed)
            finished(null)
    }

    background: Rectangle { radius: 20; color: "#FFFBFE" }

    header: RowLayout {
        spacing: 12
        AssetIconAvatar {
            Layout.leftMargin: 16
            Layout.topMargin: 16
            size: 42
            iconKey: picker.iconKey
            colorHex: picker.colorHex
            name: picker.previewName
            accountType: picker.accountType
            subType: picker.subType
            selected: true
        }
        ColumnLayout {
            Layout.topMargin: 16
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: picker.previewName
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 16
                font.weight: Font.DemiBold
            }
            Label {
                text: picker.customContent ? "选择银行/平台图标、文字或自定义图片" : "选择银行行标、通用图标或文字徽标"
                font.pixelSize: 12
                color: "#625B71"
            }
        }
        Button {
            objectName: "visual-picker-confirm"
            Layout.topMargin: 16
            text: "确定"
            highlighted: true
            enabled: !picker.imageBusy
            onClicked: picker.confirm()
        }
        ToolButton {
            objectName: "visual-picker-close"
            Layout.topMargin: 16
            Layout.rightMargin: 8
            contentItem: ZorvelIcon { name: "close_rounded"; width: 20; height: 20 }
            onClicked: picker.close()
        }
    }

    contentItem: ColumnLayout {
        spacing: 12

        // Mode selector.
        RowLayout {
            Layout.fillWidth: true
            spacing: 4
            Repeater {
                model: picker.customContent
                       ? [["preset", "图标库", "apps_rounded"], ["text", "文字/Emoji", "text_fields_rounded"],
                          ["image", "自定义图片", "image_rounded"]]
                       : [["preset", "图标库", "apps_rounded"], ["text", "文字/Emoji", "text_fields_rounded"]]
                delegate: Rectangle {
                    id: segment
                    required property var modelData
                    readonly property bool current: picker.mode === modelData[0]
                    objectName: "asset-picker-mode-" + modelData[0]
                    Layout.fillWidth: true
                    height: 36
                    radius: 18
                    color: current ? "#E8DEF8" : "transparent"
                    border.width: 1
                    border.color: "#CAC4D0"
                    Behavior on color { ColorAnimation { duration: 140 } }
                    Row {
                        anchors.centerIn: parent
                        spacing: 6
                        ZorvelIcon { width: 18; height: 18; name: segment.modelData[2]; color: "#1D192B" }
                        Label {
                            text: segment.modelData[1]
                            font.weight: segment.current ? Font.DemiBold : Font.Normal
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: {
                            picker.mode = segment.modelData[0]
                            if (picker.mode === "text" && IconVisuals.normalizeMonogram(monogramField.text) !== "")
                                picker.applyMonogram(monogramField.text)
                        }
                    }
                }
            }
        }

        VisualPaletteRow {
            Layout.fillWidth: true
            currentColor: picker.colorHex
            onPicked: (hex) => { picker.colorHex = hex; picker.colorLocked = true }
        }

        // Preset mode.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: picker.mode === "preset"
            spacing: 8

            TextField {
                id: searchField
                objectName: "asset-picker-search-input"
                Layout.fillWidth: true
                placeholderText: "搜索银行、支付或图标（如：招行、CMB、上海）"
                onTextChanged: picker.query = text
                rightPadding: 36
                ToolButton {
                    objectName: "asset-picker-search-clear"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: searchField.text !== ""
                    ToolTip.text: "清空搜索"
                    contentItem: ZorvelIcon { name: "close_rounded"; width: 18; height: 18 }
                    onClicked: searchField.text = ""
                }
            }

            Flow {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: [["all", "全部"], ["banks", "银行行标"], ["accounts", "支付与账户"], ["general", "通用图标"]]
                    delegate: Button {
                        required property var modelData
                        objectName: "asset-picker-filter-" + modelData[0]
                        text: modelData[1]
                        checkable: true
                        checked: picker.query.trim() === "" && picker.presetFilter === modelData[0]
                        flat: !checked
                        onClicked: {
                            picker.presetFilter = modelData[0]
                            searchField.text = ""
                        }
                    }
                }
                Button {
                    objectName: "bank-card-picker-reset-auto"
                    visible: !picker.customContent
                    text: "自动匹配"
                    flat: true
                    onClicked: {
                        picker.confirmed = true
                        picker.finished({ colorHex: picker.colorLocked ? picker.colorHex : "", icon: "" })
                        picker.close()
                    }
                }
            }

            ListView {
                id: sections
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                spacing: 12
                model: picker.visible && picker.mode === "preset"
                       ? IconVisuals.presetSections(picker.query, picker.presetFilter, picker.accountType) : []

                delegate: Column {
                    id: section
                    required property var modelData
                    width: sections.width
                    spacing: 8

                    Label { text: section.modelData.title; font.pixelSize: 13; font.weight: Font.DemiBold }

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
                                width: grid.tileWidth
                                iconKey: modelData.iconKey
                                label: modelData.label
                                accountType: picker.accountType
                                subType: picker.subType
                                selected: picker.iconKey === modelData.iconKey
                                colorHex: selected ? picker.colorHex : modelData.colorHex
                                onTapped: picker.chooseTile(modelData)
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
                    color: "#625B71"
                }
            }
        }

        // Text mode.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: picker.mode === "text"
            spacing: 8

            Label { text: "自定义文字或 Emoji（1~2 字）"; font.pixelSize: 12 }
            TextField {
                id: monogramField
                objectName: "asset-picker-custom-text-input"
                Layout.fillWidth: true
                placeholderText: "输入 1~2 个字或 Emoji，如：招行、工资、💳"
                rightPadding: 36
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
                ToolButton {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: monogramField.text !== ""
                    ToolTip.text: "清空"
                    contentItem: ZorvelIcon { name: "close_rounded"; width: 18; height: 18 }
                    onClicked: {
                        monogramField.text = ""
                        picker.iconKey = picker.lastPresetIconKey
                    }
                }
            }
            Label { text: "快捷候选（点击直接应用，可配合上方 20 色调色盘）"; font.pixelSize: 12; color: "#625B71" }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: picker.visible ? IconVisuals.monogramSuggestions(picker.previewName) : []
                    delegate: Button {
                        required property string modelData
                        objectName: "asset-picker-text-chip-" + modelData
                        text: modelData
                        checkable: true
                        checked: picker.iconKey === "text:" + modelData
                        onClicked: {
                            monogramField.text = modelData
                            monogramField.cursorPosition = modelData.length
                            picker.iconKey = "text:" + modelData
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
            visible: picker.mode === "image" && picker.customContent
            spacing: 12

            AssetIconAvatar {
                objectName: "asset-picker-image-preview"
                Layout.alignment: Qt.AlignHCenter
                size: 72
                iconKey: picker.iconKey
                colorHex: picker.colorHex
                name: picker.previewName
                accountType: picker.accountType
                subType: picker.subType
                selected: picker.imageApplied
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: picker.imageApplied ? "已应用自定义圆形图标（随本地备份与云同步自动保存）"
                                          : "支持 PNG / JPG / WebP 等常见图片，自动居中裁剪为 96×96 圆形图标"
                color: "#625B71"
            }
            Button {
                objectName: "asset-picker-upload-image-btn"
                Layout.alignment: Qt.AlignHCenter
                enabled: !picker.imageBusy
                text: picker.imageBusy ? "正在处理图片…" : picker.imageApplied ? "更换图片" : "选择本地图片文件"
                icon.source: ""
                onClicked: {
                    if (picker.imageBusy)
                        return
                    picker.imageBusy = true
                    fileDialog.open()
                }
            }
            Button {
                objectName: "asset-picker-reset-icon-btn"
                Layout.alignment: Qt.AlignHCenter
                visible: picker.imageApplied
                enabled: !picker.imageBusy
                flat: true
                text: "恢复预设图标"
                onClicked: picker.iconKey = picker.lastPresetIconKey
            }
            Item { Layout.fillHeight: true }
        }
    }

    FileDialog {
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

    Timer { id: snackTimer; interval: 4000; onTriggered: snack.visible = false }

    // The picker's own message bar: shown inside the dialog, not behind it.
    footer: Item {
        implicitHeight: snack.visible ? snack.height + 16 : 0
        Rectangle {
            id: snack
            property alias text: snackLabel.text
            objectName: "asset-picker-snackbar"
            visible: false
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            width: Math.min(parent.width - 32, snackLabel.implicitWidth + 32)
            height: snackLabel.implicitHeight + 20
            radius: 8
            color: "#322F35"
            Label {
                id: snackLabel
                anchors.centerIn: parent
                width: parent.width - 32
                wrapMode: Text.Wrap
                color: "#F5EFF7"
            }
        }
    }
}
