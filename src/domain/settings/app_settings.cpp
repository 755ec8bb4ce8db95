/*
 * Turns the stored settings text into an immutable AppSettings value and back, and owns the rules
 * for sidebar routes, theme seed and record type. Text goes through parse, which checks each key
 * and reports bad content as one corruptData failure; encode writes the result of toJson. Edits
 * travel as AppSettingsChanges: between computes the difference of two values and copyWith applies
 * it to a copy. Routes from stored documents and from edits both pass through
 * canonicalizeSidebarPinnedRoute, which relies on the item table and the alias table agreeing with
 * each other.
 */
#include "domain/settings/app_settings.h"

#include "core/failure.h"
#include "core/json_text.h"
#include "domain/ledger/ledger_entry.h"

#include <QHash>
#include <QHashFunctions>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

namespace zm::settings {

using Json = nlohmann::ordered_json;

namespace {

const QString kCorruptMessage = QStringLiteral("应用设置格式损坏");

// Being noreturn, it can end a failed check without a return value, and parse may dereference its
// result right after the check.
[[noreturn]] void corruptSettings() { throw Failure(FailureCode::corruptData, kCorruptMessage); }

// Index over sidebarPinnableItems, built on the first call and then shared. The list stays the
// single source of what is pinnable: a module added there becomes accepted here with no further
// edit.
const QHash<QString, SidebarPinnableItem>& itemsByRoute()
{
    static const QHash<QString, SidebarPinnableItem> byRoute = [] {
        QHash<QString, SidebarPinnableItem> map;
        for (const auto& item : sidebarPinnableItems())
            map.insert(item.route, item);
        return map;
    }();
    return byRoute;
}

// Replaced routes and their present targets. The lookup is done once and not repeated, so each
// target must itself be a route in sidebarPinnableItems; a target that is only another alias would
// make the pin disappear.
const QHash<QString, QString>& legacyAliases()
{
    static const QHash<QString, QString> aliases{
        {QStringLiteral("/deposits"), QStringLiteral("/savings")},
        {QStringLiteral("/wishes"), QStringLiteral("/notes")},
        {QStringLiteral("/automation/mcp"), QStringLiteral("/automation/url-scheme")},
        {QStringLiteral("/automation/widgets"), QStringLiteral("/automation/url-scheme")},
        {QStringLiteral("/export/csv"), QStringLiteral("/import/csv")},
        {QStringLiteral("/import/batches"), QStringLiteral("/import/csv")},
        {QStringLiteral("/remarks"), QStringLiteral("/templates")},
        {QStringLiteral("/automation/ocr"), QStringLiteral("/automation/auto-bill")},
        {QStringLiteral("/settings"), QStringLiteral("/settings/diy-toolbar")},
    };
    return aliases;
}

// A missing key and an explicit null both give the fallback, while a value of another type, such
// as 0 or "true", makes the whole document corrupt instead of being converted.
bool readBool(const Json& obj, const char* key, bool fallback)
{
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null())
        return fallback;
    if (!it->is_boolean())
        corruptSettings();
    return it->get<bool>();
}

// Missing and null give none, but a stored "" comes back as an empty text, so callers can treat
// the two differently: the mode keys accept "", the theme seed does not.
std::optional<QString> readText(const Json& obj, const char* key)
{
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        corruptSettings();
    return jsontext::stringOf(*it);
}

} // namespace

QString recordBudgetHintModeStorageValue(RecordBudgetHintMode mode)
{
    // With no default label, a compiler can warn when an enumerator is added without a case. The
    // shared return below also covers a value outside the enum. The texts must match those parse
    // accepts.
    switch (mode) {
    case RecordBudgetHintMode::monthly: return QStringLiteral("monthly");
    case RecordBudgetHintMode::yearly: return QStringLiteral("yearly");
    case RecordBudgetHintMode::automatic: break;
    }
    return QStringLiteral("auto");
}

QString appThemeModeStorageValue(AppThemeModePreference mode)
{
    switch (mode) {
    case AppThemeModePreference::light: return QStringLiteral("light");
    case AppThemeModePreference::dark: return QStringLiteral("dark");
    case AppThemeModePreference::system: break;
    }
    return QStringLiteral("system");
}

QString appThemeModeLabel(AppThemeModePreference mode)
{
    switch (mode) {
    case AppThemeModePreference::light: return QStringLiteral("浅色模式");
    case AppThemeModePreference::dark: return QStringLiteral("深色模式");
    case AppThemeModePreference::system: break;
    }
    return QStringLiteral("跟随系统");
}

