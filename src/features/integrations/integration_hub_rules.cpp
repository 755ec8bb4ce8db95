/*
 * Pure functions that turn a route, a widget snapshot or an outcome flag into a tab index or a
 * text for the page; none keeps state. Picking a tab takes two steps: requestedHubTab reads the
 * route and may answer with an index that has no tab, then hubTabOf fits it to the count from
 * integrationHubTabCount. The amounts in monthSummaryTail pass through formatWidgetMoney, so
 * hidden and negative amounts look alike wherever they appear.
 */
#include "features/integrations/integration_hub_rules.h"

namespace zm::integrations {

int integrationHubTabCount(bool supportsMobileHomeWidgets) { return supportsMobileHomeWidgets ? 3 : 2; }

// With two tabs a request for index 2 opens tab 0, not the nearest tab 1.
int hubTabOf(int requested, int count) { return requested >= 0 && requested < count ? requested : 0; }

// The path outranks the argument: "/automation/mcp" with "2" still gives 1.
int requestedHubTab(const QString& path, const QString& tabArgument)
{
    if (path == QLatin1String("/automation/mcp"))
        return int(IntegrationHubTab::mcp);
    if (path == QLatin1String("/automation/widgets"))
        return int(IntegrationHubTab::widgets);
    bool ok = false;
    // " 2 " gives 2 and "2x" gives 0; "-1" parses and is returned as -1, which hubTabOf later
    // turns into 0.
    const int tab = tabArgument.trimmed().toInt(&ok, 10);
    return ok ? tab : 0;
}

DesktopWidgetKindInfo desktopWidgetKindInfo(DesktopWidgetKind kind)
{
    switch (kind) {
    case DesktopWidgetKind::quickAdd:
        return {QStringLiteral("quick_add"), QStringLiteral("快捷记账"), QStringLiteral("1×1"),
                QStringLiteral("1×1 图标入口，点击直接打开记一笔。")};
    case DesktopWidgetKind::monthSummary:
        return {QStringLiteral("month_summary"), QStringLiteral("月度收支概览"), QStringLiteral("2×2"),
                QStringLiteral("2×2 卡片实时展示当前账本本期支出、收入与预算剩余。")};
    case DesktopWidgetKind::monthBar:
        return {QStringLiteral("month_bar"), QStringLiteral("月度横条"), QStringLiteral("4×1"),
                QStringLiteral("4×1 横条同时展示本期支出、本期收入、今日支出与记账入口。")};
    case DesktopWidgetKind::smartQuick:
        return {QStringLiteral("smart_quick"), QStringLiteral("智能速记"), QStringLiteral("4×1 / 2×2"),
                QStringLiteral("4×1 / 2×2 速记卡：显示待确认数量，一键直达记一笔、口语粘贴与识图。")};
    }
    // Reached only by a value outside the enumerators; all four texts are then empty.
    return {};
}

QString formatWidgetMoney(const QString& amountText)
{
    // Tested first, since the last return would put "¥" before the mask.
    if (amountText == kHiddenWidgetAmount)
        return amountText;
    // The sign moves ahead of the currency mark: "-12.50" becomes "-¥12.50".
    if (amountText.startsWith(QLatin1Char('-')))
        return QStringLiteral("-¥") + amountText.mid(1);
    return QStringLiteral("¥") + amountText;
}

QString monthSummaryTail(const WidgetSnapshotPayload& snapshot)
{
    if (const std::optional<QString> remaining = snapshot.budgetRemainingFormatted())
        return QStringLiteral("预算剩余 ") + formatWidgetMoney(*remaining);
    return QStringLiteral("结余 ") + formatWidgetMoney(snapshot.balanceFormatted());
}

QString smartQuickPendingText(qint64 pendingDraftCount)
{
    if (pendingDraftCount < 1)
        return QStringLiteral("无待确认");
    return QStringLiteral("待确认 ") + QString::number(pendingDraftCount);
}

bool monthBarUsesOneRow(double width) { return width < 0 || width >= 360; }

bool isServiceCardPlatform(bool isOhos, const QString& capabilityMessage)
{
    // The search is case-sensitive.
    return isOhos || capabilityMessage.contains(QLatin1String("HarmonyOS"));
}

QString widgetSyncNotice(bool available, bool serviceCardPlatform)
{
    if (!available)
        return QStringLiteral("已刷新小组件实时预览数据");
    return serviceCardPlatform ? QStringLiteral("已同步最新账本数据到桌面服务卡片")
                               : QStringLiteral("已同步最新账本数据到桌面小组件");
}

QString widgetPinNotice(bool accepted, bool serviceCardPlatform, const QString& title)
{
    if (accepted)
        return QStringLiteral("已发起“") + title + QStringLiteral("”添加请求，请在系统弹窗中确认");
    return serviceCardPlatform
        ? QStringLiteral("请返回桌面双指捏合或长按“Brisaleth”图标 → 服务卡片，手动添加万能卡片")
        : QStringLiteral("当前桌面环境不支持直接固定，请长按手机桌面空白处手动添加“Brisaleth”小组件");
}

} // namespace zm::integrations
