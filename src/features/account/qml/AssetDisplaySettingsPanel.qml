import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// "资产显示设置", opened by the account list inside AdaptiveSheetOrDialog:
// the home banner, zero folding and the header mask, then the amounts of
// single accounts (with "全部显示" and, from 9 accounts on, a search). The
// changes of the list's preferences go through the list (`list`), which
// applies and stores them; a failed write shows its message here and the
// switches fall back to the stored state.
Item {
    id: panel
    objectName: "asset-display-settings-panel"
    property var host
    property var list: null
    readonly property bool inDialog: !!host && host.isDialog
    implicitWidth: 480
    implicitHeight: Math.min(680, 120 + body.implicitHeight)

    AssetDisplaySettingsNotifier { id: vm; list: panel.list } // qmllint disable property type

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            Label { Layout.fillWidth: true; text: "资产显示设置"; font.pixelSize: 18; font.weight: Font.DemiBold; color: Theme.onSurface }
            ZorvelCloseButton { visible: panel.inDialog; onClicked: panel.host.close(undefined) }
        }

        Label {
            objectName: "asset-display-error"
            visible: vm.error !== ""
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: vm.error
            wrapMode: Text.Wrap
            color: Theme.error
        }

        Flickable {
            id: flick
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: body.implicitHeight + 8
            clip: true
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: body
                width: flick.width
                spacing: 10

                Rectangle {
                    objectName: "asset-display-global-notice"
                    visible: vm.globalHidden
                    Layout.fillWidth: true
                    radius: 12
                    color: Theme.secondaryContainer
                    implicitHeight: noticeRow.implicitHeight + 20
                    RowLayout {
                        id: noticeRow
                        anchors.fill: parent
                        anchors.margins: 10
                        spacing: 8
                        ZorvelIcon { name: "visibility_off_rounded"; implicitWidth: 18; implicitHeight: 18; color: Theme.onSecondaryContainer }
                        Label { Layout.fillWidth: true; wrapMode: Text.Wrap; font.pixelSize: 13; color: Theme.onSecondaryContainer; text: "已开启顶部小眼睛全局隐藏，关闭后按下方自定义设置显示。" }
                    }
                }

                Label { text: "显示"; font.pixelSize: 13; font.weight: Font.DemiBold; color: Theme.onSurfaceVariant; Layout.leftMargin: 4 }
                ZorvelCard {
                    objectName: "asset-display-group-card"
                    Layout.fillWidth: true
                    padding: 4
                    ZorvelSwitchRow {
                        title: "明细展示净资产概览"
                        switchObjectName: "setting_show_asset_banner_switch"
                        isOn: vm.bannerOn
                        onSwitched: v => vm.setBanner(v)
                    }
                    ZorvelSwitchRow {
                        title: "折叠余额为 0 的闲置账户"
                        switchObjectName: "toggle-collapse-zero-assets"
                        isOn: vm.collapseZero
                        onSwitched: v => vm.setCollapseZero(v)
                    }
                    ZorvelSwitchRow {
                        title: "隐藏顶部净资产概览金额"
                        switchObjectName: "toggle-hide-asset-header"
                        isOn: vm.hideHeader
                        onSwitched: v => vm.setHideHeader(v)
                    }
                }

                RowLayout {
                    visible: vm.hasAccounts
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    Label { Layout.fillWidth: true; Layout.leftMargin: 4; text: "单独隐藏账户金额"; font.pixelSize: 13; font.weight: Font.DemiBold; color: Theme.onSurfaceVariant }
                    ZorvelSoftButton {
                        objectName: "reset-show-all-assets-btn"
                        visible: vm.showReset
                        compact: true
                        iconName: "visibility_outlined"
                        text: vm.resetLabel
                        onClicked: vm.showAll()
                    }
                }
                ZorvelCard {
                    objectName: "asset-display-privacy-card"
                    visible: vm.hasAccounts
                    Layout.fillWidth: true
                    padding: 8
                    spacing: 4

                    ZorvelSearchInput {
                        objectName: "asset-hide-search-input"
                        visible: vm.showSearch
                        width: parent.width
                        placeholderText: "搜索账户名称…"
                        onTextChanged: vm.query = text
                    }
                    Repeater {
                        model: vm.groups
                        Column {
                            id: groupColumn
                            required property var modelData
                            width: parent.width
                            Label { leftPadding: 8; topPadding: 6; bottomPadding: 2; text: groupColumn.modelData.title; font.pixelSize: 12; color: Theme.onSurfaceVariant; textFormat: Text.PlainText }
                            Repeater {
                                model: groupColumn.modelData.rows
                                ItemDelegate {
                                    id: hideRow
                                    required property var modelData
                                    objectName: "toggle-hide-asset-" + modelData.id
                                    width: groupColumn.width // qmllint disable unqualified
                                    implicitHeight: 46
                                    checkable: true
                                    checked: modelData.hidden
                                    Accessible.role: Accessible.Button
                                    Accessible.name: modelData.name
                                    background: Rectangle { radius: 10; color: hideRow.hovered ? Theme.alpha(Theme.onSurface, 0.04) : "transparent" }
                                    onClicked: vm.toggleAsset(modelData.id) // qmllint disable unqualified
                                    contentItem: RowLayout { // qmllint disable deferred-property-id
                                        spacing: 10
                                        AssetIconAvatar {
                                            size: 30
                                            iconKey: hideRow.modelData.icon || ""
                                            colorHex: hideRow.modelData.color || ""
                                            name: hideRow.modelData.name || ""
                                            accountType: hideRow.modelData.type || 0
                                            subType: hideRow.modelData.subType
                                        }
                                        Label {
                                            Layout.fillWidth: true
                                            textFormat: Text.PlainText
                                            text: hideRow.modelData.name
                                            elide: Text.ElideRight
                                            color: hideRow.modelData.hidden ? Theme.primary : Theme.onSurface
                                            font.weight: hideRow.modelData.hidden ? Font.DemiBold : Font.Normal
                                        }
                                        Rectangle {
                                            visible: hideRow.modelData.hidden
                                            radius: 9
                                            color: Theme.primaryContainer
                                            implicitWidth: pill.implicitWidth + 14
                                            implicitHeight: 20
                                            Label { id: pill; anchors.centerIn: parent; text: "已隐藏"; font.pixelSize: 11; color: Theme.onPrimaryContainer }
                                        }
                                        ZorvelIcon {
                                            visible: !hideRow.modelData.hidden
                                            name: "visibility_outlined"
                                            implicitWidth: 18
                                            implicitHeight: 18
                                            color: Theme.alpha(Theme.onSurfaceVariant, 0.5)
                                        }
                                    }
                                }
                            }
                        }
                    }
                    Label {
                        visible: vm.groups.length === 0
                        width: parent.width
                        topPadding: 16
                        bottomPadding: 16
                        horizontalAlignment: Text.AlignHCenter
                        text: "未找到匹配的账户"
                        color: Theme.onSurfaceVariant
                    }
                }
            }
        }
    }
}
