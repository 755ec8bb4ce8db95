import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zorvelmoor.Ui

// Every control of the UI kit on one page (not a route of the application).
ApplicationWindow {
    id: window
    width: 1280
    height: 800
    visible: true
    title: "Zorvelmoor UI kit"
    font: Theme.font
    color: Theme.surface
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.accent: Theme.primary
    Material.primary: Theme.primary
    Material.background: Theme.surface

    Binding { target: Adaptive; property: "windowWidth"; value: window.width }
    Binding { target: Adaptive; property: "windowHeight"; value: window.height }

    readonly property var categories: [
        { id: 1, name: "餐饮", iconKey: "food", type: 0, parentCatId: -1, colorFill: "#E8743B" },
        { id: 2, name: "早餐", iconKey: "breakfast", type: 0, parentCatId: 1, colorFill: "" },
        { id: 3, name: "交通", iconKey: "car", type: 0, parentCatId: -1, colorFill: "#3B82E8" },
        { id: 4, name: "购物", iconKey: "bag", type: 0, parentCatId: -1, colorFill: "#B35BD6" }
    ]
    readonly property var accounts: [
        { id: 1, name: "招商银行储蓄卡", balanceMinor: 1234500, type: 1, currency: "CNY", color: "#D64545", status: 0 },
        { id: 2, name: "花呗", balanceMinor: -1234, type: 6, currency: "CNY", color: "#1677FF", status: 0 },
        { id: 3, name: "现金钱包", balanceMinor: 8800, type: 1, currency: "", color: "#2E9E6A", status: 0 }
    ]
    readonly property var tagOptions: [
        { value: "work", label: "工作" }, { value: "trip", label: "旅行" },
        { value: "family", label: "家庭" }, { value: "health", label: "健康" }
    ]

    component SectionTitle: Label {
        font.pixelSize: 12
        font.weight: Font.DemiBold
        font.letterSpacing: 0.3
        color: Theme.onSurfaceVariant
        leftPadding: 4
    }
    component DialogFrame: Rectangle {
        default property alias inner: frameSlot.data
        radius: 18
        color: Theme.surfaceContainerHigh
        border.width: Theme.dark ? 0 : 1
        border.color: Theme.alpha(Theme.outlineVariant, 0.6)
        Item { id: frameSlot; anchors.fill: parent }
    }

    // App bar with the top-bar controls.
    Rectangle {
        id: appBar
        width: parent.width
        height: 56
        color: Theme.surface
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 20
            anchors.rightMargin: 12
            spacing: 10
            Label {
                text: "组件库"
                font.pixelSize: 18
                font.weight: Font.DemiBold
                color: Theme.onSurface
            }
            ZorvelTopBarPeriodButton { label: "2025年6月"; emphasized: true }
            ZorvelTopBarPeriodButton { label: "本月" }
            ZorvelPeriodResetPill { label: "回本月" }
            Item { Layout.fillWidth: true }
            ZorvelTopBarPill { label: "全部账本"; highlighted: true }
            ZorvelTopBarPill { label: "这是一个名字特别长的家庭共享账本" }
            ZorvelStatementYearSwitcher { year: 2024; todayYear: 2025 }
            ZorvelThemeShirtIcon { size: 22 }
            ZorvelAppBarIconButton { iconName: "search"; tip: "搜索" }
            ZorvelAppBarIconButton { iconName: "add"; tip: "记一笔" }
        }
    }

    RowLayout {
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        anchors.topMargin: 8
        spacing: 20

        // Buttons, empty state, day card.
        Column {
            Layout.preferredWidth: 280
            Layout.alignment: Qt.AlignTop
            spacing: 10
            SectionTitle { text: "按钮" }
            Flow {
                width: parent.width
                spacing: 8
                ZorvelFilledButton { text: "保存" }
                ZorvelSoftButton { text: "取消" }
                ZorvelSoftButton { text: "管理账户"; iconName: "tune" }
                ZorvelSoftButton { text: "紧凑"; compact: true }
                ZorvelSoftButton { text: "不可用"; enabled: false }
                ZorvelTextButton { text: "全选" }
            }
            SectionTitle { text: "筛选与分段"; topPadding: 6 }
            Flow {
                width: parent.width
                spacing: 8
                ZorvelChip { text: "全部"; checked: true }
                ZorvelChip { text: "银行行标"; iconName: "account_balance_rounded" }
                ZorvelChip { text: "支付与账户" }
                ZorvelChip { text: "不可用"; enabled: false }
            }
            ZorvelSegmentedButton {
                width: parent.width
                value: "preset"
                segments: [{ value: "preset", label: "图标库", icon: "apps_rounded" },
                           { value: "text", label: "文字/Emoji", icon: "text_fields_rounded" },
                           { value: "image", label: "自定义图片", icon: "image_rounded" }]
            }
            SectionTitle { text: "勾选"; topPadding: 6 }
            Flow {
                width: parent.width
                spacing: 4
                ZorvelCheckBox { text: "结清本笔"; checked: true }
                ZorvelCheckBox { text: "不计入预算" }
                ZorvelCheckBox { text: "部分"; tristate: true; checkState: Qt.PartiallyChecked }
                ZorvelCheckBox { text: "不可用"; enabled: false; checked: true }
            }
            SectionTitle { text: "空状态"; topPadding: 6 }
            ZorvelCard {
                width: parent.width
                padding: 0
                ZorvelEmptyState {
                    width: parent.width
                    verticalPadding: 22
                    iconName: "inbox"
                    title: "还没有便签"
                    description: "随手记录账务备忘、购物清单或日常灵感"
                    action: ZorvelSoftButton { text: "新建便签"; iconName: "add"; compact: true }
                }
            }
            SectionTitle { text: "日卡片"; topPadding: 6 }
            ZorvelDailyRecordCard {
                width: parent.width
                day: new Date(2025, 5, 2)
                expenseMinor: 4850
                incomeMinor: 1200000
                ZorvelFormTile {
                    title: "午餐 · 牛肉面"
                    subtitle: "招商银行储蓄卡 · 12:30"
                    leadingItem: ZorvelMonogramAvatar { text: "餐"; colorText: "#E8743B"; size: 32 }
                    trailingItem: Label { text: "-28.50"; color: Theme.onSurface; font.pixelSize: 14; font.weight: Font.DemiBold }
                    background: null
                }
                ZorvelFormTile {
                    title: "工资"
                    subtitle: "现金钱包 · 09:00"
                    leadingItem: ZorvelMonogramAvatar { text: "薪"; colorText: "#2E9E6A"; size: 32 }
                    trailingItem: Label { text: "+12000.00"; color: Theme.primary; font.pixelSize: 14; font.weight: Font.DemiBold }
                    background: null
                }
            }
        }

        // Settings rows and option list.
        Column {
            Layout.preferredWidth: 300
            Layout.alignment: Qt.AlignTop
            spacing: 14
            ZorvelSettingsSection {
                width: parent.width
                title: "外观"
                description: "深色模式跟随系统时，夜间自动切换。"
                ZorvelSwitchRow { title: "隐藏资产金额"; subtitle: "所有账户金额显示为 ***"; isOn: true }
                ZorvelSwitchRow { title: "启动时进入快速记账"; enabled: false }
                ZorvelValueNavRow { title: "主题色"; valueText: "青蓝"; hasSwatch: true; swatchColor: Theme.seed }
                ZorvelValueNavRow { title: "本地备份保留"; valueText: "最近 7 份"; tone: "primary" }
                ZorvelValueNavRow { title: "同步状态"; valueText: "未连接"; tone: "warning" }
                ZorvelActionRow { title: "导出分类包"; subtitle: "保存为 JSON 文件" }
            }
            ZorvelOptionListPage {
                width: parent.width
                sectionTitle: "主题模式"
                selected: "dark"
                items: [
                    { value: "system", title: "跟随系统" },
                    { value: "light", title: "浅色" },
                    { value: "dark", title: "深色", subtitle: "夜间更护眼" }
                ]
            }
        }

        // Form fields.
        Column {
            Layout.preferredWidth: 300
            Layout.alignment: Qt.AlignTop
            spacing: 14
            ZorvelFormCard {
                width: parent.width
                title: "基本信息"
                subtitle: "带 * 的字段必填"
                ZorvelTextField { placeholderText: "备注，例如：和同事聚餐" }
                ZorvelSelectField {
                    label: "分类"
                    options: Kit.categoryOptions(window.categories)
                    value: 2
                }
                ZorvelAccountSelectField {
                    label: "账户"
                    assets: window.accounts
                    assetId: 1
                    defaultAccountId: 1
                }
                ZorvelMultiSelectField {
                    label: "标签"
                    options: window.tagOptions
                    values: ["work", "trip"]
                    placeholder: "不选标签"
                }
                ZorvelDateFormField {
                    label: "目标日期"
                    value: Kit.formatDate(new Date(2025, 11, 31))
                    clearable: true
                    clearTooltip: "清除目标日期"
                    noteText: "到期前 3 天提醒"
                }
            }
            ZorvelFormCard {
                width: parent.width
                title: "每月重复"
                ZorvelMonthDayGrid { selectedDays: ["1", "15", "-12"] }
            }
        }

        // Modal contents as they show inside their dialogs.
        Column {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 14
            DialogFrame {
                width: parent.width
                height: ymBody.implicitHeight
                YearMonthBody {
                    id: ymBody
                    width: parent.width
                    height: implicitHeight
                    initialYear: 2025
                    initialMonth: 6
                    currentYear: 2025
                    currentMonth: 8
                }
            }
            DialogFrame {
                width: parent.width
                height: accountBody.implicitHeight
                AccountPickerBody {
                    id: accountBody
                    width: parent.width
                    height: implicitHeight
                    dialogForm: true
                    title: "选择账户"
                    accounts: window.accounts
                    selectedId: 1
                    defaultAccountId: 1
                    allowNone: true
                    noneLabel: "不选账户"
                    reorderHandler: ids => true
                }
            }
        }
    }
}