// Routes here serve as lookup keys after canonicalisation, so each must be unique, start with "/"
// and carry no query or fragment, or it could never be matched.
const QList<SidebarPinnableItem>& sidebarPinnableItems()
{
    static const QList<SidebarPinnableItem> items{
        {"/books", "账本管理", "账本", "基础管理"},
        {"/categories", "分类管理", "分类", "基础管理"},
        {"/tags", "标签管理", "标签", "基础管理"},
        {"/currencies", "币种与汇率", "汇率", "基础管理"},
        {"/settings/diy-toolbar", "记账偏好", "偏好", "基础管理"},
        {"/budget", "预算管理", "预算", "计划与提醒"},
        {"/reimburse", "报销管理", "报销", "计划与提醒"},
        {"/periodic", "周期记账", "周期", "计划与提醒"},
        {"/installments", "分期管理", "分期", "计划与提醒"},
        {"/debts", "借贷管理", "借贷", "计划与提醒"},
        {"/savings", "储蓄与定存", "储蓄", "计划与提醒"},
        {"/reminders", "记账提醒", "提醒", "计划与提醒"},
        {"/backup", "云同步与备份", "备份", "数据与备份"},
        {"/import/csv", "账单导入与导出", "导入", "数据与备份"},
        {"/settings/data-health", "数据体检", "体检", "数据与备份"},
        {"/notes", "便签与心愿", "便签", "常用工具"},
        {"/templates", "账单模板", "模板", "常用工具"},
        {"/bank-cards", "银行卡备忘", "卡包", "常用工具"},
        {"/records/batch", "账单批量操作", "批量", "常用工具"},
        {"/attachments", "账单图片库", "图片", "常用工具"},
        {"/automation/auto-bill", "智能记账", "智能", "智能与外部联动"},
        {"/automation/url-scheme", "外部联动与组件", "联动", "智能与外部联动"},
        {"/security/app-lock", "应用安全锁", "安全", "安全与系统设置"},
        {"/about", "帮助与关于", "关于", "安全与系统设置"},
    };
    return items;
}

// effectiveSidebarPinnedRoutes hands these out without normalising them, so they must already be
// canonical, pinnable and distinct.
QStringList defaultSidebarPinnedRoutes(bool isTablet)
{
    QStringList routes{QStringLiteral("/budget"), QStringLiteral("/reimburse"), QStringLiteral("/periodic"),
                       QStringLiteral("/installments"), QStringLiteral("/debts")};
    if (isTablet)
        routes << QStringLiteral("/automation/auto-bill");
    return routes;
}

std::optional<QString> canonicalizeSidebarPinnedRoute(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    QString path = text->trimmed();
    if (path.isEmpty())
        return std::nullopt;
    // Done before the URL is parsed, so that text such as "budget:1" is taken as a path and not as
    // a scheme.
    if (!path.startsWith(u'/'))
        path.prepend(u'/');
    // "budget?tab=1#top" has become "/budget?tab=1#top" by now, and the path part leaves
    // "/budget". Text that is not a valid URL is kept as it is and then has to pass the table
    // lookups like any other.
    const QUrl url(path, QUrl::StrictMode);
    if (url.isValid())
        path = url.path(QUrl::FullyEncoded);
    // Aliases are resolved before the pinnable check because the old routes are not in the item
    // table: "/deposits" would be rejected there, but as "/savings" it passes.
    if (auto alias = legacyAliases().constFind(path); alias != legacyAliases().constEnd())
        path = *alias;
    if (!itemsByRoute().contains(path))
        return std::nullopt;
    return path;
}

QStringList normalizeSidebarPinnedRoutes(const std::optional<Json>& list)
{
    QStringList routes;
    if (!list || !list->is_array())
        return routes;
    QSet<QString> taken;
    for (const auto& element : *list) {
        if (!element.is_string())
            continue;
        // Duplicates are judged on the canonical route, not the stored text: "/deposits",
        // "savings", "/savings" gives the single pin "/savings", at the position of the first.
        auto route = canonicalizeSidebarPinnedRoute(jsontext::stringOf(element));
        if (!route || taken.contains(*route))
            continue;
        taken.insert(*route);
        routes << *route;
    }
    return routes;
}

// Wraps the list in a JSON array so both overloads share one set of rules. The explicit optional
// selects the JSON overload.
QStringList normalizeSidebarPinnedRoutes(const QStringList& list)
{
    Json array = Json::array();
    for (const auto& route : list)
        array.push_back(route.toStdString());
    return normalizeSidebarPinnedRoutes(std::optional<Json>(array));
}

