/*
 * Holds the hub's menu as data and translates between route texts and module targets.
 * resolveModuleTarget folds alias paths into the route that hosts them and picks the tab, and
 * moduleTargetLocation writes a target's route and query again. The other functions build on these
 * two tables of knowledge: visibleMeSections filters the menu by pins, shownHubTarget picks a
 * target from the filtered result, and moduleTitle looks a route up in the full menu. Nothing is
 * kept between calls except the constant route list, so results depend on the arguments alone.
 */
#include "features/me/me_routes.h"

#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace zm::me {

namespace {

// The paths accepted without a branch of their own in resolveModuleTarget. That function consults
// the list last, so entries such as "/deposits" or "/settings" are caught by their branch first
// and come out under another route. A new menu route needs an entry here or a branch there,
// otherwise it does not resolve.
const QStringList& moduleRoutes()
{
    static const QStringList routes{QStringLiteral("/books"),
                                    QStringLiteral("/categories"),
                                    QStringLiteral("/tags"),
                                    QStringLiteral("/currencies"),
                                    QStringLiteral("/settings/diy-toolbar"),
                                    QStringLiteral("/budget"),
                                    QStringLiteral("/reimburse"),
                                    QStringLiteral("/periodic"),
                                    QStringLiteral("/installments"),
                                    QStringLiteral("/debts"),
                                    QStringLiteral("/savings"),
                                    QStringLiteral("/deposits"),
                                    QStringLiteral("/reminders"),
                                    QStringLiteral("/backup"),
                                    QStringLiteral("/import/csv"),
                                    QStringLiteral("/wishes"),
                                    QStringLiteral("/notes"),
                                    QStringLiteral("/templates"),
                                    QStringLiteral("/bank-cards"),
                                    QStringLiteral("/records/batch"),
                                    QStringLiteral("/attachments"),
                                    QStringLiteral("/automation/auto-bill"),
                                    QStringLiteral("/automation/widgets"),
                                    QStringLiteral("/automation/url-scheme"),
                                    QStringLiteral("/automation/mcp"),
                                    QStringLiteral("/security/app-lock"),
                                    QStringLiteral("/settings"),
                                    QStringLiteral("/settings/data-health"),
                                    QStringLiteral("/about")};
    return routes;
}

// "tab" read as an integer (0 when missing or not numeric), clamped.
int tabOf(const QUrlQuery& q, int max)
{
    bool ok = false;
    const int v = q.queryItemValue(QStringLiteral("tab"), QUrl::FullyDecoded).trimmed().toInt(&ok);
    // With max 1, "tab=9" gives 1 and "tab=-3" gives 0. A number too large for int fails the
    // conversion and so gives 0, not max.
    return std::clamp(ok ? v : 0, 0, max);
}

// A missing key and a value that is not a number both give no id, so a caller cannot tell them
// apart. The number is not range-checked: 0 and negative ids pass through.
std::optional<qint64> intOf(const QUrlQuery& q, const QString& key)
{
    if (!q.hasQueryItem(key))
        return std::nullopt;
    bool ok = false;
    const qint64 v = q.queryItemValue(key, QUrl::FullyDecoded).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

// Unlike intOf, a key that is present with no value counts as given: "tab=" yields an empty text,
// while a query without "tab" yields nothing.
std::optional<QString> textOf(const QUrlQuery& q, const QString& key)
{
    if (!q.hasQueryItem(key))
        return std::nullopt;
    return q.queryItemValue(key, QUrl::FullyDecoded);
}

MeMenuEntry entry(const char* key, const char* icon, const char* title, const char* route)
{
    return {QString::fromUtf8(key), QString::fromUtf8(icon), QString::fromUtf8(title), QString::fromUtf8(route), 0};
}

} // namespace

// The order matters beyond display: the first entry of the first section left after filtering is
// what shownHubTarget falls back to. Routes must be written in their normalised form, as
// resolveModuleTarget returns them, because pins, the current target and titles are matched
// against them by plain equality.
QList<MeSection> allMeSections(int draftBadge)
{
    QList<MeSection> s;
    s.append({QStringLiteral("基础管理"),
              QStringLiteral("#0D7A6F"),
              QStringLiteral("#5EEAD4"),
              {entry("me-books", "book_outlined", "账本管理", "/books"),
               entry("me-categories", "category_outlined", "分类管理", "/categories"),
               entry("me-tags", "label_outlined", "标签管理", "/tags"),
               entry("me-currencies", "currency_exchange", "币种与汇率", "/currencies"),
               entry("me-diy-toolbar", "tune_outlined", "记账偏好", "/settings/diy-toolbar")}});
    s.append({QStringLiteral("计划与提醒"),
              QStringLiteral("#2B6CB0"),
              QStringLiteral("#93C5FD"),
              {entry("me-budget", "account_balance_wallet_outlined", "预算管理", "/budget"),
               entry("me-reimburse", "request_quote_outlined", "报销管理", "/reimburse"),
               entry("me-periodic", "event_repeat_outlined", "周期记账", "/periodic"),
               entry("me-installments", "calendar_view_month_outlined", "分期管理", "/installments"),
               entry("me-debts", "swap_horiz_outlined", "借贷管理", "/debts"),
               entry("me-savings", "savings_outlined", "储蓄与定存", "/savings"),
               entry("me-reminders", "notifications_active_outlined", "记账提醒", "/reminders")}});
    s.append({QStringLiteral("数据与备份"),
              QStringLiteral("#1F7A53"),
              QStringLiteral("#6EE7B7"),
              {entry("me-backup", "cloud_sync_outlined", "云同步与备份", "/backup"),
               entry("me-import-csv", "upload_file_outlined", "账单导入与导出", "/import/csv"),
               entry("me-data-health", "health_and_safety_outlined", "数据体检", "/settings/data-health")}});
    s.append({QStringLiteral("常用工具"),
              QStringLiteral("#B76E1D"),
              QStringLiteral("#FCD34D"),
              {entry("me-notes", "sticky_note_2_outlined", "便签与心愿", "/notes"),
               entry("me-templates", "bookmarks_outlined", "账单模板", "/templates"),
               entry("me-bank-cards", "credit_card_outlined", "银行卡备忘", "/bank-cards"),
               entry("me-batch-records", "checklist_rtl_outlined", "账单批量操作", "/records/batch"),
               entry("me-attachments", "photo_library_outlined", "账单图片库", "/attachments")}});
    MeMenuEntry autoBill = entry("me-auto-bill", "bolt_outlined", "智能记账", "/automation/auto-bill");
    // A negative count is shown as no badge.
    autoBill.badge = std::max(0, draftBadge);
    s.append({QStringLiteral("智能与外部联动"),
              QStringLiteral("#6355C7"),
              QStringLiteral("#C4B5FD"),
              {autoBill, entry("me-url-scheme", "hub_outlined", "外部联动与组件", "/automation/url-scheme")}});
    return s;
}

QList<MeSection> visibleMeSections(int draftBadge, const QStringList& pinnedRoutes)
{
    QList<MeSection> out;
    // Each section is taken by value because its entries are filtered in place.
    for (MeSection section : allMeSections(draftBadge)) {
        // A pin hides an entry only when the whole route text is equal, so one with a query would
        // hide nothing, and a pin without a menu entry has no effect here. Dropping emptied
        // sections is a guarantee that shownHubTarget relies on.
        section.entries.removeIf([&](const MeMenuEntry& e) { return pinnedRoutes.contains(e.route); });
        if (!section.entries.isEmpty())
            out.append(section);
    }
    return out;
}

std::optional<ModuleTarget> resolveModuleTarget(const QString& text, bool supportsWidgets)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Lets a route be given without its slash: "templates?tab=9&categoryId=12" is read as
    // "/templates" and ends as templateTab 1, categoryId 12.
    if (!t.startsWith(QLatin1Char('/')))
        t.prepend(QLatin1Char('/'));
    const QUrl url(t, QUrl::StrictMode);
    // The path check also turns away a text like "//books", where "books" is parsed as a host and
    // no path remains.
    if (!url.isValid() || url.path().isEmpty())
        return std::nullopt;
    const QString path = url.path();
    const QUrlQuery q(url);
    ModuleTarget out;
    // Paths are compared exactly, so "/books/" matches nothing. An alias that stands for one tab
    // sets it outright and ignores a "tab" in the query: "/export/csv?tab=2" still gives importTab
    // 1.
    if (path == QLatin1String("/export/csv")) {
        out.route = QStringLiteral("/import/csv");
        out.importTab = 1;
    } else if (path == QLatin1String("/import/batches")) {
        out.route = QStringLiteral("/import/csv");
        out.importTab = 2;
    } else if (path == QLatin1String("/import/csv")) {
        out.route = path;
        out.importTab = tabOf(q, 2);
    } else if (path == QLatin1String("/remarks")) {
        out.route = QStringLiteral("/templates");
        out.templateTab = 1;
        out.categoryId = intOf(q, QStringLiteral("categoryId"));
    } else if (path == QLatin1String("/templates")) {
        out.route = path;
        out.templateTab = tabOf(q, 1);
        out.categoryId = intOf(q, QStringLiteral("categoryId"));
    } else if (path == QLatin1String("/savings")) {
        out.route = path;
        out.savingsTab = tabOf(q, 1);
    } else if (path == QLatin1String("/deposits")) {
        out.route = QStringLiteral("/savings");
        out.savingsTab = 1;
        out.depositAssetId = intOf(q, QStringLiteral("assetId"));
    } else if (path == QLatin1String("/notes")) {
        out.route = path;
        out.notesTab = tabOf(q, 1);
    } else if (path == QLatin1String("/wishes")) {
        out.route = QStringLiteral("/notes");
        out.notesTab = 1;
    } else if (path == QLatin1String("/automation/ocr")) {
        out.route = QStringLiteral("/automation/auto-bill");
        out.autoBillTab = QStringLiteral("smart");
    } else if (path == QLatin1String("/automation/auto-bill")) {
        out.route = path;
        // This tab is a name rather than an index, so it is kept as given, without trimming,
        // clamping or a check against known names.
        out.autoBillTab = textOf(q, QStringLiteral("tab"));
        out.draftId = intOf(q, QStringLiteral("draftId"));
        out.captureId = textOf(q, QStringLiteral("captureId"));
    } else if (path == QLatin1String("/automation/url-scheme")) {
        out.route = path;
        // The highest tab exists only with widget support: "tab=2" stays 2 with it and is clamped
        // to 1 without it. The "/automation/widgets" alias below goes to tab 0 instead when
        // widgets are not supported.
        out.integrationTab = tabOf(q, supportsWidgets ? 2 : 1);
    } else if (path == QLatin1String("/automation/mcp")) {
        out.route = QStringLiteral("/automation/url-scheme");
        out.integrationTab = 1;
    } else if (path == QLatin1String("/automation/widgets")) {
        out.route = QStringLiteral("/automation/url-scheme");
        out.integrationTab = supportsWidgets ? 2 : 0;
    } else if (path == QLatin1String("/settings")) {
        // "/settings" has no menu entry, so it is folded into one that has, which gives it a title
        // and a place in the hub.
        out.route = QStringLiteral("/settings/diy-toolbar");
    } else if (moduleRoutes().contains(path)) {
        // These modules take no tabs or ids, so their query is dropped: "/budget?tab=1" becomes
        // plain "/budget".
        out.route = path;
    } else {
        return std::nullopt;
    }
    return out;
}

