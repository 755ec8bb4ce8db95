import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// "帮助与关于" at "/about": who the application is, feedback, the licences
// of the shipped components and icons, the desktop shortcuts, the privacy
// commitments and a short FAQ. Holds no state and writes nothing.
FocusScope {
    id: page
    objectName: "about_help_page"
    property var route
    property bool embedded: false
    property var moduleTarget: ({})
    readonly property bool isModal: !!(route && route.centeredModal)
    readonly property bool showShortcuts: Adaptive.isDesktop

    AboutNotifier {
        id: about
        onNotice: text => ShellMessages.showShort(text)
    }

    // Shows the licence page with the key focus inside it, so that Escape
    // reaches it wherever the page lies (a route, a modal or the hub's
    // right-hand pane).
    function openLicences() {
        about.collectLicenses()
        licences.visible = true
        licences.forceActiveFocus()
    }
    function closeLicences() {
        licences.visible = false
        list.forceActiveFocus()
    }

    function close() {
        if (licences.visible) {
            page.closeLicences()
            return
        }
        if (route && route.isRouteLayer === true) {
            route.maybeClose()
            return
        }
        Router.pop()
    }

    // The key focus on the page itself (the licence list just hidden under it).
    Keys.onEscapePressed: (event) => {
        event.accepted = licences.visible
        if (licences.visible)
            page.closeLicences()
    }

    Rectangle { anchors.fill: parent; color: Theme.surface }

    DesktopModalEscapeScope {
        anchors.fill: parent
        active: page.isModal
        route: page.route ? page.route : null

        ColumnLayout {
            anchors.fill: parent
            spacing: 0
            ZorvelAppBar {
                Layout.fillWidth: true
                title: licences.visible ? "第三方开源组件与图标许可" : "帮助与关于"
                isModal: page.isModal
                showBack: licences.visible || (!page.embedded && !page.isModal)
                onBackRequested: page.close()
                onCloseRequested: page.close()
            }

            Flickable {
                id: list
                Layout.fillWidth: true
                Layout.fillHeight: true
                visible: !licences.visible
                clip: true
                contentHeight: column.implicitHeight + 32
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                ColumnLayout {
                    id: column
                    width: Math.min(parent.width - 32, Adaptive.isDesktop ? 800 : 100000)
                    x: (parent.width - width) / 2
                    y: 16
                    spacing: 18

                    ZorvelCard {
                        Layout.fillWidth: true
                        padding: 20
                        ColumnLayout {
                            id: header
                            width: parent ? parent.width : 0
                            spacing: 8
                            Rectangle {
                                Layout.alignment: Qt.AlignHCenter
                                width: 72
                                height: 72
                                radius: 18
                                color: logo.status === Image.Ready ? "transparent" : Theme.primaryContainer
                                Image {
                                    id: logo
                                    anchors.fill: parent
                                    source: about.logoSource
                                    visible: status === Image.Ready
                                }
                                ZorvelIcon {
                                    anchors.centerIn: parent
                                    visible: logo.status !== Image.Ready
                                    name: "account_balance_wallet_rounded"
                                    color: Theme.onPrimaryContainer
                                    width: 40
                                    height: 40
                                }
                            }
                            Label {
                                Layout.alignment: Qt.AlignHCenter
                                text: "Brisaleth · Zorvelmoor"
                                font.pixelSize: 20
                                font.weight: Font.DemiBold
                                color: Theme.onSurface
                            }
                            Rectangle {
                                Layout.alignment: Qt.AlignHCenter
                                implicitWidth: versionLabel.implicitWidth + 20
                                implicitHeight: versionLabel.implicitHeight + 6
                                radius: height / 2
                                color: Theme.secondaryContainer
                                Label {
                                    id: versionLabel
                                    objectName: "about_version_chip"
                                    anchors.centerIn: parent
                                    textFormat: Text.PlainText
                                    text: "版本 " + about.version
                                    font.pixelSize: 12
                                    color: Theme.onSecondaryContainer
                                }
                            }
                            Label {
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.Wrap
                                text: "本地优先、精确到分的个人记账与资产管理工具"
                                color: Theme.onSurface
                            }
                            Label {
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.Wrap
                                text: "基于 Qt Quick 构建 · 支持 Android / iOS / HarmonyOS / Windows / Linux / macOS 全平台"
                                font.pixelSize: 12
                                color: Theme.onSurfaceVariant
                            }
                        }
                    }

                    ZorvelSettingsSection {
                        Layout.fillWidth: true
                        title: "反馈与许可"
                        ZorvelActionRow {
                            objectName: "about_feedback_email_tile"
                            title: "问题反馈与建议"
                            subtitle: about.supportEmail
                            onTapped: about.openFeedbackMail()
                            trailing: ZorvelTextButton {
                                objectName: "about_copy_feedback_email_button"
                                text: "复制"
                                // Hidden with the list too: the licence page opened
                                // under a resting pointer kept the tip above it.
                                ToolTip.visible: hovered && !licences.visible
                                ToolTip.text: "复制反馈邮箱"
                                onClicked: about.copyFeedbackEmail()
                            }
                        }
                        ZorvelActionRow {
                            objectName: "about_licenses_tile"
                            title: "第三方开源组件与图标许可"
                            subtitle: "Brisaleth / Zorvelmoor " + about.version
                            trailing: ZorvelIcon {
                                name: "chevron_right_rounded"
                                color: Theme.onSurfaceVariant
                                implicitWidth: 20
                                implicitHeight: 20
                            }
                            onTapped: page.openLicences()
                        }
                    }

                    ZorvelSettingsSection {
                        Layout.fillWidth: true
                        visible: page.showShortcuts
                        title: "桌面键盘快捷键"
                        ColumnLayout {
                            objectName: "desktop_shortcuts_card"
                            width: parent ? parent.width : 0
                            spacing: 0
                            Repeater {
                                model: [
                                    { keys: Adaptive.primaryModifierLabel + " + N", text: "新建记一笔" },
                                    { keys: Adaptive.primaryModifierLabel + " + F / K", text: "搜索账单" },
                                    { keys: Adaptive.primaryModifierLabel + " + 1 .. 4", text: "切换四大主栏目" },
                                    { keys: Adaptive.altModifierLabel + " + ← / → 或 [ / ]", text: "切换账期（明细 / 日历 / 预算 / 统计）" },
                                    { keys: "T", text: "回到当期（明细 / 日历 / 预算 / 统计）" },
                                    { keys: "Esc", text: "关闭弹窗 / 清空搜索返回" },
                                    { keys: "数字键 0–9 / Backspace", text: "应用安全锁解锁" }
                                ]
                                Item {
                                    id: shortcutRow
                                    required property var modelData
                                    Layout.fillWidth: true
                                    implicitHeight: Math.max(description.implicitHeight, chip.implicitHeight) + 16
                                    Label {
                                        id: description
                                        anchors.left: parent.left
                                        anchors.leftMargin: 16
                                        anchors.right: chip.left
                                        anchors.rightMargin: 12
                                        anchors.verticalCenter: parent.verticalCenter
                                        textFormat: Text.PlainText
                                        text: shortcutRow.modelData.text
                                        wrapMode: Text.Wrap
                                        color: Theme.onSurface
                                    }
                                    Rectangle {
                                        id: chip
                                        anchors.right: parent.right
                                        anchors.rightMargin: 16
                                        anchors.verticalCenter: parent.verticalCenter
                                        implicitWidth: keyLabel.implicitWidth + 16
                                        implicitHeight: keyLabel.implicitHeight + 8
                                        width: implicitWidth
                                        height: implicitHeight
                                        radius: 8
                                        color: Theme.nestedSurfaceColor
                                        Label {
                                            id: keyLabel
                                            anchors.centerIn: parent
                                            textFormat: Text.PlainText
                                            text: shortcutRow.modelData.keys
                                            font.family: Qt.platform.os === "osx" || Qt.platform.os === "ios" ? "Menlo"
                                                       : Qt.platform.os === "windows" ? "Consolas" : "DejaVu Sans Mono"
                                            font.pixelSize: 12
                                            color: Theme.onSurface
                                        }
                                    }
                                }
                            }
                        }
                    }

                    ZorvelSettingsSection {
                        Layout.fillWidth: true
                        title: "隐私与数据承诺"
                        Repeater {
                            model: [
                                { title: "纯本地离线存储", text: "账本与设置默认保存在本机，不接入官方服务器、不采集隐私；云同步与在线汇率仅在主动配置后按需连接。" },
                                { title: "本地核心功能完整开放 · 无广告干扰", text: "无需注册账号，无广告干扰；多账本、多币种、信用账期、预算统计与备份导出离线完整可用。" },
                                { title: "精确到分记账", text: "全程以整数分计算与存储，避免金额舍入偏差，可随时通过数据体检核对账目。" }
                            ]
                            ColumnLayout {
                                required property var modelData
                                width: parent ? parent.width : 0
                                spacing: 2
                                Label {
                                    Layout.fillWidth: true
                                    Layout.leftMargin: 16
                                    Layout.rightMargin: 16
                                    Layout.topMargin: 10
                                    textFormat: Text.PlainText
                                    text: parent.modelData.title
                                    font.weight: Font.DemiBold
                                    wrapMode: Text.Wrap
                                    color: Theme.onSurface
                                }
                                Label {
                                    Layout.fillWidth: true
                                    Layout.leftMargin: 16
                                    Layout.rightMargin: 16
                                    Layout.bottomMargin: 10
                                    textFormat: Text.PlainText
                                    text: parent.modelData.text
                                    font.pixelSize: 13
                                    wrapMode: Text.Wrap
                                    color: Theme.onSurfaceVariant
                                }
                            }
                        }
                    }

                    ZorvelSettingsSection {
                        Layout.fillWidth: true
                        title: "常见问题解答"
                        Repeater {
                            model: [
                                { key: "faq_cloud_sync_usage_tile", q: "多端云同步适用于什么场景？可以多台设备同时离线记账吗？", a: "Brisaleth多端云同步（WebDAV / S3）采用「整库快照版本接力」机制，适用于「同一时段固定在一台主力设备记账，换用另一台设备前先同步接力」的场景：\n1. 标准换机接力：在旧主力设备完成记账并执行一次同步推送（或开启空闲/退出自动同步），再在新设备打开应用拉取最新快照后继续记账。\n2. 避免多机并发离线记账：请勿在多台设备离线或未同步状态下同时新增/修改账单，否则双端会产生快照版本分叉冲突。\n3. 冲突自动留档：一旦检测到双端均有未同步的新改动，系统不会静默覆盖，会自动将本机完整数据（含图片附件）归档保存为 conflict_*.zorvel（同时留存于本机与云端备份列表），再由您选择保留版本。" },
                                { key: "faq_credit_limit_tile", q: "信用账户的“授信额度”与当前余额有什么关系？", a: "信用账户的授信额度仅表示固定信用总额度，不作为期初余额计入欠款。余额为负数表示当前待还欠款，正数表示溢缴款，可用额度 = 授信额度 + 当前余额。" },
                                { key: "faq_data_health_tile", q: "“数据体检”的一键修复会改动我的账单流水吗？", a: "不会。数据体检严格以真实账单流水为准：一键修复仅校准资金账户缓存余额、重算借贷剩余本金与结清状态，并清理已删除记录的孤立标签关联；不会删改任何账单流水，也不会改动信用账户余额或授信额度。" },
                                { key: "faq_forgot_pin_tile", q: "忘记应用安全锁数字密码怎么办？", a: "密码仅加密保存在本机，无云端账号找回通道。若您已开启生物识别，可通过系统指纹或面容进入应用；建议平时定期导出 .zorvel 本地备份或配置 WebDAV / S3 备份妥善保管。" },
                                { key: "faq_backup_tile", q: "如何备份、导出或迁移我的账本数据？", a: "移动端可在明细页右上角「同步与备份」按钮或「更多」页顶部快捷卡片一键执行云同步、本地备份与 .zorvel 另存导出；桌面端与完整配置可在「更多 → 云同步与备份」管理 WebDAV / S3、导出标准表格及导入历史备份文件。" }
                            ]
                            ColumnLayout {
                                id: faq
                                required property var modelData
                                property bool expanded: false
                                width: parent ? parent.width : 0
                                spacing: 0
                                ItemDelegate {
                                    objectName: faq.modelData.key
                                    Layout.fillWidth: true
                                    onClicked: faq.expanded = !faq.expanded
                                    contentItem: RowLayout {
                                        spacing: 8
                                        Label {
                                            Layout.fillWidth: true
                                            textFormat: Text.PlainText
                                            text: faq.modelData.q
                                            wrapMode: Text.Wrap
                                            font.weight: Font.DemiBold
                                            color: Theme.onSurface
                                        }
                                        ZorvelIcon {
                                            name: faq.expanded ? "expand_less_rounded" : "expand_more_rounded"
                                            color: Theme.onSurfaceVariant
                                            width: 20
                                            height: 20
                                        }
                                    }
                                }
                                Label {
                                    objectName: faq.modelData.key + "_answer"
                                    Layout.fillWidth: true
                                    Layout.leftMargin: 16
                                    Layout.rightMargin: 16
                                    Layout.bottomMargin: 12
                                    visible: faq.expanded
                                    textFormat: Text.PlainText
                                    text: faq.modelData.a
                                    wrapMode: Text.Wrap
                                    font.pixelSize: 13
                                    color: Theme.onSurfaceVariant
                                }
                            }
                        }
                    }
                }
            }

            // The licence page: every text the licence registry collects, one
            // card a component, its text unfolded on a click.
            ListView {
                id: licences
                objectName: "about_licenses_page"
                Layout.fillWidth: true
                Layout.fillHeight: true
                visible: false
                clip: true
                model: about.licenseCount
                // Escape leaves the licences for the page, before the modal
                // scope around would close the whole route.
                Keys.onEscapePressed: (event) => {
                    page.closeLicences()
                    event.accepted = true
                }
                spacing: 8
                readonly property real columnWidth: Math.min(width - 32, 800)
                header: Item {
                    width: licences.width // qmllint disable unqualified
                    implicitHeight: headerLabel.implicitHeight + 28
                    Label {
                        id: headerLabel
                        x: (licences.width - licences.columnWidth) / 2 + 4 // qmllint disable unqualified
                        y: 16
                        width: licences.columnWidth - 8 // qmllint disable unqualified
                        textFormat: Text.PlainText
                        text: "Brisaleth / Zorvelmoor " + about.version // qmllint disable unqualified
                              + " 使用了以下开源组件与图标，点按查看许可全文。"
                        wrapMode: Text.Wrap
                        font.pixelSize: 13
                        color: Theme.onSurfaceVariant
                    }
                }
                footer: Item { width: 1; height: 24 }
                ScrollBar.vertical: ScrollBar {}
                delegate: ZorvelCard {
                    id: licence
                    required property int index
                    property bool expanded: false
                    width: licences.columnWidth // qmllint disable unqualified
                    x: (licences.width - width) / 2 // qmllint disable unqualified
                    padding: 0
                    ColumnLayout {
                        width: parent ? parent.width : 0
                        spacing: 0
                        ItemDelegate {
                            objectName: "about_license_" + licence.index
                            text: about.licensePackage(licence.index) // qmllint disable unqualified
                            Layout.fillWidth: true
                            leftPadding: 16
                            rightPadding: 12
                            onClicked: licence.expanded = !licence.expanded
                            contentItem: RowLayout {
                                spacing: 8
                                Label {
                                    Layout.fillWidth: true
                                    textFormat: Text.PlainText
                                    text: about.licensePackage(licence.index) // qmllint disable unqualified
                                    font.weight: Font.DemiBold
                                    elide: Text.ElideRight
                                    color: Theme.onSurface
                                }
                                ZorvelIcon {
                                    name: licence.expanded ? "expand_less_rounded" : "expand_more_rounded"
                                    color: Theme.onSurfaceVariant
                                    width: 20
                                    height: 20
                                }
                            }
                        }
                        Label {
                            Layout.fillWidth: true
                            Layout.leftMargin: 16
                            Layout.rightMargin: 16
                            Layout.bottomMargin: 14
                            visible: licence.expanded
                            textFormat: Text.PlainText
                            text: about.licenseText(licence.index) // qmllint disable unqualified
                            wrapMode: Text.Wrap
                            font.pixelSize: 12
                            color: Theme.onSurfaceVariant
                        }
                    }
                }
            }
        }
    }
}