std::optional<SidebarPinnableItem> sidebarPinnableItemForRoute(const std::optional<QString>& text)
{
    auto route = canonicalizeSidebarPinnedRoute(text);
    if (!route)
        return std::nullopt;
    // The canonical route is known to be in the index, so value() cannot fall back to an empty
    // item here.
    return itemsByRoute().value(*route);
}

QString normalizeThemeSeedHex(const QString& text)
{
    // The \z anchor matches only at the very end, whereas $ would also match before a final
    // newline.
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-fA-F]{6}\\z"));
    // Trimming comes before the "#" is removed, so " #138eaa " gives "138EAA", while "# 138EAA"
    // keeps its inner space and fails, as does "##138EAA".
    QString seed = text.trimmed();
    if (seed.startsWith(u'#'))
        seed.remove(0, 1);
    if (!pattern.match(seed).hasMatch())
        throw Failure(FailureCode::validation, QStringLiteral("主题色须为 6 位十六进制颜色码（如 138EAA）"));
    return seed.toUpper();
}

void validateDefaultRecordType(qint64 type)
{
    if (!ledger::isBasicRecordType(ledger::recordTypeOf(type)))
        throw Failure(FailureCode::validation, QStringLiteral("默认记账类型仅支持支出、收入或转账"));
}

const AppSettings& AppSettings::defaults()
{
    static const AppSettings value;
    return value;
}

AppSettings AppSettings::parse(const std::optional<QString>& text)
{
    // Blank text is handled first because it is not valid JSON and would otherwise count as
    // corrupt.
    if (jsontext::isBlank(text))
        return defaults();
    const auto decoded = jsontext::tryParse(*text);
    if (!decoded || !decoded->is_object())
        corruptSettings();
    const Json& obj = *decoded;

    // Starts from the member defaults, so a skipped key keeps its default. The fallbacks passed
    // below repeat those in the header and must stay equal to them, or "{}" would parse to
    // something other than defaults().
    AppSettings s;
    s.m_showBalanceChangeRecordOnHome = readBool(obj, "showBalanceChangeRecordOnHome", false);
    s.m_showHomeAssetSummaryBanner = readBool(obj, "showHomeAssetSummaryBanner", true);
    s.m_showHomeBudgetCard = readBool(obj, "showHomeBudgetCard", true);
    s.m_showRecordBudgetHint = readBool(obj, "showRecordBudgetHint", true);
    s.m_hideAssetMoney = readBool(obj, "hideAssetMoney", false);
    s.m_showBadgeDots = readBool(obj, "showBadgeDots", true);
    s.m_launchToQuickRecord = readBool(obj, "launchToQuickRecord", false);

    if (auto it = obj.find("defaultRecordType"); it != obj.end() && !it->is_null()) {
        // A float such as 1.0 is refused even though its value is whole.
        if (!it->is_number_integer())
            corruptSettings();
        // The JSON library keeps parsed non-negative integers as unsigned and negative ones as
        // signed: 1 takes the first branch, -1 the second. Comparing each in its own type avoids a
        // wrapped conversion before the range is known.
        const bool inRange =
            it->is_number_unsigned() ? it->get<quint64>() <= 2 : (it->get<qint64>() >= 0 && it->get<qint64>() <= 2);
        if (!inRange)
            corruptSettings();
        s.m_defaultRecordType = it->get<qint64>();
    }

    // An empty text means the default, but an unknown one is corrupt and does not quietly fall
    // back. The theme mode below follows the same rule.
    const QString mode = readText(obj, "recordBudgetHintMode").value_or(QString());
    if (mode.isEmpty() || mode == QLatin1String("auto"))
        s.m_recordBudgetHintMode = RecordBudgetHintMode::automatic;
    else if (mode == QLatin1String("monthly"))
        s.m_recordBudgetHintMode = RecordBudgetHintMode::monthly;
    else if (mode == QLatin1String("yearly"))
        s.m_recordBudgetHintMode = RecordBudgetHintMode::yearly;
    else
        corruptSettings();

    const QString theme = readText(obj, "themeMode").value_or(QString());
    if (theme.isEmpty() || theme == QLatin1String("system"))
        s.m_themeMode = AppThemeModePreference::system;
    else if (theme == QLatin1String("light"))
        s.m_themeMode = AppThemeModePreference::light;
    else if (theme == QLatin1String("dark"))
        s.m_themeMode = AppThemeModePreference::dark;
    else
        corruptSettings();

    const QString seed = readText(obj, "themeSeedHex").value_or(QStringLiteral("138EAA"));
    // normalizeThemeSeedHex throws a validation failure, meant for user input; here the bad value
    // comes from storage, so it is turned into corruptData. Only a missing or null key gets the
    // default seed; "" ends up in the catch.
    try {
        s.m_themeSeedHex = normalizeThemeSeedHex(seed);
    } catch (const Failure&) {
        corruptSettings();
    }

    // Missing or null leaves the pins unset, which later means the default pins, while [] is a
    // deliberate empty list. Bad elements are dropped without failing the document: [1, "/budget",
    // "/nowhere"] gives just "/budget".
    if (auto it = obj.find("sidebarPinnedRoutes"); it != obj.end() && !it->is_null()) {
        if (!it->is_array())
            corruptSettings();
        s.m_sidebarPinnedRoutes = normalizeSidebarPinnedRoutes(std::optional<Json>(*it));
    }
    return s;
}

