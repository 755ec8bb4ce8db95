/*
 * Shapes the computed category statistics into the summary, trend, ring slices, ranking rows,
 * filter options and drill-down the page shows. Dimension, range, offset, smoothing and filter
 * live in shared providers: a setter writes to the container, does nothing without one, and the
 * change comes back through inputsChanged. That method rebuilds from the followed values, compares
 * a snapshot with the last one and emits one signal per changed group. The drill-down is refreshed
 * last because it reads the result and the categories that rebuild has just stored.
 */
#include "features/stats/category_stats_notifier.h"

#include "domain/stats/share_split.h"
#include "features/stats/tag_stats_providers.h"
#include "ui/icons/visual_resolution.h"
#include "ui/kit/display_format.h"

#include <QDateTime>

#include <algorithm>
#include <utility>

namespace zm::stats {

using ui::formatCurrencyMinor;

namespace {

// The slice colours that separate two neighbouring slices of one colour.
const QStringList kSlicePalette{QStringLiteral("#3F51B5"), QStringLiteral("#009688"), QStringLiteral("#FF9800"),
                                QStringLiteral("#E91E63"), QStringLiteral("#2196F3"), QStringLiteral("#8BC34A"),
                                QStringLiteral("#9C27B0"), QStringLiteral("#795548")};

// Whitespace alone counts as no value, and callers test the returned string with isEmpty. Text
// that does have content is returned untrimmed.
QString nonBlank(const std::optional<QString>& text) { return text && !text->trimmed().isEmpty() ? *text : QString(); }

// Noon keeps the instant well inside the local day, even where a clock change skips midnight.
qint64 nowOf(QDate today) { return QDateTime(today, QTime(12, 0)).toMSecsSinceEpoch(); }

template <typename Row, typename Id, typename Label>
QList<ui::OptionValue> optionsOf(const std::vector<Row>& rows, Id id, Label label)
{
    QList<ui::OptionValue> out;
    for (const Row& r : rows)
        out.append(ui::OptionValue{QVariant::fromValue(id(r)), label(r), QString(), QString()});
    return out;
}

} // namespace

CategoryStatsNotifier::CategoryStatsNotifier(QObject* parent) : fw::ScreenViewModel(parent) {}

// The fallback is what the page shows while the provider has no value yet.
template <typename T>
T CategoryStatsNotifier::stateOf(const fw::Provider<T>& p, T fallback) const
{
    return inputs().valueOf(p).value_or(fallback);
}

void CategoryStatsNotifier::followInputs()
{
    // Each provider the getters below read through stateOf or valueOf has to be followed here, or
    // its change would not lead to inputsChanged.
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

// Emits the signal of each group in which something shown changed: the
// inputs move far more often than the page (every followed list, every
// reload), and each emission rebuilds the page's bindings. The ranking's
// rows announce their own changes.
void CategoryStatsNotifier::inputsChanged()
{
    // Comes first: the snapshot below copies the members this call fills.
    rebuild();
    Shown now{{dimension(), rangeKind(), offset(), flatten(), smoothing()},
              m_period,
              periodLabel(),
              {resultLoading(), resultError(), hasResult()},
              m_summary,
              m_trend,
              m_uncategorized,
              m_flatTotalText,
              m_slices,
              filter(),
              filterOptions()};
    // m_shown takes the new state before the first signal, so if a handler sets off another
    // inputsChanged, that one compares with what is being announced now. On the first call there
    // is no earlier snapshot and each group is emitted.
    const std::optional<Shown> before = std::exchange(m_shown, now);
    if (!before || before->choices != now.choices)
        emit choicesChanged();
    if (!before || before->period != now.period || before->periodLabel != now.periodLabel)
        emit periodChanged();
    if (!before || before->status != now.status)
        emit statusChanged();
    // m_rowsMoved stands in for the ranking, which is not part of the snapshot.
    if (!before || before->summary != now.summary || before->trend != now.trend
        || before->uncategorized != now.uncategorized || before->flatTotalText != now.flatTotalText
        || before->slices != now.slices || m_rowsMoved)
        emit resultChanged();
    if (!before || before->filter != now.filter || before->filterOptions != now.filterOptions)
        emit filterChanged();
    rebuildDrill();
}

StatDimension CategoryStatsNotifier::dimension() const
{
    return stateOf(categoryStatsDimensionProvider, StatDimension::expense);
}

void CategoryStatsNotifier::setDimension(StatDimension dimension)
{
    // Whatever is not income is stored as expense, so the provider holds one of these two.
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
    // Any smoothing method other than none reads as on.
    return stateOf(categoryStatsOutlierSmoothingProvider, OutlierSmoothing::none) != OutlierSmoothing::none;
}

QString CategoryStatsNotifier::periodLabel() const
{
    if (!m_period.loaded)
        return QStringLiteral("加载中…");
    const QDate start = m_period.start;
    const QDate end = m_period.end;
    switch (rangeKind()) {
    case StatRangeKind::custom:
        // Both ends belong to the range, hence the added day: 2024-03-01 to 2024-03-31 is 30 days
        // apart and reads 31天.
        return QStringLiteral("%1 ~ %2 (%3天)")
            .arg(start.toString(QStringLiteral("yyyy-MM-dd")), end.toString(QStringLiteral("yyyy-MM-dd")))
            .arg(start.daysTo(end) + 1);
    case StatRangeKind::year: return QStringLiteral("%1年").arg(m_period.year);
    case StatRangeKind::month: break;
    }
    return QStringLiteral("%1年%2月").arg(m_period.year).arg(m_period.month);
}

bool CategoryStatsNotifier::resultLoading() const
{
    if (!container())
        return true;
    const fw::ProviderSnapshot s = container()->snapshot(categoryStatsResultProvider, false);
    // A provider that has not been created yet counts as loading, so the page does not take it for
    // an empty result.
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
    m_rowsMoved = false;
    m_categories.clear();
    if (const auto rows = inputs().valueOf(tagStatsCategoriesProvider))
        for (const db::RecordCategory& c : *rows)
            m_categories.emplace(c.id, c);

    // The default stays in place while no period is known, and periodLabel then shows its loading
    // text.
    m_period = CategoryStatsPeriod{};
    if (const auto p = inputs().valueOf(categoryStatsActivePeriodProvider))
        m_period = CategoryStatsPeriod{true, p->startDate(), p->endDate(), p->year(), p->month()};

    // Emptied while the result reloads or has failed, even if the provider still holds an older
    // value, so former figures do not appear under a newly chosen period.
    m_result =
        resultLoading() || !resultError().isEmpty() ? std::nullopt : inputs().valueOf(categoryStatsResultProvider);
    // All derived parts are cleared before the early return, so a missing result leaves nothing of
    // the previous one on the page.
    m_summary = CategoryStatsSummary{};
    m_trend.clear();
    m_uncategorized = CategoryStatsUncategorized{};
    m_slices.clear();
    m_flatTotalText.clear();
    if (!m_result) {
        m_rowsMoved = m_rows.setRows(QList<CategoryStatsRow>());
        return;
    }
    const CategoryStatsResult& r = *m_result;
    // Taken from the result, not from dimension(), so the labels match the figures they stand
    // beside.
    const bool income = r.dimension == StatDimension::income;
    const QString change =
        r.changeBasisPoints ? formatSignedTenthsPercentFromBasisPoints(*r.changeBasisPoints) : QStringLiteral("--");
    m_summary.totalText = formatCurrencyMinor(r.totalMinor);
    m_summary.totalLabel = income ? QStringLiteral("总收入") : QStringLiteral("总支出");
    m_summary.changeText = change;
    // The tone follows the sign of the printed text, so colour and text agree. The missing case is
    // tested first because its "--" also begins with a minus and would otherwise give -1.
    m_summary.changeTone = !r.changeBasisPoints ? 0
        : change.startsWith(QLatin1Char('+'))   ? 1
        : change.startsWith(QLatin1Char('-'))   ? -1
                                                : 0;
    m_summary.dailyAverageText = formatCurrencyMinor(r.dailyAverageMinor);
    m_summary.countText = QStringLiteral("%1 笔").arg(r.count);
    m_summary.elapsedText = QStringLiteral("%1 天").arg(r.elapsedDays);
    // The label carries the real amount while the bar's height comes from displayMinor, so a
    // capped bar still tells its full value.
    for (const TrendBucket& b : r.trendBuckets)
        m_trend.append(StatsTrendBucket{b.label, formatCurrencyMinor(b.amountMinor),
                                        b.displayMinor.convert_to<double>(), b.isCapped});
    rebuildRows(r);
}

// The look of a row (without its sub-categories): its category from the
// book's categories, else its own icon and the colour of the category found
// through its parent id.
CategoryStatsChildRow CategoryStatsNotifier::rowLook(const CategoryRowItem& row, bool isIncome) const
{
    const auto found = m_categories.find(row.categoryId);
    const db::RecordCategory* category = found != m_categories.end() ? &found->second : nullptr;
    // The category's own parent wins over the one the row names; -1 on either means none. A row
    // whose category is unknown can still find a parent through row.parentId.
    const qint64 parentKey = category && category->parentCatId != -1 ? category->parentCatId : row.parentId;
    const auto parentIt = parentKey != -1 ? m_categories.find(parentKey) : m_categories.end();
    const db::RecordCategory* parent = parentIt != m_categories.end() ? &parentIt->second : nullptr;
    QString icon = category ? nonBlank(category->icon) : QString();
    if (icon.isEmpty())
        icon = row.icon;
    // Own colour first, then the parent's. If both are blank, fill stays empty and the resolver is
    // given no colour at all instead of an empty string.
    QString fill = category ? nonBlank(category->colorFill) : QString();
    if (fill.isEmpty() && parent)
        fill = nonBlank(parent->colorFill);
    const QString parentIcon = parent ? parent->icon : QString();
    const icons::CategoryVisual visual = icons::resolveCategoryVisual(
        fill.isEmpty() ? std::nullopt : std::optional(fill), icon.isEmpty() ? std::nullopt : std::optional(icon),
        row.name, isIncome ? 1 : 0, parentIcon.isEmpty() ? std::nullopt : std::optional(parentIcon));
    // Filled by position, so the order here must match the fields of CategoryStatsChildRow.
    // `visual.color` is the resolved colour, while `fill` keeps the stored text and may be empty.
    return CategoryStatsChildRow{row.categoryId,
                                 row.name,
                                 icon,
                                 parentIcon,
                                 fill,
                                 visual.color,
                                 row.isDirect,
                                 row.count,
                                 formatCurrencyMinor(row.moneyMinor),
                                 row.moneyMinor > 0,
                                 row.ratioBasisPoints,
                                 formatBasisPoints(row.ratioBasisPoints)};
}

CategoryStatsRow CategoryStatsNotifier::rowOf(const CategoryRowItem& row, bool isIncome) const
{
    const CategoryStatsChildRow look = rowLook(row, isIncome);
    QList<CategoryStatsChildRow> children;
    for (const CategoryRowItem& child : row.children)
        children.append(rowLook(child, isIncome));
    // Also filled by position: the look's fields in their order, then the sub-categories.
    return CategoryStatsRow{look.categoryId, look.name,      look.iconKey,       look.parentIconKey, look.colorHex,
                            look.color,      look.isDirect,  look.count,         look.amountText,    look.positive,
                            look.ratio,      look.ratioText, std::move(children)};
}

// Fills the ranking, the ring and the uncategorized entry from one result. The ranking takes each
// row, the ring only positive amounts, so the two lists can differ in length and must not share an
// index.
void CategoryStatsNotifier::rebuildRows(const CategoryStatsResult& r)
{
    const bool income = r.dimension == StatDimension::income;
    const bool flat = flatten();
    const std::vector<CategoryRowItem>& rows = flat ? r.flatRows : r.rows;
    m_flatTotalText = formatCurrencyMinor(r.flatTotalMinor);
    std::vector<BigInt> amounts;
    QList<StatsDonutSlice> slices;
    QList<CategoryStatsRow> shown;
    QString lastColor;
    for (size_t i = 0; i < rows.size(); ++i) {
        CategoryStatsRow row = rowOf(rows[i], income);
        // The flat view ranks sub-categories as rows of their own, so nesting them here would show
        // them twice.
        if (flat)
            row.children.clear();
        // Copied now because the row is moved into the list on the next line.
        const QColor rowColor = row.color;
        shown.append(std::move(row));
        // A row at zero or below, for instance when refunds outweigh spending, stays in the
        // ranking but has no area to draw.
        if (rows[i].moneyMinor <= 0)
            continue;
        QString color = rowColor.name();
        // Compared with the colour the previous slice was given, not with its row's own. With
        // three rows of one colour C at 0, 1 and 2, the first keeps C, the second takes palette
        // entry 1 and the third may use C again. The index wraps over the eight entries, so row 9
        // would also take entry 1.
        if (!slices.isEmpty() && color == lastColor)
            color = kSlicePalette[int(i % kSlicePalette.size())];
        lastColor = color;
        // amounts and slices grow together, one entry each, which the assignment of the shares
        // below relies on.
        amounts.push_back(rows[i].moneyMinor);
        slices.append(StatsDonutSlice{rows[i].name, formatBasisPoints(rows[i].ratioBasisPoints), color});
    }
    // One bill is enough for the entry to show, even when its amount is not positive.
    if (r.uncategorized && r.uncategorized->count > 0) {
        const UncategorizedRowItem& u = *r.uncategorized;
        m_uncategorized =
            CategoryStatsUncategorized{u.label, u.count, formatCurrencyMinor(u.moneyMinor), u.ratioText()};
        // Only the grouped ring gets this slice. Its colour is left empty, so the page has to
        // supply one.
        if (!flat && u.moneyMinor > 0) {
            amounts.push_back(u.moneyMinor);
            slices.append(StatsDonutSlice{u.label, u.ratioText(), QString()});
        }
    }
    // Split over the drawn amounts alone, while the text of a slice keeps its row's own ratio.
    // With rows of 300, 100 and -50 the ring divides 400, so arc and printed share need not be
    // equal.
    const std::vector<int> parts = splitBasisPoints(amounts);
    for (qsizetype i = 0; i < slices.size(); ++i)
        slices[i].basisPoints = parts[size_t(i)];
    m_slices = std::move(slices);
    m_rowsMoved = m_rows.setRows(shown);
}

// ---- the period bar ----------------------------------------------------------------------------------

fw::PeriodMark CategoryStatsNotifier::currentPeriod() const
{
    return fw::PeriodMark::of(nowOf(inputs().localDate()), stateOf(statsStartDayProvider, 1));
}

void CategoryStatsNotifier::chooseRangeKind(StatRangeKind kind)
{
    // A custom range needs its two dates, so it can be entered only through chooseCustomRange.
    if (!container() || kind == StatRangeKind::custom)
        return;
    container()->setState(categoryStatsRangeKindProvider,
                          kind == StatRangeKind::year ? StatRangeKind::year : StatRangeKind::month);
    // The offset counts in units of the chosen kind: three months back would turn into three years
    // back if it outlived the switch.
    MonthOffset::reset(*container(), categoryStatsOffsetProvider);
}

void CategoryStatsNotifier::chooseCustomRange(const QDate& start, const QDate& end)
{
    // The dates are checked before either provider is written, so an invalid one leaves the former
    // kind and range in place.
    if (!container() || !start.isValid() || !end.isValid())
        return;
    container()->setState(categoryStatsRangeKindProvider, StatRangeKind::custom);
    container()->setState(categoryStatsCustomRangeProvider,
                          std::optional<StatsCustomRange>(StatsCustomRange{start, end}));
}

void CategoryStatsNotifier::previousPeriod()
{
    // A custom range has fixed dates and does not move by offset, so stepping is ignored there;
    // nextPeriod does the same.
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
    // The picked year is stored as an offset from the period that holds today. The start day takes
    // part because it decides which period today falls in; pickMonth works alike.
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

// Brings the page back to the current period. A custom range turns into month, but a year view
// stays a year view, and filter, smoothing and dimension are kept. Both writes are skipped when
// there is nothing to change.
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

CategoryStatsFilter CategoryStatsNotifier::filter() const
{
    // An absent set leaves its list empty, so the sheet sees an empty list for "no restriction";
    // the setters below turn an empty list back into an absent set.
    const FilterConfigState f = stateOf(categoryStatsFilterConfigProvider, FilterConfigState());
    CategoryStatsFilter out;
    if (f.selectedBookIds)
        out.books = QList<qint64>(f.selectedBookIds->begin(), f.selectedBookIds->end());
    if (f.selectedAssetIds)
        out.assets = QList<qint64>(f.selectedAssetIds->begin(), f.selectedAssetIds->end());
    if (f.selectedTagIds)
        out.tags = QStringList(f.selectedTagIds->begin(), f.selectedTagIds->end());
    out.includeExcludeBudget = f.includeExcludeBudget;
    return out;
}

CategoryFilterOptions CategoryStatsNotifier::filterOptions() const
{
    // Shared by the three option lists: each gives its provider, its failure text and a way to
    // turn rows into options. Without a container the field is returned blank, neither loading nor
    // failed.
    auto field = [this](const auto& provider, const QString& failure, auto options) {
        CategoryFilterField out;
        if (!container())
            return out;
        const fw::ProviderSnapshot s = container()->snapshot(provider, false);
        // The failure is tested before the value, so a list that failed to reload shows its
        // message even if older rows are still held.
        if (s.status == fw::ProviderStatus::error)
            out.error = failure;
        else if (const auto rows = inputs().valueOf(provider))
            out.options = options(*rows);
        else
            out.loading = true;
        return out;
    };
    CategoryFilterOptions out;
    out.books = field(booksProvider, QStringLiteral("加载账本失败"), [](const auto& rows) {
        return optionsOf(
            rows, [](const db::AccountBook& b) { return b.id; }, [](const db::AccountBook& b) { return b.name; });
    });
    out.assets = field(assetsProvider, QStringLiteral("加载账户失败"), [](const auto& rows) {
        return optionsOf(
            rows, [](const db::Asset& a) { return a.id; }, [](const db::Asset& a) { return a.name; });
    });
    out.tags = field(activeTagsProvider, QStringLiteral("加载标签失败"), [](const auto& rows) {
        std::vector<db::Tag> plain;
        // Hidden tags and those whose parent field is 1 are not offered.
        for (const db::Tag& t : rows)
            if (t.parent != 1 && !t.hidden)
                plain.push_back(t);
        return optionsOf(
            plain, [](const db::Tag& t) { return t.tagId; }, [](const db::Tag& t) { return t.name; });
    });
    return out;
}

void CategoryStatsNotifier::setFilterBooks(const QList<qint64>& ids)
{
    if (!container())
        return;
    const std::vector<qint64> books(ids.begin(), ids.end());
    FilterConfigState::Changes ch;
    // An empty pick raises the clear flag, because an empty vector is still a present value and
    // not the same as no restriction.
    ch.clearBookIds = books.empty();
    ch.selectedBookIds = books;
    // Copied from the current state, so the account, tag and budget choices survive a change of
    // books.
    container()->setState(categoryStatsFilterConfigProvider,
                          stateOf(categoryStatsFilterConfigProvider, FilterConfigState()).copyWith(ch));
}

void CategoryStatsNotifier::setFilterAssets(const QList<qint64>& ids)
{
    if (!container())
        return;
    // A QSet drops duplicates and keeps no order, so filter() may list the ids in another order
    // than they were picked.
    const QSet<qint64> assets(ids.begin(), ids.end());
    FilterConfigState::Changes ch;
    ch.clearAssetIds = assets.isEmpty();
    ch.selectedAssetIds = assets;
    container()->setState(categoryStatsFilterConfigProvider,
                          stateOf(categoryStatsFilterConfigProvider, FilterConfigState()).copyWith(ch));
}

void CategoryStatsNotifier::setFilterTags(const QStringList& ids)
{
    if (!container())
        return;
    const QSet<QString> tags(ids.begin(), ids.end());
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
    // A plain yes or no has no absent state, so unlike the id lists it needs no clear flag.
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

// Tests a row before its children, so where a parent and a child carry the same id the parent with
// its full total is returned. The pointer leads into `rows` and is valid only as long as that
// vector stays unchanged.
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

// Needs a present m_result, and a bill out of that very result, since entryOf looks the entry up
// there. drilldown calls it only after checking for the result.
CategoryDrillBill CategoryStatsNotifier::billOf(const CategoryBill& bill, const QString& title, bool uncategorizedMode,
                                                const CategoryStatsChildRow& pageLook) const
{
    const StatEntry& e = m_result->entryOf(bill);
    const auto cat = e.recordCatId != -1 ? m_categories.find(e.recordCatId) : m_categories.end();
    const db::RecordCategory* category = cat != m_categories.end() ? &cat->second : nullptr;
    const auto par =
        category && category->parentCatId != -1 ? m_categories.find(category->parentCatId) : m_categories.end();
    const db::RecordCategory* parent = par != m_categories.end() ? &par->second : nullptr;
    QString label;
    // A bill whose category is unknown borrows the page's title, except on the uncategorized page,
    // where the label stays empty. A known sub-category B under A reads "A · B".
    if (!category)
        label = uncategorizedMode ? QString() : title;
    else
        label = parent ? parent->name + QStringLiteral(" · ") + category->name : category->name;
    QString fill = category ? nonBlank(category->colorFill) : QString();
    if (fill.isEmpty() && parent)
        fill = nonBlank(parent->colorFill);
    // Last resort after the category and its parent: the colour of the page the bill is listed on.
    if (fill.isEmpty())
        fill = pageLook.colorHex;
    // A negative amount marks a refund only for expense and income; for other record types the
    // sign says nothing of the kind.
    const bool refund =
        (e.type == ledger::RecordType::expense || e.type == ledger::RecordType::income) && e.moneyMinor < 0;
    CategoryDrillBill out;
    out.recordId = e.recordId;
    out.title = e.remark.isEmpty() ? title : e.remark;
    out.subtitle = QDateTime::fromMSecsSinceEpoch(e.recordTime).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    // Millisecond times are far below 2^53, so the double holds them exactly and sorting by it is
    // reliable.
    out.timeMs = double(e.recordTime);
    // The double serves for sorting in rebuildDrill; the text is formatted from the exact amount.
    out.amount = bill.amountMinor.convert_to<double>();
    out.amountText = formatCurrencyMinor(bill.amountMinor);
    out.categoryLabel = label;
    out.recordType = int(ledger::recordTypeCode(e.type));
    out.subType = int(e.subType);
    out.refund = refund;
    out.iconKey = category ? category->icon : pageLook.iconKey;
    out.parentIconKey = parent ? parent->icon : QString();
    out.colorHex = fill;
    return out;
}

// Builds the head of the page for one category, and its bills too when billsOut is given; a null
// pointer skips them. Bills are appended in the row's order, and sorting is left to rebuildDrill.
CategoryDrilldown CategoryStatsNotifier::drilldown(int categoryId, QList<CategoryDrillBill>* billsOut) const
{
    CategoryDrilldown out;
    out.ready = m_result.has_value();
    out.categoryId = categoryId;
    if (!m_result) {
        out.title = QStringLiteral("分类明细");
        return out;
    }
    const CategoryStatsResult& r = *m_result;
    // -1 is the id of the uncategorized page; elsewhere in this code it means "no category" as
    // well.
    const bool uncategorizedMode = categoryId == -1;
    const bool income = r.dimension == StatDimension::income;
    const CategoryRowItem* row = nullptr;
    const UncategorizedRowItem* u = nullptr;
    QString title;
    if (uncategorizedMode) {
        u = r.uncategorized ? &*r.uncategorized : nullptr;
        title = u ? u->label : QStringLiteral("未分类");
    } else {
        // Looks in the view on screen first, then in the other one. An open page thus keeps its
        // category when flatten is switched, even if the id appears in only one of the lists.
        row = flatten() ? findFlat(r.flatRows, categoryId) : findInFirstLevel(r.rows, categoryId);
        if (!row)
            row = flatten() ? findInFirstLevel(r.rows, categoryId) : findFlat(r.flatRows, categoryId);
        title = row ? row->name : QStringLiteral("分类明细");
    }
    if (row) {
        out.look = rowLook(*row, income);
        if (!uncategorizedMode)
            for (const CategoryRowItem& child : row->children)
                out.children.append(rowLook(child, income));
    }
    static const CategoryBillList kNoBills;
    // The three operands are lvalues of one type, so this binds a reference without copying the
    // bills; the static empty list gives it something lasting to refer to when nothing was found.
    const CategoryBillList& bills = row ? row->bills : u ? u->bills : kNoBills;
    if (billsOut) {
        billsOut->reserve(qsizetype(bills.size()));
        for (const CategoryBill& bill : bills)
            billsOut->append(billOf(bill, title, uncategorizedMode, out.look));
    }
    // Stays empty when neither a row nor the uncategorized entry was found, and the share then
    // reads "--" instead of zero.
    std::optional<int> share;
    if (row)
        share = row->ratioBasisPoints;
    else if (u)
        share = u->ratioBasisPoints;
    out.title = title;
    out.uncategorized = uncategorizedMode;
    // Differs from `ready`: after a change of period the result can be there and yet have no entry
    // for this category.
    out.found = row != nullptr || u != nullptr;
    out.isIncome = income;
    out.totalText = formatCurrencyMinor(row ? row->moneyMinor : u ? u->moneyMinor : BigInt(0));
    out.shareText = share ? formatBasisPoints(*share) : QStringLiteral("--");
    out.count = row ? row->count : u ? u->count : 0;
    return out;
}

void CategoryStatsNotifier::setDrillCategoryId(int categoryId)
{
    // m_drillId starts without a value, which equals no number, so even a first call with -1 goes
    // through.
    if (m_drillId == categoryId)
        return;
    m_drillId = categoryId;
    rebuildDrill();
}

void CategoryStatsNotifier::setDrillByAmount(bool byAmount)
{
    if (m_drillByAmount == byAmount)
        return;
    // The comparison is signed: by amount, bills of 20, -30 and 50 come out as 50, 20, -30.
    m_drillByAmount = byAmount;
    rebuildDrill();
}

void CategoryStatsNotifier::rebuildDrill()
{
    // Until a page has set its category, the calls from inputsChanged end here and cost nothing.
    if (!m_drillId)
        return;
    QList<CategoryDrillBill> bills;
    m_drill = drilldown(*m_drillId, &bills);
    // Newest first, or largest first; bills that tie keep the row's order.
    if (m_drillByAmount)
        std::stable_sort(bills.begin(), bills.end(),
                         [](const CategoryDrillBill& a, const CategoryDrillBill& b) { return a.amount > b.amount; });
    else
        std::stable_sort(bills.begin(), bills.end(),
                         [](const CategoryDrillBill& a, const CategoryDrillBill& b) { return a.timeMs > b.timeMs; });
    // The record id is handed over as each bill's key.
    m_drillBills.setRows(bills, [](const CategoryDrillBill& b) { return b.recordId; });
    // The bills are not part of this comparison, since they go to their own model. The sort order
    // is, so switching it emits drillChanged even when the head stays the same.
    auto now = std::tuple{*m_drillId, m_drillByAmount, m_drill};
    if (m_shownDrill != now) {
        m_shownDrill = std::move(now);
        emit drillChanged();
    }
}

} // namespace zm::stats
