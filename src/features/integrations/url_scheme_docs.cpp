/*
 * Holds the fixed texts of the link tab and turns a run's outcome into display text, without
 * keeping any state of its own. Two tables are built once and handed out by reference, and the
 * tester's starting link is picked from the first by position. Route questions go through one path
 * helper, so a query never decides which page a route belongs to, except for the drafts tab. The
 * banner builder leans on the route label when a run neither saved a record nor queued a draft.
 */
#include "features/integrations/url_scheme_docs.h"

#include <QUrl>

namespace zm::integrations {

namespace {

// The path of `route`, or the whole text when it is no URI with a path.
QString routePathOf(const QString& route)
{
    const QUrl url(route);
    if (url.isValid() && !url.path().isEmpty())
        return url.path();
    return route;
}

} // namespace

const QList<UrlSchemeTemplate>& urlSchemeTemplates()
{
    // Built on the first call and alive until the program ends, so callers may keep the reference.
    // Position matters: defaultTestUri() takes index 4, and the notifier fills and copies by
    // index, so an entry inserted before the fifth changes the starting link.
    static const QList<UrlSchemeTemplate> templates = {
        {QStringLiteral("打开账单明细"), QStringLiteral("直接拉起Brisaleth并定位至明细列表。"),
         QStringLiteral("zorvelmoor://home")},
        {QStringLiteral("打开日历视图"), QStringLiteral("直接进入月度收支日历页。"),
         QStringLiteral("zorvelmoor://calendar")},
        {QStringLiteral("打开统计总览（可指定年月）"), QStringLiteral("进入统计页，支持可选 year 与 month 参数。"),
         QStringLiteral("zorvelmoor://stat?year=2026&month=11")},
        {QStringLiteral("拉起新建记账页（预填参数）"), QStringLiteral("打开“记一笔”表单并预填金额与备注，确认后保存。"),
         QStringLiteral("zorvelmoor://newbill?type=0&money=25.50&remark=工作午餐")},
        {QStringLiteral("直接记一笔支出（静默入账）"),
         QStringLiteral("按分类名/账户名或 ID 解析并通过账务引擎直接幂等入账。"),
         QStringLiteral("zorvelmoor://addbill?type=0&money=18.50&category=餐饮&remark=瑞幸咖啡")},
        {QStringLiteral("直接记一笔转账（含手续费）"), QStringLiteral("在两个资金账户间记一笔转账，可选附带手续费。"),
         QStringLiteral(
             "zorvelmoor://addbill?type=2&money=1000.00&fee=1.00&asset1=储蓄卡&asset2=信用卡&remark=信用卡还款")},
        {QStringLiteral("智能识账（一句话 / 通知文本）"),
         QStringLiteral("iOS 快捷指令或鸿蒙场景把截屏文字、短信或口语传入 text；熟店规则满足“分类+账户”时自动入账，"
                        "否则进入待确认账单。"),
         QStringLiteral("zorvelmoor://smartbill?text=早饭包子8.5微信&mode=auto&app=shortcut")},
        {QStringLiteral("智能识账（静默暂存待确认）"),
         QStringLiteral("后台静默把文本收进待确认账单，稍后在Brisaleth中核对入账。"),
         QStringLiteral("zorvelmoor://smartbill?text=瑞幸咖啡18.50元微信&mode=draft")},
        {QStringLiteral("粘贴剪贴板识账（打开核对）"),
         QStringLiteral("点击后打开Brisaleth核对面板并读取一次剪贴板（仅在你主动触发时读取）。"),
         QStringLiteral("zorvelmoor://smartbill?clipboard=1&mode=confirm")},
        {QStringLiteral("打开待确认账单"), QStringLiteral("直达自动记账待确认账单列表。"),
         QStringLiteral("zorvelmoor://drafts")},
        {QStringLiteral("打开识图记账"), QStringLiteral("直达账单图片 / 文本识别页。"),
         QStringLiteral("zorvelmoor://ocr")},
    };
    return templates;
}

const QList<UrlSchemeParameterDoc>& urlSchemeParameterDocs()
{
    static const QList<UrlSchemeParameterDoc> docs = {
        {QStringLiteral("type"), QStringLiteral("账单类型：支持填写 支出（默认）、收入、转账、报销、预收、预支")},
        {QStringLiteral("money"), QStringLiteral("账单金额（最多两位小数，如 25.50）")},
        {QStringLiteral("currency / curr"), QStringLiteral("币种代码（如 CNY、USD、HKD；外币账户自动按汇率折算）")},
        {QStringLiteral("discount"), QStringLiteral("优惠减免金额（可选，支持支出、收入与转账还款立减）")},
        {QStringLiteral("fee"), QStringLiteral("转账手续费（元，可选，仅转账时生效）")},
        {QStringLiteral("book"), QStringLiteral("账本名称（省略时写入当前默认账本）")},
        {QStringLiteral("category"), QStringLiteral("分类名称，支持“父分类>子分类”层级写法")},
        {QStringLiteral("asset1"), QStringLiteral("资金账户或转出账户名称")},
        {QStringLiteral("asset2"), QStringLiteral("转入账户名称（转账必填）")},
        {QStringLiteral("remark"), QStringLiteral("备注说明（可选，最长 2000 字）")},
        {QStringLiteral("datetime"), QStringLiteral("记账时间（如 2026-11-25 12:30:00，省略时取当前时间）")},
        {QStringLiteral("tags"), QStringLiteral("标签名称列表（多个标签用逗号分隔）")},
        {QStringLiteral("exbudget / exstat"), QStringLiteral("填 1 时标记为不计入预算或不计入收支统计")},
        {QStringLiteral("showsheet"), QStringLiteral("填 1 时打开记一笔页面确认，不直接静默入账")},
        {QStringLiteral("text (smartbill)"), QStringLiteral("口语短句、支付通知或短信原文（如 早饭包子8.5微信）")},
        {QStringLiteral("clipboard (smartbill)"),
         QStringLiteral("填 1 时打开智能核对面板并读取一次剪贴板（仅主动点击生效）")},
        {QStringLiteral("mode (smartbill)"),
         QStringLiteral("auto（熟店自动入账，否则进入待确认）| draft（暂存待确认）| confirm（打开核对）")},
    };
    return docs;
}

// Index 4 is the fifth entry, the addbill expense of 18.50. at() needs the table to hold at least
// five entries.
QString defaultTestUri() { return urlSchemeTemplates().at(4).link; }

QString friendlyTargetRouteLabel(const std::optional<QString>& route)
{
    // The null test must come first, since the second half dereferences the optional.
    if (!route || route->trimmed().isEmpty())
        return QStringLiteral("应用页面");
    const QString path = routePathOf(*route);
    // Whole paths are compared before the prefixes further down, so "/assets" gets its own label
    // while "/assets/7" falls through to the account detail label. The paths are ASCII and
    // compared as Latin-1; the labels need fromUtf8.
    static const std::pair<const char*, const char*> exact[] = {
        {"/", "账单明细"},
        {"/calendar", "收支日历"},
        {"/stats", "统计总览"},
        {"/assets", "资产总览"},
        {"/me", "更多"},
        {"/record/new", "记一笔"},
        {"/reminders", "记账提醒"},
        {"/periodic", "周期记账"},
        {"/automation/ocr", "识图记账"},
        {"/automation/smart-bill", "智能识账"},
    };
    for (const auto& [p, label] : exact) {
        if (path == QLatin1String(p))
            return QString::fromUtf8(label);
    }
    // The tab sits in the query, which routePathOf() has cut off, so the full route is searched
    // here: with "tab=drafts" it is the drafts list, without it the general page.
    if (path == QLatin1String("/automation/auto-bill"))
        return route->contains(QLatin1String("tab=drafts")) ? QStringLiteral("待确认账单") : QStringLiteral("智能记账");
    if (path.startsWith(QLatin1String("/assets/")))
        return QStringLiteral("账户详情");
    // No trailing slash here, so "/deposits" itself matches as well as "/deposits/3". The debts
    // prefix below does end in a slash, so a bare "/debts" gets the generic label.
    if (path.startsWith(QLatin1String("/deposits")))
        return QStringLiteral("定期存款");
    if (path.startsWith(QLatin1String("/debts/")))
        return QStringLiteral("借贷详情");
    return QStringLiteral("目标页面");
}

bool isShellTopLevelRoute(const QString& route)
{
    // Compares the path alone, so "/stats?year=2026&month=11" counts as top level, while
    // "/assets/7" does not.
    const QString path = routePathOf(route);
    return path == QLatin1String("/") || path == QLatin1String("/stats") || path == QLatin1String("/assets")
        || path == QLatin1String("/me");
}

UrlRunBanner urlRunBannerOf(bool recordSaved, bool draftQueued, const std::optional<QString>& route,
                            const std::optional<QString>& bookName)
{
    UrlRunBanner b;
    // A saved record wins over a queued draft, and the route is named only when neither happened.
    // With no route at all that last text still reads well, because the label falls back to
    // "应用页面".
    if (recordSaved)
        b.headline = QStringLiteral("已成功记入账单");
    else if (draftQueued)
        b.headline = QStringLiteral("已识别并加入待确认账单");
    else
        b.headline = QStringLiteral("链接解析成功，可前往「") + friendlyTargetRouteLabel(route) + QStringLiteral("」");
    // bookLine stays empty for a missing or blank name; a name that is shown keeps its own
    // spacing.
    if (bookName && !bookName->trimmed().isEmpty())
        b.bookLine = QStringLiteral("所属账本：") + *bookName;
    const bool hasRoute = route && !route->isEmpty();
    // A draft earns a button even without a route, because the drafts list is always a place to
    // go. A saved record alone does not.
    b.showOpenButton = hasRoute || draftQueued;
    if (b.showOpenButton) {
        // The comparison is with the complete route text, query included, so only exactly
        // kDraftsRoute gets the drafts label when no draft was queued.
        b.openLabel = draftQueued || (hasRoute && *route == kDraftsRoute) ? QStringLiteral("查看待确认账单")
                                                                          : QStringLiteral("前往目标页面");
        // Without a route the button can only be here because of a draft, which is why
        // kDraftsRoute is the fallback.
        b.openRoute = hasRoute ? *route : kDraftsRoute;
    }
    return b;
}

Json urlTestPayload(qint64 counter, const QString& trimmedLink)
{
    return Json::array({"url-test", counter, jsontext::toStd(trimmedLink)});
}

QString urlSchemeSupportText(const std::optional<settings::Capability>& host)
{
    const QString use =
        QStringLiteral("zorvelmoor:// 快捷链接可配合脚本、浏览器书签或其他应用中的链接快速打开页面或记账。");
    // No answer yet is kept distinct from a negative answer, so the page does not claim that links
    // are unsupported before the host has spoken.
    if (!host)
        return use;
    if (host->isAvailable())
        return QStringLiteral("本机：") + host->message() + QStringLiteral("。") + use;
    return QStringLiteral("本机暂不能从外部打开 zorvelmoor:// 链接：") + host->message()
        + QStringLiteral("。仍可在下方测试链接。");
}

} // namespace zm::integrations