Json AppSettings::toJson() const
{
    // ordered_json keeps insertion order, so the order of these assignments is the order of the
    // stored text.
    Json obj = Json::object();
    obj["showBalanceChangeRecordOnHome"] = m_showBalanceChangeRecordOnHome;
    obj["showHomeAssetSummaryBanner"] = m_showHomeAssetSummaryBanner;
    obj["showHomeBudgetCard"] = m_showHomeBudgetCard;
    obj["showRecordBudgetHint"] = m_showRecordBudgetHint;
    obj["recordBudgetHintMode"] = recordBudgetHintModeStorageValue(m_recordBudgetHintMode).toStdString();
    obj["defaultRecordType"] = m_defaultRecordType;
    obj["themeMode"] = appThemeModeStorageValue(m_themeMode).toStdString();
    obj["themeSeedHex"] = m_themeSeedHex.toStdString();
    obj["hideAssetMoney"] = m_hideAssetMoney;
    obj["showBadgeDots"] = m_showBadgeDots;
    obj["launchToQuickRecord"] = m_launchToQuickRecord;
    // The key is left out for unset pins and written as [] for an empty list, so that parse
    // restores the same state.
    if (m_sidebarPinnedRoutes) {
        Json pins = Json::array();
        for (const auto& route : *m_sidebarPinnedRoutes)
            pins.push_back(route.toStdString());
        obj["sidebarPinnedRoutes"] = std::move(pins);
    }
    return obj;
}

QString AppSettings::encode() const { return jsontext::dump(toJson()); }

// copyWith takes over a record type unchecked, so a value such as 7 is first refused here. The
// checks throw before anything is returned, and this object stays unchanged.
AppSettings AppSettings::validated() const
{
    validateDefaultRecordType(m_defaultRecordType);
    AppSettings s = *this;
    s.m_themeSeedHex = normalizeThemeSeedHex(m_themeSeedHex);
    if (m_sidebarPinnedRoutes)
        s.m_sidebarPinnedRoutes = normalizeSidebarPinnedRoutes(*m_sidebarPinnedRoutes);
    return s;
}

AppSettingsChanges AppSettingsChanges::between(const AppSettings& base, const AppSettings& next)
{
    AppSettingsChanges c;
    // Each target is an optional: it stays unset when both sides agree and otherwise receives
    // next's value, even if that is false or 0.
    auto take = [](auto& field, const auto& from, const auto& to) {
        if (from != to)
            field = to;
    };
    take(c.showBalanceChangeRecordOnHome, base.showBalanceChangeRecordOnHome(), next.showBalanceChangeRecordOnHome());
    take(c.showHomeAssetSummaryBanner, base.showHomeAssetSummaryBanner(), next.showHomeAssetSummaryBanner());
    take(c.showHomeBudgetCard, base.showHomeBudgetCard(), next.showHomeBudgetCard());
    take(c.showRecordBudgetHint, base.showRecordBudgetHint(), next.showRecordBudgetHint());
    take(c.recordBudgetHintMode, base.recordBudgetHintMode(), next.recordBudgetHintMode());
    take(c.defaultRecordType, base.defaultRecordType(), next.defaultRecordType());
    take(c.themeMode, base.themeMode(), next.themeMode());
    take(c.themeSeedHex, base.themeSeedHex(), next.themeSeedHex());
    take(c.hideAssetMoney, base.hideAssetMoney(), next.hideAssetMoney());
    take(c.showBadgeDots, base.showBadgeDots(), next.showBadgeDots());
    take(c.launchToQuickRecord, base.launchToQuickRecord(), next.launchToQuickRecord());
    // The pins are themselves optional, so a plain optional could not tell "unchanged" from
    // "removed"; the flag carries the removal. Going from ["/budget"] to [] sets an empty list,
    // going to unset pins sets the flag.
    if (base.sidebarPinnedRoutes() != next.sidebarPinnedRoutes()) {
        if (next.sidebarPinnedRoutes())
            c.sidebarPinnedRoutes = *next.sidebarPinnedRoutes();
        else
            c.clearSidebarPinnedRoutes = true;
    }
    return c;
}