// Writes just the fields that belong to the route; a tab set for another module is ignored. Tab 0
// is the default and is left out, so a default target gives the bare route. Ids are written
// whenever they are set, even when they are 0.
QString moduleTargetLocation(const ModuleTarget& target)
{
    QUrlQuery q;
    const QString& r = target.route;
    auto add = [&q](const QString& key, const QString& value) {
        // QUrlQuery takes values in percent-encoded form, so the text is encoded first. A
        // captureId holding the literal characters "a%20b" is written as "a%2520b" and reads back
        // unchanged; unencoded, it would come back with a space.
        q.addQueryItem(key, QString::fromUtf8(QUrl::toPercentEncoding(value)));
    };
    if (r == QLatin1String("/import/csv") && target.importTab != 0)
        add(QStringLiteral("tab"), QString::number(target.importTab));
    if (r == QLatin1String("/templates")) {
        if (target.templateTab != 0)
            add(QStringLiteral("tab"), QString::number(target.templateTab));
        if (target.categoryId)
            add(QStringLiteral("categoryId"), QString::number(*target.categoryId));
    }
    if (r == QLatin1String("/savings")) {
        if (target.savingsTab != 0)
            add(QStringLiteral("tab"), QString::number(target.savingsTab));
        if (target.depositAssetId)
            add(QStringLiteral("assetId"), QString::number(*target.depositAssetId));
    }
    if (r == QLatin1String("/notes") && target.notesTab != 0)
        add(QStringLiteral("tab"), QString::number(target.notesTab));
    if (r == QLatin1String("/automation/auto-bill")) {
        if (target.autoBillTab)
            add(QStringLiteral("tab"), *target.autoBillTab);
        if (target.draftId)
            add(QStringLiteral("draftId"), QString::number(*target.draftId));
        if (target.captureId)
            add(QStringLiteral("captureId"), *target.captureId);
    }
    if (r == QLatin1String("/automation/url-scheme") && target.integrationTab != 0)
        add(QStringLiteral("tab"), QString::number(target.integrationTab));
    const QString query = q.query(QUrl::FullyEncoded);
    return query.isEmpty() ? r : r + QLatin1Char('?') + query;
}

