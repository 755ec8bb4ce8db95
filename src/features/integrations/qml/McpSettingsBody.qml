import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The MCP tab of the integration hub: where the local agent server listens
// and whether it runs, its switches, port, token, permission tier, the
// client configuration to copy and the tools the tier opens. Every change
// goes through the view model, one at a time; the rows follow the stored
// configuration and the server's status.
Item {
    id: body
    objectName: "mcp_settings_page"

    // The rows turn disabled once a change has run for a moment: most end in
    // a few milliseconds, and disabling and enabling every row for them
    // redraws the page twice before the status they wait for can show. The
    // view model refuses a second change meanwhile either way, and a refused
    // switch returns to the stored state.
    property bool busyForAMoment: false
    readonly property bool rowsEnabled: !(vm.busy && body.busyForAMoment)

    Timer {
        id: busyDelay
        interval: 150
        repeat: true
        running: vm.busy
        onTriggered: body.busyForAMoment = true
        onRunningChanged: {
            if (!busyDelay.running)
                body.busyForAMoment = false
        }
    }

    McpSettingsNotifier { // qmllint disable property
        id: vm
        onNotice: text => {
            ShellMessages.clearAll()
            ShellMessages.showShort(text)
        }
    }

    function optionItems(options) {
        const out = []
        for (let i = 0; i < options.length; ++i) {
            const o = options[i]
            out.push({ value: o.value, title: o.label, subtitle: o.subtitle, key: o.tileKey })
        }
        return out
    }
    function pickTier() {
        if (vm.busy)
            return
        tierSheet.choose(body.optionItems(vm.tierOptions), vm.tierWire, "智能体权限档位")
    }
    function pickLanIp() {
        if (vm.busy || !vm.showLanIpRow)
            return
        lanSheet.choose(body.optionItems(vm.lanIpOptions), vm.networkAddress, "连接网卡地址")
    }
    function pickFormat() {
        formatSheet.choose(body.optionItems(vm.formatOptions), formatSheet.current, "客户端兼容格式")
    }
    function openPortSheet() {
        if (vm.busy)
            return
        portDialog.open({ notifier: vm, initialPort: vm.configuredPort })
    }
    function openTokenSheet() {
        if (vm.busy)
            return
        tokenDialog.open({ notifier: vm })
    }

    ZorvelLoading {
        anchors.centerIn: parent
        visible: !vm.loaded && vm.loadError === ""
    }
    ZorvelErrorView {
        anchors.fill: parent
        visible: !vm.loaded && vm.loadError !== ""
        error: vm.loadError
    }

    Flickable {
        id: flick
        anchors.fill: parent
        visible: vm.loaded
        clip: true
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { id: scrollBar; objectName: "mcp_settings_scroll_bar" }

        ColumnLayout {
            id: column
            // The cards keep clear of the scroll bar while it shows.
            readonly property real gutter: flick.contentHeight > flick.height ? scrollBar.width : 0
            width: Math.min(flick.width - 24 - gutter, Adaptive.isDesktop ? 820 : 100000)
            x: Math.max(12, Math.min((flick.width - width) / 2, flick.width - gutter - 12 - width))
            y: 8
            spacing: 16

            // Status.
            ZorvelCard {
                objectName: "mcp_status_card"
                Layout.fillWidth: true
                spacing: 10
                RowLayout {
                    width: parent.width
                    spacing: 10
                    ZorvelIcon { name: "hub_rounded"; color: Theme.primary; width: 22; height: 22 }
                    Label {
                        Layout.fillWidth: true
                        text: "Streamable HTTP 端点"
                        font.pixelSize: 16
                        font.weight: Font.DemiBold
                        color: Theme.onSurface
                        elide: Text.ElideRight
                    }
                    Rectangle {
                        implicitWidth: badge.implicitWidth + 20
                        implicitHeight: badge.implicitHeight + 8
                        radius: height / 2
                        color: vm.running ? Theme.primaryContainer : Theme.nestedSurfaceColor
                        Label {
                            id: badge
                            objectName: "mcp_status_badge"
                            anchors.centerIn: parent
                            textFormat: Text.PlainText
                            text: vm.badgeText
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                            color: vm.running ? Theme.onPrimaryContainer : Theme.onSurfaceVariant
                        }
                    }
                }
                Repeater {
                    model: vm.endpointLines
                    delegate: RowLayout {
                        id: endpointRow
                        required property string modelData
                        required property int index
                        width: parent ? parent.width : 0
                        spacing: 6
                        Label {
                            objectName: "mcp_endpoint_" + endpointRow.index
                            Layout.fillWidth: true
                            text: endpointRow.modelData
                            textFormat: Text.PlainText
                            font.family: "DejaVu Sans Mono"
                            font.pixelSize: 13
                            maximumLineCount: 2
                            wrapMode: Text.WrapAnywhere
                            elide: Text.ElideRight
                            color: Theme.primary
                        }
                        ZorvelIconButton {
                            objectName: "mcp_endpoint_copy_" + endpointRow.index
                            iconName: "content_copy_rounded"
                            tip: "复制接口地址"
                            size: 32
                            glyphSize: 18
                            onClicked: vm.copyEndpoint(endpointRow.modelData) // qmllint disable unqualified
                        }
                    }
                }
                Label {
                    objectName: "mcp_no_lan_address_text"
                    visible: vm.showNoLanAddressNote
                    width: parent.width
                    text: "当前未检测到活动局域网地址，连接无线网络或有线网络后即可远程访问。"
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: Theme.onSurfaceVariant
                }
                ZorvelSoftButton {
                    objectName: "mcp_retry_bind_button"
                    visible: vm.showRetryBind
                    iconName: "restart_alt_rounded"
                    text: "重新启动监听"
                    enabled: body.rowsEnabled
                    onClicked: vm.retryBind()
                }
                Label {
                    objectName: "mcp_status_facts"
                    width: parent.width
                    textFormat: Text.PlainText
                    text: vm.factsText
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: Theme.onSurfaceVariant
                }
            }

            Rectangle {
                objectName: "mcp_error_banner"
                visible: vm.bannerText !== ""
                Layout.fillWidth: true
                implicitHeight: bannerLabel.implicitHeight + 20
                radius: 12
                color: Theme.errorContainer
                Label {
                    id: bannerLabel
                    objectName: "mcp_error_banner_text"
                    x: 12
                    y: 10
                    width: parent.width - 24
                    text: vm.bannerText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.onErrorContainer
                }
            }

            ZorvelSettingsSection {
                Layout.fillWidth: true
                title: "服务"
                ZorvelSwitchRow {
                    objectName: "mcp_enable_row"
                    switchObjectName: "mcp_enable_switch"
                    title: "启用本机 MCP 服务"
                    isOn: vm.enabled
                    enabled: body.rowsEnabled
                    onSwitched: value => vm.setServerEnabled(value)
                }
                ZorvelValueNavRow {
                    objectName: "mcp_permission_tier_segmented"
                    title: "智能体权限档位"
                    valueText: vm.tierLabel
                    enabled: body.rowsEnabled
                    hasTapHandler: true
                    onTapped: body.pickTier()
                }
            }
            Rectangle {
                objectName: "mcp_full_access_warning"
                visible: vm.fullAccess
                Layout.fillWidth: true
                Layout.topMargin: -8
                implicitHeight: warningRow.implicitHeight + 20
                radius: 12
                color: Theme.errorContainer
                RowLayout {
                    id: warningRow
                    x: 12
                    y: 10
                    width: parent.width - 24
                    spacing: 8
                    ZorvelIcon { name: "warning_amber_rounded"; color: Theme.onErrorContainer; width: 20; height: 20 }
                    Label {
                        Layout.fillWidth: true
                        text: "开放全部查询、新增、改单、退款、报销、预算配置与删单能力，请仅授权可信智能体。"
                        wrapMode: Text.Wrap
                        font.pixelSize: 13
                        color: Theme.onErrorContainer
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 10
                ZorvelSettingsSection {
                    Layout.fillWidth: true
                    title: "网络与安全鉴权"
                    ZorvelSwitchRow {
                        objectName: "mcp_bind_lan_row"
                        switchObjectName: "mcp_bind_lan_switch"
                        title: "允许局域网设备接入"
                        subtitle: vm.bindLanSubtitle
                        isOn: vm.bindLan
                        enabled: body.rowsEnabled
                        onSwitched: value => vm.setBindLanEnabled(value)
                    }
                    ZorvelSwitchRow {
                        objectName: "mcp_require_auth_row"
                        switchObjectName: "mcp_require_auth_switch"
                        title: "启用访问令牌鉴权"
                        subtitle: vm.requireAuthSubtitle
                        isOn: vm.requireAuthShownOn
                        enabled: body.rowsEnabled && !vm.requireAuthLocked
                        onSwitched: value => {
                            if (value)
                                vm.setRequireAuthEnabled(true)
                            else
                                authConfirm.ask("关闭访问令牌鉴权？",
                                                "关闭后，本机任何程序都能不带令牌调用 MCP 服务读取和修改账本，仍要关闭吗？",
                                                "仍要关闭")
                        }
                    }
                }
                ZorvelSettingsCard {
                    Layout.fillWidth: true
                    ZorvelValueNavRow {
                        objectName: "mcp_port_tile"
                        title: "监听端口"
                        valueText: String(vm.configuredPort)
                        enabled: body.rowsEnabled
                        hasTapHandler: true
                        onTapped: body.openPortSheet()
                    }
                    ZorvelValueNavRow {
                        objectName: "mcp_lan_ip_select"
                        visible: vm.showLanIpRow
                        title: "连接网卡地址"
                        valueText: vm.networkAddress
                        enabled: body.rowsEnabled
                        hasTapHandler: true
                        onTapped: body.pickLanIp()
                    }
                    ZorvelActionRow {
                        objectName: "mcp_refresh_lan_ips_button"
                        visible: vm.showRefreshLanIpsRow
                        title: "刷新网卡地址"
                        enabled: body.rowsEnabled
                        trailing: Label {
                            objectName: "mcp_refresh_lan_ips_trailing"
                            text: "未检测到"
                            maximumLineCount: 1
                            elide: Text.ElideRight
                            color: Theme.onSurfaceVariant
                        }
                        onTapped: vm.refreshLanIps()
                    }
                    ZorvelValueNavRow {
                        objectName: "mcp_token_tile"
                        visible: vm.showTokenRow
                        title: "访问令牌"
                        valueText: vm.maskedToken
                        enabled: body.rowsEnabled
                        hasTapHandler: true
                        onTapped: body.openTokenSheet()
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 10
                ZorvelSettingsSection {
                    Layout.fillWidth: true
                    title: "客户端接入"
                    ZorvelValueNavRow {
                        objectName: "mcp_client_format_select"
                        title: "客户端兼容格式"
                        valueText: vm.formatTitle
                        hasTapHandler: true
                        onTapped: body.pickFormat()
                    }
                }
                Label {
                    Layout.fillWidth: true
                    Layout.leftMargin: 4
                    Layout.rightMargin: 4
                    textFormat: Text.PlainText
                    text: Adaptive.isDesktop
                          ? "支持 Streamable HTTP 的桌面智能体、编辑器插件、命令行助手与 MCP 调试工具均可接入。应用安全锁锁屏期间将自动拒绝全部连接。"
                          : (Adaptive.isOhos
                             ? "支持 Streamable HTTP 的桌面智能体、编辑器插件、命令行助手与 MCP 调试工具均可接入。在 HarmonyOS 设备运行时请保持Brisaleth处于前台，电脑端远程连接请开启允许局域网设备接入。"
                             : "支持 Streamable HTTP 的桌面智能体、编辑器插件、命令行助手与 MCP 调试工具均可接入。移动设备运行时请保持Brisaleth处于前台，电脑端远程连接请开启允许局域网设备接入。")
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    lineHeight: 1.3
                    color: Theme.onSurfaceVariant
                }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: snippet.implicitHeight + 24
                    radius: 12
                    color: Theme.cardColor
                    TextEdit {
                        id: snippet
                        objectName: "mcp_client_config_snippet"
                        x: 12
                        y: 12
                        width: parent.width - 24
                        text: vm.shownSnippet
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.WrapAnywhere
                        font.family: "DejaVu Sans Mono"
                        font.pixelSize: 12
                        color: Theme.onSurface
                        selectionColor: Theme.alpha(Theme.primary, 0.3)
                    }
                }
                ZorvelFilledButton {
                    objectName: "mcp_copy_client_config_button"
                    Layout.fillWidth: true
                    text: "一键复制客户端配置 JSON"
                    onClicked: vm.copyClientConfig()
                }
            }

            ZorvelCard {
                objectName: "mcp_tools_summary_card"
                Layout.fillWidth: true
                spacing: 12
                Label {
                    objectName: "mcp_tools_headline"
                    width: parent.width
                    textFormat: Text.PlainText
                    text: vm.toolsHeadline
                    wrapMode: Text.Wrap
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: Theme.onSurface
                }
                Repeater {
                    model: vm.toolLineTitles.length
                    delegate: Column {
                        id: toolLine
                        required property int index
                        readonly property bool open: vm.toolLineOpen[toolLine.index] // qmllint disable unqualified
                        width: parent ? parent.width : 0
                        spacing: 4
                        RowLayout {
                            width: parent.width
                            spacing: 8
                            Label {
                                objectName: "mcp_tools_line_" + toolLine.index
                                Layout.fillWidth: true
                                textFormat: Text.PlainText
                                text: vm.toolLineTitles[toolLine.index] // qmllint disable unqualified
                                font.pixelSize: 14
                                font.weight: Font.Medium
                                color: Theme.onSurface
                            }
                            Rectangle {
                                implicitWidth: toolBadge.implicitWidth + 16
                                implicitHeight: toolBadge.implicitHeight + 6
                                radius: height / 2
                                color: toolLine.open ? Theme.primaryContainer : Theme.nestedSurfaceColor
                                Label {
                                    id: toolBadge
                                    objectName: "mcp_tools_badge_" + toolLine.index
                                    anchors.centerIn: parent
                                    textFormat: Text.PlainText
                                    text: toolLine.open ? "已开放" : "未开放"
                                    font.pixelSize: 12
                                    color: toolLine.open ? Theme.onPrimaryContainer : Theme.onSurfaceVariant
                                }
                            }
                        }
                        Label {
                            width: parent.width
                            textFormat: Text.PlainText
                            text: vm.toolLineSummaries[toolLine.index] // qmllint disable unqualified
                            wrapMode: Text.Wrap
                            font.pixelSize: 12
                            color: Theme.onSurfaceVariant
                        }
                    }
                }
            }
        }
    }

    ZorvelOptionSheet {
        id: tierSheet
        onChosen: value => vm.choosePermissionTier(value)
    }
    ZorvelOptionSheet {
        id: lanSheet
        onChosen: value => vm.chooseLanIp(value)
    }
    ZorvelOptionSheet {
        id: formatSheet
        property int current: 0
        onChosen: value => {
            formatSheet.current = value
            vm.chooseClientFormat(value)
        }
    }
    ZorvelConfirm {
        id: authConfirm
        dialogObjectName: "mcp_disable_auth_dialog"
        onAnswered: ok => { if (ok) vm.setRequireAuthEnabled(false) }
    }
    ZorvelConfirm {
        id: regenerateConfirm
        dialogObjectName: "mcp_token_regenerate_dialog"
        okObjectName: "mcp_token_regenerate_confirm_button"
        onAnswered: ok => { if (ok) vm.regenerateToken() }
    }
    AdaptiveSheetOrDialog {
        id: portDialog
        maxDialogWidth: 420
        dialogObjectName: "mcp_port_dialog"
        sheetObjectName: "mcp_port_dialog"
        content: Component { McpPortSheet {} }
        onFinished: result => {
            if (typeof result === "number" && result > 0)
                vm.submitPort(result)
        }
    }
    AdaptiveSheetOrDialog {
        id: tokenDialog
        maxDialogWidth: 440
        dialogObjectName: "mcp_token_dialog"
        sheetObjectName: "mcp_token_dialog"
        content: Component {
            McpTokenSheet {
                onRegenerateRequested: regenerateConfirm.ask( // qmllint disable unqualified
                    "重置访问令牌？", "重置后原令牌立即失效，已配置的客户端需更新为新令牌后才能继续连接。", "确认重置")
            }
        }
    }
}