// Tests presence, not content: a field set to false or to an empty pin list still counts as a
// change. A new member has to be added here, in between and in copyWith, or its edits get lost.
bool AppSettingsChanges::isEmpty() const
{
    return !showBalanceChangeRecordOnHome && !showHomeAssetSummaryBanner && !showHomeBudgetCard && !showRecordBudgetHint
        && !recordBudgetHintMode && !defaultRecordType && !themeMode && !themeSeedHex && !hideAssetMoney
        && !showBadgeDots && !launchToQuickRecord && !sidebarPinnedRoutes && !clearSidebarPinnedRoutes;
}

AppSettings AppSettings::copyWith(const AppSettingsChanges& c) const
{
    AppSettings s = *this;
    if (c.showBalanceChangeRecordOnHome)
        s.m_showBalanceChangeRecordOnHome = *c.showBalanceChangeRecordOnHome;
    if (c.showHomeAssetSummaryBanner)
        s.m_showHomeAssetSummaryBanner = *c.showHomeAssetSummaryBanner;
    if (c.showHomeBudgetCard)
        s.m_showHomeBudgetCard = *c.showHomeBudgetCard;
    if (c.showRecordBudgetHint)
        s.m_showRecordBudgetHint = *c.showRecordBudgetHint;
    if (c.recordBudgetHintMode)
        s.m_recordBudgetHintMode = *c.recordBudgetHintMode;
    if (c.defaultRecordType)
        s.m_defaultRecordType = *c.defaultRecordType;
    if (c.themeMode)
        s.m_themeMode = *c.themeMode;
    // This may throw, but only the local copy has been touched by then, so no half-applied change
    // becomes visible.
    if (c.themeSeedHex)
        s.m_themeSeedHex = normalizeThemeSeedHex(*c.themeSeedHex);
    if (c.hideAssetMoney)
        s.m_hideAssetMoney = *c.hideAssetMoney;
    if (c.showBadgeDots)
        s.m_showBadgeDots = *c.showBadgeDots;
    if (c.launchToQuickRecord)
        s.m_launchToQuickRecord = *c.launchToQuickRecord;
    if (c.clearSidebarPinnedRoutes)
        s.m_sidebarPinnedRoutes.reset();
    else if (c.sidebarPinnedRoutes)
        s.m_sidebarPinnedRoutes = normalizeSidebarPinnedRoutes(*c.sidebarPinnedRoutes);
    return s;
}

// The six seed digits fill the low 24 bits and the mask sets alpha: "138EAA" gives 0xFF138EAA.
quint32 AppSettings::themeSeedArgb32() const { return m_themeSeedHex.toUInt(nullptr, 16) | 0xFF000000u; }

QStringList AppSettings::effectiveSidebarPinnedRoutes(bool isTablet) const
{
    // The defaults are chosen at reading time and not stored, so isTablet matters only while the
    // pins are unset.
    if (m_sidebarPinnedRoutes)
        return *m_sidebarPinnedRoutes;
    return defaultSidebarPinnedRoutes(isTablet);
}

// Covers the same fields as operator==, so equal values hash alike; a new field belongs in both.
size_t qHash(const AppSettings& s, size_t seed) noexcept
{
    // Unset pins contribute 0, while a present list is hashed from the start value 1, which keeps
    // an empty list apart from unset pins, as equality does.
    const size_t pins =
        s.sidebarPinnedRoutes() ? qHashRange(s.sidebarPinnedRoutes()->begin(), s.sidebarPinnedRoutes()->end(), 1) : 0;
    return qHashMulti(seed, s.showBalanceChangeRecordOnHome(), s.showHomeAssetSummaryBanner(), s.showHomeBudgetCard(),
                      s.showRecordBudgetHint(), int(s.recordBudgetHintMode()), s.defaultRecordType(),
                      int(s.themeMode()), s.themeSeedHex(), s.hideAssetMoney(), s.showBadgeDots(),
                      s.launchToQuickRecord(), pins);
}

} // namespace zm::settings
