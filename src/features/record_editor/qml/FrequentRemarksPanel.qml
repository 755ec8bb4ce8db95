pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The frequent-remarks panel in place of the keypad: a header ("常用备注",
// the scope tag, "管理", back to the keypad) over the remark chips of the
// selected category or of all remarks (FrequentRemarksNotifier). A chip puts
// its text into the remark and returns to the keypad.
Rectangle {
    id: panel
    objectName: "editor-frequent-remarks-panel"
    required property var model
    // FrequentRemarksNotifier of the editor.
    required property var source
    property bool desktop: Adaptive.isDesktop
    // Back to the keypad (the back button and a chosen chip).
    signal back()
    // The remarks manager should open.
    signal manage()
    radius: 14
    color: Theme.dark ? Theme.surfaceContainerLowest : Theme.surfaceContainerLow
    activeFocusOnTab: false

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            ZorvelIcon { width: 18; height: 18; name: "notes_rounded"; color: Theme.onSurfaceVariant }
            Label { text: "常用备注"; font.pixelSize: 14; font.weight: Font.DemiBold; color: Theme.onSurface }
            AbstractButton {
                id: scopeTag
                objectName: panel.source.canSwitchScope ? "editor-remarks-scope-toggle" : "editor-remarks-scope"
                Layout.maximumWidth: 160
                enabled: panel.source.canSwitchScope
                focusPolicy: Qt.NoFocus
                hoverEnabled: true
                leftPadding: 8
                rightPadding: 8
                topPadding: 2
                bottomPadding: 2
                onClicked: if (!panel.model.saving) panel.model.showAllRemarks = !panel.model.showAllRemarks
                background: Rectangle {
                    radius: height / 2
                    color: scopeTag.hovered && scopeTag.enabled ? Theme.alpha(Theme.primary, 0.18)
                                                                : Theme.alpha(Theme.primary, 0.10)
                }
                contentItem: Row {
                    spacing: 3
                    Label {
                        objectName: "editor-remarks-scope-label"
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: panel.source.scopeLabel
                        font.pixelSize: 11
                        color: Theme.primary
                        elide: Text.ElideRight
                        width: Math.min(implicitWidth, 120)
                    }
                    ZorvelIcon {
                        visible: scopeTag.enabled
                        anchors.verticalCenter: parent.verticalCenter
                        width: 12; height: 12
                        name: "swap_horiz_rounded"
                        color: Theme.primary
                    }
                }
            }
            Item { Layout.fillWidth: true }
            ZorvelSoftButton {
                objectName: "editor-remarks-btn"
                compact: true
                minimumHeight: 28
                iconName: "settings_rounded"
                text: "管理"
                focusPolicy: Qt.NoFocus
                enabled: !panel.model.saving
                onClicked: panel.manage()
            }
            ZorvelIconButton {
                objectName: "editor-remarks-back-keypad-btn"
                size: 30; glyphSize: 18
                focusPolicy: Qt.NoFocus
                iconName: panel.desktop ? "keyboard_arrow_down" : "dialpad_rounded"
                tip: panel.desktop ? "收起常用备注" : "返回数字键盘"
                enabled: !panel.model.saving
                onClicked: panel.back()
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ZorvelLoading {
                anchors.centerIn: parent
                visible: panel.source.status === FrequentRemarksNotifier.Loading
                width: 24; height: 24
            }
            Label {
                objectName: "editor-remarks-error"
                anchors.centerIn: parent
                visible: panel.source.status === FrequentRemarksNotifier.Failed
                text: "常用备注加载失败"
                color: Theme.error
                font.pixelSize: 13
            }
            ColumnLayout {
                anchors.centerIn: parent
                width: parent.width
                visible: panel.source.status === FrequentRemarksNotifier.Ready && panel.source.chips.length === 0
                spacing: 8
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: "暂无常用备注，记账后自动统计，也可手动添加"
                    color: Theme.onSurfaceVariant
                    font.pixelSize: 13
                }
                ZorvelSoftButton {
                    objectName: "editor-remarks-empty-add-btn"
                    Layout.alignment: Qt.AlignHCenter
                    compact: true
                    focusPolicy: Qt.NoFocus
                    iconName: "add_rounded"
                    text: "去添加"
                    enabled: !panel.model.saving
                    onClicked: panel.manage()
                }
            }
            Flickable {
                anchors.fill: parent
                visible: panel.source.status === FrequentRemarksNotifier.Ready && panel.source.chips.length > 0
                clip: true
                contentWidth: width
                contentHeight: chipFlow.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                Flow {
                    id: chipFlow
                    objectName: "frequent_remark_chips"
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: panel.source.chips
                        AbstractButton {
                            id: chip
                            required property var modelData
                            readonly property bool current: panel.model.remark.trim() === modelData.content.trim()
                            objectName: "remark_chip_" + modelData.id
                            focusPolicy: Qt.NoFocus
                            hoverEnabled: true
                            leftPadding: 12
                            rightPadding: 12
                            topPadding: 6
                            bottomPadding: 6
                            enabled: !panel.model.saving
                            onClicked: {
                                panel.model.replaceRemark(modelData.content)
                                panel.back()
                            }
                            background: Rectangle {
                                radius: height / 2
                                color: chip.current ? Theme.alpha(Theme.primary, Theme.dark ? 0.22 : 0.14)
                                     : chip.hovered ? Theme.mix(Theme.surfaceContainerHigh, Theme.onSurface, 0.05)
                                     : Theme.dark ? Theme.surfaceContainerHigh : Theme.surfaceContainerLowest
                                border.width: 1
                                border.color: chip.current ? Theme.alpha(Theme.primary, 0.4) : Theme.outlineVariant
                            }
                            contentItem: Row {
                                spacing: 4
                                ZorvelIcon {
                                    visible: chip.current
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 14; height: 14
                                    name: "check_rounded"
                                    color: Theme.primary
                                }
                                Label {
                                    anchors.verticalCenter: parent.verticalCenter
                                    textFormat: Text.PlainText
                                    text: chip.modelData.content
                                    font.pixelSize: 13
                                    color: chip.current ? Theme.primary : Theme.onSurface
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
