#include "features/stats/category_stats_notifier.h"

#include "domain/stats/share_split.h"
#include "features/stats/tag_stats_providers.h"
#include "ui/icons/visual_resolution.h"
#include "ui/kit/display_format.h"

#include <QDateTime>

#include <algorithm>

namespace zm::stats {

using ui::formatCurrencyMinor;

namespace {

// The slice colours that separate two neighbouring slices of one colour.
const QStringList kSlicePalette{QStringLiteral("#3F51B5"), QStringLiteral("#009688"), QStringLiteral("#FF9800"),
                                QStringLiteral("#E91E63"), QStringLiteral("#2196F3"), QStringLiteral("#8BC34A"),
                                QStringLiteral("#9C27B0"), QStringLiteral("#795548")};

QString nonBlank(const std::optional<QString>& text) { return text && !text->trimmed().isEmpty() ? *text : QString(); }

qint64 nowOf(QDate today) { return QDateTime(today, QTime(12, 0)).toMSecsSinceEpoch(); }

QVariantList idList(const auto& ids)
{
    QVariantList out;
    for (const auto& id : ids)
        out.append(QVariant::fromValue(id));
    return out;
}

template <typename Row, typename Id, typename Label>
QVariantList optionsOf(const std::vector<Row>& rows, Id id, Label label)
{
    QVariantList out;
    for (const Row& r : rows)
        out.append(
            QVariantMap{{QStringLiteral("value"), QVariant::fromValue(id(r))}, {QStringLiteral("label"), label(r)}});
    return out;
}

} // namespace

CategoryStatsNotifier::CategoryStatsNotifier(QObject* parent) : fw::ScreenViewModel(parent) {}

template <typename T>
T CategoryStatsNotifier::stateOf(const fw::Provider<T>& p, T fallback) const
{
    return inputs().valueOf(p).value_or(fallback);
}

void CategoryStatsNotifier::followInputs()
{
    inputs().follow(categoryStatsDimensionProvider);
    inputs().follow(categoryStatsRangeKindProvider);
    inputs().follow(categoryStatsOffsetProvider);
    inputs().follow(categoryStatsCustomRangeProvider);
    inputs().follow(categoryStatsFlattenProvider);
    inputs().follow(categoryStatsOutlierSmoothingProvider);
    inputs().follow(categoryStatsFilterConfigProvider);
    inputs().follow(categoryStatsActivePeriodProvider);
    inputs().follow(categoryStatsResultProvider);
    inputs().follow(statsStartDayProvider);
    inputs().follow(tagStatsCategoriesProvider);
    inputs().follow(booksProvider);
    inputs().follow(assetsProvider);
    inputs().follow(activeTagsProvider);
}

// Emits `changed` only when something shown changed: the inputs move far
// more often than the page (every followed list, every reload), and each
// emission rebuilds the page's repeated rows.
void CategoryStatsNotifier::inputsChanged()
{
    rebuild();
    const QVariantMap shown{{QStringLiteral("dimension"), int(dimension())},
                            {QStringLiteral("rangeKind"), int(rangeKind())},
                            {QStringLiteral("offset"), offset()},
                            {QStringLiteral("flatten"), flatten()},
                            {QStringLiteral("smoothing"), smoothing()},
                            {QStringLiteral("period"), m_period},
                            {QStringLiteral("loading"), resultLoading()},
                            {QStringLiteral("error"), resultError()},
                            {QStringLiteral("hasResult"), hasResult()},
                            {QStringLiteral("summary"), m_summary},
                            {QStringLiteral("trend"), m_trend},
                            {QStringLiteral("rows"), m_rows},
                            {QStringLiteral("uncategorized"), m_uncategorized},
                            {QStringLiteral("flatTotal"), m_flatTotalText},
                            {QStringLiteral("slices"), m_slices},
                            {QStringLiteral("filter"), filter()},
                            {QStringLiteral("filterOptions"), filterOptions()}};
    if (m_shown && *m_shown == shown)
        return;
    m_shown = shown;
    emit changed();
}

StatDimension CategoryStatsNotifier::dimension() const
{
    return stateOf(categoryStatsDimensionProvider, StatDimension::expense);
}

void CategoryStatsNotifier::setDimension(StatDimension dimension)
{
    if (container())
        container()->setState(categoryStatsDimensionProvider,
                              dimension == StatDimension::income ? StatDimension::income : StatDimension::expense);
}

StatRangeKind CategoryStatsNotifier::rangeKind() const
{
    return stateOf(categoryStatsRangeKindProvider, StatRangeKind::month);
}
int CategoryStatsNotifier::offset() const { return int(stateOf(categoryStatsOffsetProvider, qint64(0))); }
bool CategoryStatsNotifier::flatten() const { return stateOf(categoryStatsFlattenProvider, false); }

void CategoryStatsNotifier::setFlatten(bool flatten)
{
    if (container())
        container()->setState(categoryStatsFlattenProvider, flatten);
}

bool CategoryStatsNotifier::smoothing() const
{
    return stateOf(categoryStatsOutlierSmoothingProvider, OutlierSmoothing::none) != OutlierSmoothing::none;
}

QString CategoryStatsNotifier::periodLabel() const
{
    if (!m_period.value(QStringLiteral("loaded")).toBool())
        return QStringLiteral("加载中…");
    const QDate start = m_period.value(QStringLiteral("start")).toDate();
    const QDate end = m_period.value(QStringLiteral("end")).toDate();
    switch (rangeKind()) {
    case StatRangeKind::custom:
        return QStringLiteral("%1 ~ %2 (%3天)")
            .arg(start.toString(QStringLiteral("yyyy-MM-dd")), end.toString(QStringLiteral("yyyy-MM-dd")))
            .arg(start.daysTo(end) + 1);
    case StatRangeKind::year: return QStringLiteral("%1年").arg(m_period.value(QStringLiteral("year")).toInt());
    case StatRangeKind::month: break;
    }
    return QStringLiteral("%1年%2月")
        .arg(m_period.value(QStringLiteral("year")).toInt())
        .arg(m_period.value(QStringLiteral("month")).toInt());
}

bool CategoryStatsNotifier::resultLoading() const
{
    if (!container())
        return true;
    const fw::ProviderSnapshot s = container()->snapshot(categoryStatsResultProvider, false);
    return s.status == fw::ProviderStatus::loading || s.status == fw::ProviderStatus::uncreated;
}

QString CategoryStatsNotifier::resultError() const
{
    if (!container())
        return QString();
    const fw::ProviderSnapshot s = container()->snapshot(categoryStatsResultProvider, false);
    return s.status == fw::ProviderStatus::error ? s.errorMessage : QString();
}

// ---- shaping the result ---------------------------------------------------------------------------

void CategoryStatsNotifier::rebuild()
{
    m_categories.clear();
    if (const auto rows = inputs().valueOf(tagStatsCategoriesProvider))
        for (const db::RecordCategory& c : *rows)
            m_categories.emplace(c.id, c);

    m_period = QVariantMap{{QStringLiteral("loaded"), false}};
    if (const auto p = inputs().valueOf(categoryStatsActivePeriodProvider))
        m_period = QVariantMap{{QStringLiteral("loaded"), true},
                               {QStringLiteral("start"), p->startDate()},
                               {QStringLiteral("end"), p->endDate()},
                               {QStringLiteral("year"), p->year()},
                               {QStringLiteral("month"), p->month()}};

    m_result =
        resultLoading() || !resultError().isEmpty() ? std::nullopt : inputs().valueOf(categoryStatsResultProvider);
    m_summary.clear();
    m_trend.clear();
    m_rows.clear();
    m_uncategorized.clear();
    m_slices.clear();
    m_flatTotalText.clear();
    if (!m_result)
        return;
    const CategoryStatsResult& r = *m_result;
    const bool income = r.dimension == StatDimension::income;
    const QString change =
        r.changeBasisPoints ? formatSignedTenthsPercentFromBasisPoints(*r.changeBasisPoints) : QStringLiteral("--");
    m_summary = QVariantMap{
        {QStringLiteral("totalLabel"), income ? QStringLiteral("总收入") : QStringLiteral("总支出")},
        {QStringLiteral("totalText"), formatCurrencyMinor(r.totalMinor)},
        {QStringLiteral("changeText"), change},
        {QStringLiteral("changeTone"),
         !r.changeBasisPoints                      ? 0
             : change.startsWith(QLatin1Char('+')) ? 1
             : change.startsWith(QLatin1Char('-')) ? -1
                                                   : 0},
        {QStringLiteral("dailyAverageText"), formatCurrencyMinor(r.dailyAverageMinor)},
        {QStringLiteral("countText"), QStringLiteral("%1 笔").arg(r.count)},
        {QStringLiteral("elapsedText"), QStringLiteral("%1 天").arg(r.elapsedDays)},
    };
    for (const TrendBucket& b : r.trendBuckets)
        m_trend.append(QVariantMap{{QStringLiteral("label"), b.label},
                                   {QStringLiteral("amountText"), formatCurrencyMinor(b.amountMinor)},
                                   {QStringLiteral("display"), b.displayMinor.convert_to<double>()},
                                   {QStringLiteral("capped"), b.isCapped}});
    rebuildRows(r);
}

// The look of a row: its category from the book's categories, else its own
// icon and the colour of the category found through its parent id.
QVariantMap CategoryStatsNotifier::rowMap(const CategoryRowItem& row, bool isIncome) const
{
    const auto found = m_categories.find(row.categoryId);
    const db::RecordCategory* category = found != m_categories.end() ? &found->second : nullptr;
    const qint64 parentKey = category && category->parentCatId != -1 ? category->parentCatId : row.parentId;
    const auto parentIt = parentKey != -1 ? m_categories.find(parentKey) : m_categories.end();
    const db::RecordCategory* parent = parentIt != m_categories.end() ? &parentIt->second : nullptr;
    QString icon = category ? nonBlank(category->icon) : QString();
    if (icon.isEmpty())
        icon = row.icon;
    QString fill = category ? nonBlank(category->colorFill) : QString();
    if (fill.isEmpty() && parent)
        fill = nonBlank(parent->colorFill);
    const QString parentIcon = parent ? parent->icon : QString();
    const icons::CategoryVisual visual = icons::resolveCategoryVisual(
        fill.isEmpty() ? std::nullopt : std::optional(fill), icon.isEmpty() ? std::nullopt : std::optional(icon),
        row.name, isIncome ? 1 : 0, parentIcon.isEmpty() ? std::nullopt : std::optional(parentIcon));
    QVariantList children;
    for (const CategoryRowItem& child : row.children)
        children.append(rowMap(child, isIncome));
    return QVariantMap{{QStringLiteral("categoryId"), row.categoryId},
                       {QStringLiteral("name"), row.name},
                       {QStringLiteral("iconKey"), icon},
                       {QStringLiteral("parentIconKey"), parentIcon},
                       {QStringLiteral("colorHex"), fill},
                       {QStringLiteral("color"), visual.color},
                       {QStringLiteral("isDirect"), row.isDirect},
                       {QStringLiteral("count"), row.count},
                       {QStringLiteral("amountText"), formatCurrencyMinor(row.moneyMinor)},
                       {QStringLiteral("positive"), row.moneyMinor > 0},
                       {QStringLiteral("ratio"), row.ratioBasisPoints},
                       {QStringLiteral("ratioText"), formatBasisPoints(row.ratioBasisPoints)},
                       {QStringLiteral("children"), children}};
}

void CategoryStatsNotifier::rebuildRows(const CategoryStatsResult& r)
{
    const bool income = r.dimension == StatDimension::income;
    const bool flat = flatten();
    const std::vector<CategoryRowItem>& rows = flat ? r.flatRows : r.rows;
    m_flatTotalText = formatCurrencyMinor(r.flatTotalMinor);
    std::vector<BigInt> amounts;
    QVariantList slices;
    QString lastColor;
    for (size_t i = 0; i < rows.size(); ++i) {
        QVariantMap row = rowMap(rows[i], income);
        if (flat)
            row.insert(QStringLiteral("children"), QVariantList());
        m_rows.append(row);
        if (rows[i].moneyMinor <= 0)
            continue;
        QString color = row.value(QStringLiteral("color")).value<QColor>().name();
        if (!slices.isEmpty() && color == lastColor)
            color = kSlicePalette[int(i % kSlicePalette.size())];
        lastColor = color;
        amounts.push_back(rows[i].moneyMinor);
        slices.append(QVariantMap{{QStringLiteral("label"), rows[i].name},
                                  {QStringLiteral("ratioText"), formatBasisPoints(rows[i].ratioBasisPoints)},
                                  {QStringLiteral("color"), color}});
    }
    if (r.uncategorized && r.uncategorized->count > 0) {
        const UncategorizedRowItem& u = *r.uncategorized;
        m_uncategorized = QVariantMap{{QStringLiteral("label"), u.label},
                                      {QStringLiteral("count"), u.count},
                                      {QStringLiteral("amountText"), formatCurrencyMinor(u.moneyMinor)},
                                      {QStringLiteral("ratioText"), u.ratioText()}};
        if (!flat && u.moneyMinor > 0) {
            amounts.push_back(u.moneyMinor);
            slices.append(QVariantMap{{QStringLiteral("label"), u.label},
                                      {QStringLiteral("ratioText"), u.ratioText()},
                                      {QStringLiteral("color"), QString()}});
        }
    }
    const std::vector<int> parts = splitBasisPoints(amounts);
    for (int i = 0; i < slices.size(); ++i) {
        QVariantMap slice = slices[i].toMap();
        slice.insert(QStringLiteral("basisPoints"), parts[size_t(i)]);
        m_slices.append(slice);
    }
}

// ---- the period bar ----------------------------------------------------------------------------------

fw::PeriodMark CategoryStatsNotifier::currentPeriod() const
{
    return fw::PeriodMark::of(nowOf(inputs().localDate()), stateOf(statsStartDayProvider, 1));
}

void CategoryStatsNotifier::chooseRangeKind(StatRangeKind kind)
{
    if (!container() || kind == StatRangeKind::custom)
        return;
    container()->setState(categoryStatsRangeKindProvider,
                          kind == StatRangeKind::year ? StatRangeKind::year : StatRangeKind::month);
    MonthOffset::reset(*container(), categoryStatsOffsetProvider);
}

void CategoryStatsNotifier::chooseCustomRange(const QDate& start, const QDate& end)
{
    if (!container() || !start.isValid() || !end.isValid())
        return;
    container()->setState(categoryStatsRangeKindProvider, StatRangeKind::custom);
    container()->setState(categoryStatsCustomRangeProvider,
                          std::optional<StatsCustomRange>(StatsCustomRange{start, end}));
}

void CategoryStatsNotifier::previousPeriod()
{
    if (container() && rangeKind() != StatRangeKind::custom)
        MonthOffset::previous(*container(), categoryStatsOffsetProvider);
}

void CategoryStatsNotifier::nextPeriod()
{
    if (container() && rangeKind() != StatRangeKind::custom)
        MonthOffset::next(*container(), categoryStatsOffsetProvider);
}

void CategoryStatsNotifier::resetPeriod()
{
    if (container())
        MonthOffset::reset(*container(), categoryStatsOffsetProvider);
}

void CategoryStatsNotifier::pickYear(int year)
{
    if (container())
        container()->setState(categoryStatsOffsetProvider,
                              yearOffsetTo(year, stateOf(statsStartDayProvider, 1), nowOf(inputs().localDate())));
}

void CategoryStatsNotifier::pickMonth(int year, int month)
{
    if (container())
        container()->setState(
            categoryStatsOffsetProvider,
            monthOffsetTo(year, month, stateOf(statsStartDayProvider, 1), nowOf(inputs().localDate())));
}

void CategoryStatsNotifier::toggleSmoothing()
{
    if (container())
        StatsState::toggleSmoothing(*container());
}

void CategoryStatsNotifier::resetOnOpen()
{
    if (!container())
        return;
    if (rangeKind() == StatRangeKind::custom)
        container()->setState(categoryStatsRangeKindProvider, StatRangeKind::month);
    if (offset() != 0)
        MonthOffset::reset(*container(), categoryStatsOffsetProvider);
}

// ---- the filter sheet ---------------------------------------------------------------------------------

QVariantMap CategoryStatsNotifier::filter() const
{
    const FilterConfigState f = stateOf(categoryStatsFilterConfigProvider, FilterConfigState());
    return QVariantMap{{QStringLiteral("books"), f.selectedBookIds ? idList(*f.selectedBookIds) : QVariantList()},
                       {QStringLiteral("assets"), f.selectedAssetIds ? idList(*f.selectedAssetIds) : QVariantList()},
                       {QStringLiteral("tags"), f.selectedTagIds ? idList(*f.selectedTagIds) : QVariantList()},
                       {QStringLiteral("includeExcludeBudget"), f.includeExcludeBudget}};
}

QVariantMap CategoryStatsNotifier::filterOptions() const
{
    auto field = [this](const auto& provider, const QString& failure, auto options) {
        QVariantMap out{{QStringLiteral("options"), QVariantList()},
                        {QStringLiteral("loading"), false},
                        {QStringLiteral("error"), QString()}};
        if (!container())
            return out;
        const fw::ProviderSnapshot s = container()->snapshot(provider, false);
        if (s.status == fw::ProviderStatus::error)
            out.insert(QStringLiteral("error"), failure);
        else if (const auto rows = inputs().valueOf(provider))
            out.insert(QStringLiteral("options"), options(*rows));
        else
            out.insert(QStringLiteral("loading"), true);
        return out;
    };
    return QVariantMap{
        {QStringLiteral("books"),
         field(booksProvider, QStringLiteral("加载账本失败"),
               [](const auto& rows) {
                   return optionsOf(
                       rows, [](const db::AccountBook& b) { return b.id; },
                       [](const db::AccountBook& b) { return b.name; });
               })},
        {QStringLiteral("assets"),
         field(assetsProvider, QStringLiteral("加载账户失败"),
               [](const auto& rows) {
                   return optionsOf(
                       rows, [](const db::Asset& a) { return a.id; }, [](const db::Asset& a) { return a.name; });
               })},
        {QStringLiteral("tags"),
         field(activeTagsProvider, QStringLiteral("加载标签失败"),
               [](const auto& rows) {
                   std::vector<db::Tag> plain;
                   for (const db::Tag& t : rows)
                       if (t.parent != 1 && !t.hidden)
                           plain.push_back(t);
                   return optionsOf(
                       plain, [](const db::Tag& t) { return t.tagId; }, [](const db::Tag& t) { return t.name; });
               })},
    };
}

void CategoryStatsNotifier::setFilterBooks(const QVariantList& ids)
{
    if (!container())
        return;
    std::vector<qint64> books;
    for (const QVariant& v : ids)
        books.push_back(v.toLongLong());
    FilterConfigState::Changes ch;
    ch.clearBookIds = books.empty();
    ch.selectedBookIds = books;
    container()->setState(categoryStatsFilterConfigProvider,
                          stateOf(categoryStatsFilterConfigProvider, FilterConfigState()).copyWith(ch));
}

void CategoryStatsNotifier::setFilterAssets(const QVariantList& ids)
{
    if (!container())
        return;
    QSet<qint64> assets;
    for (const QVariant& v : ids)
        assets.insert(v.toLongLong());
    FilterConfigState::Changes ch;
    ch.clearAssetIds = assets.isEmpty();
    ch.selectedAssetIds = assets;
    container()->setState(categoryStatsFilterConfigProvider,
                          stateOf(categoryStatsFilterConfigProvider, FilterConfigState()).copyWith(ch));
}

void CategoryStatsNotifier::setFilterTags(const QVariantList& ids)
{
    if (!container())
        return;
    QSet<QString> tags;
    for (const QVariant& v : ids)
        tags.insert(v.toString());
    FilterConfigState::Changes ch;
    ch.clearTagIds = tags.isEmpty();
    ch.selectedTagIds = tags;
    container()->setState(categoryStatsFilterConfigProvider,
                          stateOf(categoryStatsFilterConfigProvider, FilterConfigState()).copyWith(ch));
}

void CategoryStatsNotifier::setIncludeExcludeBudget(bool on)
{
    if (!container())
        return;
    FilterConfigState::Changes ch;
    ch.includeExcludeBudget = on;
    container()->setState(categoryStatsFilterConfigProvider,
                          stateOf(categoryStatsFilterConfigProvider, FilterConfigState()).copyWith(ch));
}

void CategoryStatsNotifier::resetFilter()
{
    if (container())
        StatsState::resetFilter(*container());
}

// ---- the drill-down ------------------------------------------------------------------------------------

namespace {

const CategoryRowItem* findInFirstLevel(const std::vector<CategoryRowItem>& rows, qint64 id)
{
    for (const CategoryRowItem& row : rows) {
        if (row.categoryId == id)
            return &row;
        for (const CategoryRowItem& child : row.children)
            if (child.categoryId == id)
                return &child;
    }
    return nullptr;
}

const CategoryRowItem* findFlat(const std::vector<CategoryRowItem>& rows, qint64 id)
{
    const auto it =
        std::find_if(rows.begin(), rows.end(), [id](const CategoryRowItem& r) { return r.categoryId == id; });
    return it != rows.end() ? &*it : nullptr;
}

} // namespace

QVariantMap CategoryStatsNotifier::billMap(const CategoryBill& bill, const QString& title, bool uncategorizedMode,
                                           const QVariantMap& pageLook) const
{
    const StatEntry& e = m_result->entryOf(bill);
    const auto cat = e.recordCatId != -1 ? m_categories.find(e.recordCatId) : m_categories.end();
    const db::RecordCategory* category = cat != m_categories.end() ? &cat->second : nullptr;
    const auto par =
        category && category->parentCatId != -1 ? m_categories.find(category->parentCatId) : m_categories.end();
    const db::RecordCategory* parent = par != m_categories.end() ? &par->second : nullptr;
    QString label;
    if (!category)
        label = uncategorizedMode ? QString() : title;
    else
        label = parent ? parent->name + QStringLiteral(" · ") + category->name : category->name;
    QString fill = category ? nonBlank(category->colorFill) : QString();
    if (fill.isEmpty() && parent)
        fill = nonBlank(parent->colorFill);
    if (fill.isEmpty())
        fill = pageLook.value(QStringLiteral("colorHex")).toString();
    const bool refund =
        (e.type == ledger::RecordType::expense || e.type == ledger::RecordType::income) && e.moneyMinor < 0;
    return QVariantMap{
        {QStringLiteral("recordId"), e.recordId},
        {QStringLiteral("title"), e.remark.isEmpty() ? title : e.remark},
        {QStringLiteral("subtitle"),
         QDateTime::fromMSecsSinceEpoch(e.recordTime).toString(QStringLiteral("yyyy-MM-dd HH:mm"))},
        {QStringLiteral("timeMs"), e.recordTime},
        {QStringLiteral("amount"), bill.amountMinor.convert_to<double>()},
        {QStringLiteral("amountText"), formatCurrencyMinor(bill.amountMinor)},
        {QStringLiteral("categoryLabel"), label},
        {QStringLiteral("recordType"), ledger::recordTypeCode(e.type)},
        {QStringLiteral("subType"), e.subType},
        {QStringLiteral("refund"), refund},
        {QStringLiteral("iconKey"), category ? category->icon : pageLook.value(QStringLiteral("iconKey")).toString()},
        {QStringLiteral("parentIconKey"), parent ? parent->icon : QString()},
        {QStringLiteral("colorHex"), fill},
    };
}

QVariantMap CategoryStatsNotifier::drilldown(int categoryId) const
{
    QVariantMap out{{QStringLiteral("ready"), m_result.has_value()}, {QStringLiteral("categoryId"), categoryId}};
    if (!m_result) {
        out.insert(QStringLiteral("title"), QStringLiteral("分类明细"));
        return out;
    }
    const CategoryStatsResult& r = *m_result;
    const bool uncategorizedMode = categoryId == -1;
    const bool income = r.dimension == StatDimension::income;
    const CategoryRowItem* row = nullptr;
    const UncategorizedRowItem* u = nullptr;
    QString title;
    if (uncategorizedMode) {
        u = r.uncategorized ? &*r.uncategorized : nullptr;
        title = u ? u->label : QStringLiteral("未分类");
    } else {
        row = flatten() ? findFlat(r.flatRows, categoryId) : findInFirstLevel(r.rows, categoryId);
        if (!row)
            row = flatten() ? findInFirstLevel(r.rows, categoryId) : findFlat(r.flatRows, categoryId);
        title = row ? row->name : QStringLiteral("分类明细");
    }
    QVariantMap look;
    if (row) {
        look = rowMap(*row, income);
        look.remove(QStringLiteral("children"));
    }
    QVariantList children;
    if (row)
        for (const CategoryRowItem& child : row->children)
            children.append(rowMap(child, income));
    static const CategoryBillList kNoBills;
    const CategoryBillList& bills = row ? row->bills : u ? u->bills : kNoBills;
    QVariantList billMaps;
    for (const CategoryBill& bill : bills)
        billMaps.append(billMap(bill, title, uncategorizedMode, look));
    const int count = row ? row->count : u ? u->count : 0;
    std::optional<int> share;
    if (row)
        share = row->ratioBasisPoints;
    else if (u)
        share = u->ratioBasisPoints;
    out.insert(QStringLiteral("title"), title);
    out.insert(QStringLiteral("uncategorized"), uncategorizedMode);
    out.insert(QStringLiteral("found"), row != nullptr || u != nullptr);
    out.insert(QStringLiteral("isIncome"), income);
    out.insert(QStringLiteral("look"), look);
    out.insert(QStringLiteral("totalText"), formatCurrencyMinor(row ? row->moneyMinor : u ? u->moneyMinor : BigInt(0)));
    out.insert(QStringLiteral("shareText"), share ? formatBasisPoints(*share) : QStringLiteral("--"));
    out.insert(QStringLiteral("count"), count);
    out.insert(QStringLiteral("children"), uncategorizedMode ? QVariantList() : children);
    out.insert(QStringLiteral("bills"), billMaps);
    return out;
}

} // namespace zm::stats