ModuleTarget shownHubTarget(const ModuleTarget& current, const QList<MeSection>& visible)
{
    // These two modules are in no menu section, so the search below would never find them and
    // would replace them with the fallback.
    if (current.route == QLatin1String("/security/app-lock") || current.route == QLatin1String("/about"))
        return current;
    for (const MeSection& s : visible) {
        for (const MeMenuEntry& e : s.entries) {
            if (e.route == current.route)
                return current;
        }
    }
    ModuleTarget fallback;
    // Taking the first entry without a check requires that no section in visible is empty, as
    // visibleMeSections ensures. The fallback starts from a new target, so tabs and ids of the
    // current one do not carry over.
    fallback.route = visible.isEmpty() ? QStringLiteral("/about") : visible.first().entries.first().route;
    return fallback;
}

ModuleTarget workspaceTarget(const QString& targetText, const QStringList& effectivePins, bool supportsWidgets)
{
    QString fallbackRoute = QStringLiteral("/budget");
    // With "/tags" as first pin, a blank text opens "/tags", while an unknown one such as "/nope"
    // opens "/budget": pins stand in for a missing target, not for a wrong one.
    if (targetText.trimmed().isEmpty() && !effectivePins.isEmpty())
        fallbackRoute = effectivePins.first();
    if (auto t = resolveModuleTarget(targetText, supportsWidgets))
        return *t;
    // The pin goes through the parser as well, so an alias comes out normalised and a pin that
    // does not resolve leads to the plain budget target below.
    if (auto t = resolveModuleTarget(fallbackRoute, supportsWidgets))
        return *t;
    ModuleTarget budget;
    budget.route = QStringLiteral("/budget");
    return budget;
}

// Expects a normalised route without a query: "/import/csv" has a title, whereas the alias
// "/export/csv" gives an empty text until it is resolved. The badge count passed to allMeSections
// does not affect titles, so 0 will do.
QString moduleTitle(const QString& route)
{
    for (const MeSection& s : allMeSections(0)) {
        for (const MeMenuEntry& e : s.entries) {
            if (e.route == route)
                return e.title;
        }
    }
    if (route == QLatin1String("/security/app-lock"))
        return QStringLiteral("应用安全锁");
    if (route == QLatin1String("/about"))
        return QStringLiteral("帮助与关于");
    return {};
}

} // namespace zm::me
