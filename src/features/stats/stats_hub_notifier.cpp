/*
 * Builds the hub's cards from provider values and tells QML which of them changed. A change of
 * input runs inputsChanged, which rebuilds the period, the card states, the category map and then
 * each card, before announce compares the result with what was last shown and emits a signal per
 * changed group. The expand setters rebuild just their own card from the same members. The period
 * controls write to providers and leave the cards alone; the new values come back through the
 * followed inputs. Rebuild order matters, since the cards read m_period, m_cards and m_categories.
 */
#include "features/stats/stats_hub_notifier.h"

#include "domain/stats/share_split.h"
#include "features/stats/stats_chart_values.h"
#include "features/stats/tag_stats_providers.h"
#include "ui/icons/visual_resolution.h"
#include "ui/kit/display_format.h"

#include <QDateTime>

#include <utility>

namespace zm::stats {

using ui::formatCurrencyMinor;
using ui::formatMinor;

namespace {

// The collapsed sizes serve twice: they cut the row lists, and a card with no more items than this
// gets no expand button.
constexpr int kHubCategoryRowsCollapsed = 6;
constexpr int kHubTopBillsCollapsed = 10;
constexpr int kHubTopFive = 5;

// Text that is more than white space comes back untrimmed; a missing or blank one becomes empty,
// so callers need a single isEmpty() test.
QString hubNonBlank(const std::optional<QString>& text)
{
    return text && !text->trimmed().isEmpty() ? *text : QString();
}

// Turns the empty string back into "no value" for the visual resolvers, which take optionals.
std::optional<QString> hubOptional(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// "¥50.00" / "-¥50.00" of a signed amount.
QString hubSignedCurrency(const BigInt& amount)
{
    // The minus goes before the currency sign, so formatMinor is handed the positive amount.
    return amount < 0 ? QStringLiteral("-¥") + formatMinor(-amount) : QStringLiteral("¥") + formatMinor(amount);
}

// A card value with its loading and failure state.
template <typename Card>
Card hubState(bool loading, const QString& error)
{
    // The other fields keep their defaults, so a card that is loading or failed carries nothing
    // over from its last build.
    Card card;
    card.loading = loading;
    card.error = error;
    return card;
}

} // namespace

StatsHubNotifier::StatsHubNotifier(QObject* parent)
    : fw::ScreenViewModel(parent), m_period(ledger::BillingPeriod::containing(QDateTime::currentMSecsSinceEpoch(), 1))
{
    // Every card rebuilds on each change: a refresh's burst builds them once.
    foldDeferredInputChanges();
}

template <typename T>
T StatsHubNotifier::stateOf(const fw::Provider<T>& p, T fallback) const
{
    return inputs().valueOf(p).value_or(fallback);
}

// Empty while `p` has a value or loads; else the failure's message, or the
// general text when it has none.
template <typename T>
QString StatsHubNotifier::errorOf(const fw::Provider<T>& p) const
{
    // Without a container there is no failure to report, so the cards built from it show as
    // loading.
    if (!container())
        return QString();
    const fw::ProviderSnapshot s = container()->snapshot(p, false);
    if (s.status != fw::ProviderStatus::error)
        return QString();
    return s.errorMessage.isEmpty() ? QStringLiteral("操作未完成，请重试。") : s.errorMessage;
}

// The current moment, held to the date the inputs report. If that date is not the system's, for
// example 31 March while the clock has passed into 1 April, noon of the reported date is used, so
// every period calculation here stays on the reported day.
qint64 StatsHubNotifier::nowMs() const
{
    const QDate today = inputs().localDate();
    return today == QDate::currentDate() ? QDateTime::currentMSecsSinceEpoch()
                                         : QDateTime(today, QTime(12, 0)).toMSecsSinceEpoch();
}

// The billing month starts on day 1 until the setting has a value.
int StatsHubNotifier::startDay() const { return stateOf(statsStartDayProvider, 1); }

// The annual report is not in this list because its provider depends on book, start day and year;
// rebuildMonthly follows it once that key is known. Categories and assets are followed for the
// names, icons and colours that the cards look up by id.
void StatsHubNotifier::followInputs()
{
    inputs().follow(statsHubGranularityProvider);
    inputs().follow(statsHubOffsetProvider);
    inputs().follow(statsHubDimensionProvider);
    inputs().follow(statsStartDayProvider);
    inputs().follow(statsHubActivePeriodProvider);
    inputs().follow(statsHubSummaryProvider);
    inputs().follow(statsHubCategoryOverviewProvider);
    inputs().follow(statsHubTopBillsProvider);
    inputs().follow(statsHubAccountRankingProvider);
    inputs().follow(statsHubLinkedTagRankingsProvider);
    inputs().follow(tagStatsCategoriesProvider);
    inputs().follow(assetsProvider);
}

// The cards must be rebuilt first, as announce compares the finished members.
void StatsHubNotifier::inputsChanged()
{
    rebuild();
    announce();
}

// Emits the signal of each group in which something shown changed (the
// inputs move far more often than the cards).
void StatsHubNotifier::announce()
{
    // The trend index is not part of this snapshot; its changes are signalled where they happen.
    // The category and bill row lists are not either: they reach their models through setRows.
    Shown now{ShownPeriod{granularity(), dimension(), offset(), periodLabel(), year(), month(), bookTitle()},
              m_summary,
              m_overview,
              m_category,
              m_topBills,
              m_monthly,
              m_tags,
              m_accounts,
              {m_cards.categoryExpanded, m_cards.topBillsExpanded, m_cards.monthlyShowAllMonths}};
    // The new snapshot is stored before any signal goes out, so a slot that calls a setter here is
    // compared with the current state and not with the old one. On the first call `before` is
    // empty and every group is signalled.
    const std::optional<Shown> before = std::exchange(m_shown, now);
    if (!before || before->period != now.period)
        emit periodChanged();
    if (!before || before->summary != now.summary)
        emit summaryChanged();
    if (!before || before->overview != now.overview)
        emit overviewChanged();
    if (!before || before->category != now.category)
        emit categoryChanged();
    if (!before || before->topBills != now.topBills)
        emit topBillsChanged();
    if (!before || before->monthly != now.monthly)
        emit monthlyChanged();
    if (!before || before->tags != now.tags)
        emit tagsChanged();
    if (!before || before->accounts != now.accounts)
        emit accountsChanged();
    if (!before || before->cardStates != now.cardStates)
        emit cardStatesChanged();
}

StatRangeKind StatsHubNotifier::granularity() const
{
    // Month is the fallback until the provider has a value.
    return stateOf(statsHubGranularityProvider, StatRangeKind::month);
}
StatDimension StatsHubNotifier::dimension() const { return stateOf(statsHubDimensionProvider, StatDimension::expense); }
int StatsHubNotifier::offset() const { return int(stateOf(statsHubOffsetProvider, qint64(0))); }

// Whatever is not income is stored as expense, so an unexpected code from QML cannot reach the
// provider.
void StatsHubNotifier::setDimension(StatDimension dimension)
{
    if (container())
        container()->setState(statsHubDimensionProvider,
                              dimension == StatDimension::income ? StatDimension::income : StatDimension::expense);
}

// The period is the one from the last rebuild, while the granularity is read from the provider at
// the moment of the call.
QString StatsHubNotifier::periodLabel() const { return hubPeriodLabel(granularity(), m_period); }

// Without a book, or with an unnamed one, the page's general title is used.
QString StatsHubNotifier::bookTitle() const
{
    const std::optional<db::AccountBook> book = inputs().currentBook();
    return book && !book->name.isEmpty() ? book->name : QStringLiteral("统计");
}

// ---- card states -------------------------------------------------------------------------------------

void StatsHubNotifier::setTrendIndex(int index)
{
    // A negative index means that no point is selected; all of them become the same empty state,
    // so going from -1 to -2 emits nothing.
    const std::optional<int> next = index >= 0 ? std::optional<int>(index) : std::nullopt;
    if (next == m_cards.trendSelectedIndex)
        return;
    m_cards.trendSelectedIndex = next;
    emit trendIndexChanged();
}

// Rebuilds just this card, from the provider values at hand. The announce that follows signals
// both the card and the card states if they changed.
void StatsHubNotifier::setCategoryExpanded(bool on)
{
    m_cards.categoryExpanded = on;
    rebuildCategory();
    announce();
}

// Works as setCategoryExpanded does: the flag must be set before the rebuild, which reads it to
// decide how many bills to list.
void StatsHubNotifier::setTopBillsExpanded(bool on)
{
    m_cards.topBillsExpanded = on;
    rebuildTopBills();
    announce();
}

// Affects which months are listed and the button's text; the year's totals come from the whole
// report either way.
void StatsHubNotifier::setMonthlyShowAll(bool on)
{
    m_cards.monthlyShowAllMonths = on;
    rebuildMonthly();
    announce();
}

// The cards' states after new inputs: StatsHubCardStates::rebuilt.
void StatsHubNotifier::applyCardInputs()
{
    // Needs the new m_period, whose year is part of the inputs, and must run before the cards are
    // built, since they read the expanded flags.
    const StatsHubCardInputs now{dimension(), granularity(), m_period.year()};
    // On the first run there are no earlier inputs to compare with, so the states stay as they
    // are.
    if (m_cardInputs) {
        const std::optional<int> trend = m_cards.trendSelectedIndex;
        m_cards = m_cards.rebuilt(*m_cardInputs, now);
        // The selection can be changed by `rebuilt` without going through setTrendIndex, so its
        // signal is sent from here as well.
        if (trend != m_cards.trendSelectedIndex)
            emit trendIndexChanged();
    }
    m_cardInputs = now;
}

// ---- shaping -----------------------------------------------------------------------------------------

void StatsHubNotifier::rebuild()
{
    const std::optional<ledger::BillingPeriod> active = inputs().valueOf(statsHubActivePeriodProvider);
    // While the active period has no value, the same kind of period is worked out from
    // granularity, offset and start day, so labels and the monthly card have one to use.
    m_period = active ? *active
                      : statsHubPeriod(granularity(), stateOf(statsHubOffsetProvider, qint64(0)), startDay(), nowMs());
    applyCardInputs();
    // Rebuilt from scratch so that categories gone from the source do not linger. The map stays in
    // place between rebuilds for the setters that rebuild a single card. For a repeated id,
    // emplace keeps the first.
    m_categories.clear();
    if (const auto rows = inputs().valueOf(tagStatsCategoriesProvider))
        for (const db::RecordCategory& c : *rows)
            m_categories.emplace(c.id, c);
    rebuildSummary();
    rebuildOverview();
    rebuildCategory();
    rebuildTopBills();
    rebuildMonthly();
    rebuildTags();
    rebuildAccounts();
}

// Sets the pattern of the cards: a failure gives the error text, no value and no failure gives
// loading, and a value fills the rest. A failure counts before any value.
void StatsHubNotifier::rebuildSummary()
{
    const QString error = errorOf(statsHubSummaryProvider);
    const std::optional<ledger::IncomeExpense> s =
        error.isEmpty() ? inputs().valueOf(statsHubSummaryProvider) : std::nullopt;
    m_summary = hubState<StatsHubSummary>(!s && error.isEmpty(),
                                          error.isEmpty() ? QString() : QStringLiteral("加载收支概览失败：") + error);
    if (!s)
        return;
    // The balance can be negative, which the plain currency formatter is not used for;
    // hubSignedCurrency places the sign.
    const BigInt balance = s->incomeSumMinor - s->expenseSumMinor;
    m_summary.expenseText = formatCurrencyMinor(s->expenseSumMinor);
    m_summary.incomeText = formatCurrencyMinor(s->incomeSumMinor);
    m_summary.balanceText = hubSignedCurrency(balance);
    m_summary.balanceNegative = balance < 0;
}

void StatsHubNotifier::rebuildOverview()
{
    const QString error = errorOf(statsHubCategoryOverviewProvider);
    const std::optional<CategoryStatsResult> r =
        error.isEmpty() ? inputs().valueOf(statsHubCategoryOverviewProvider) : std::nullopt;
    m_overview = hubState<StatsHubOverview>(!r && error.isEmpty(),
                                            error.isEmpty() ? QString() : QStringLiteral("加载趋势失败：") + error);
    if (!r)
        return;
    // No change ratio means there is nothing to compare with, which is shown as "--" and not as
    // zero percent.
    const QString change =
        r->changeBasisPoints ? formatSignedTenthsPercentFromBasisPoints(*r->changeBasisPoints) : QStringLiteral("--");
    // The last two texts go in with one arg call, so a percent sign in the first is not taken for
    // a place marker when the second is filled in.
    m_overview.strip = QStringLiteral("%1共 %2 笔 · 日均 %3 · 较上期 %4")
                           .arg(r->dimension == StatDimension::income ? QStringLiteral("收入") : QStringLiteral("支出"))
                           .arg(r->count)
                           .arg(formatCurrencyMinor(r->dailyAverageMinor), change);
    QList<StatsTrendBucket> buckets;
    // The text states the bucket's real amount, while the line is drawn at displayMinor, which may
    // differ from it. The conversion to double is for drawing alone.
    for (const TrendBucket& b : r->trendBuckets)
        buckets.append(
            StatsTrendBucket{b.label, formatCurrencyMinor(b.amountMinor), b.displayMinor.convert_to<double>(), false});
    m_overview.buckets = std::move(buckets);
}

// Fills three views of the same result: the row list, which is cut when collapsed, the donut,
// which takes in every positive row even then, and the button with the total. Reads the same
// provider as rebuildOverview, so both cards load and fail together.
void StatsHubNotifier::rebuildCategory()
{
    const bool income = dimension() == StatDimension::income;
    const QString error = errorOf(statsHubCategoryOverviewProvider);
    const std::optional<CategoryStatsResult> r =
        error.isEmpty() ? inputs().valueOf(statsHubCategoryOverviewProvider) : std::nullopt;
    m_category = hubState<StatsHubCategory>(!r && error.isEmpty(),
                                            error.isEmpty() ? QString() : QStringLiteral("加载分类排行失败：") + error);
    m_category.title = income ? QStringLiteral("收入分类排行") : QStringLiteral("支出分类排行");
    m_category.emptyText = income ? QStringLiteral("当期暂无分类收入") : QStringLiteral("当期暂无分类支出");
    QList<StatsHubCategoryRow> rows;
    if (!r) {
        // The row model lives outside m_category, so it has to be emptied by hand; otherwise old
        // rows would stay beside the loading or error state.
        m_categoryRows.setRows(rows);
        return;
    }
    std::vector<IndexedColor> sliceColors;
    std::vector<BigInt> amounts;
    QList<StatsDonutSlice> slices;
    for (size_t i = 0; i < r->rows.size(); ++i) {
        const CategoryRowItem& row = r->rows[i];
        const auto found = m_categories.find(row.categoryId);
        const db::RecordCategory* cat = found != m_categories.end() ? &found->second : nullptr;
        // The category's own icon comes first; the one carried by the row covers a category that
        // is missing from the map or has no icon.
        QString icon = cat ? hubNonBlank(cat->icon) : QString();
        if (icon.isEmpty())
            icon = row.icon;
        // `fill` is the stored colour and may be empty; look.color is the resolved one, which the
        // slices also use.
        const QString fill = cat ? hubNonBlank(cat->colorFill) : QString();
        const icons::CategoryVisual look =
            icons::resolveCategoryVisual(hubOptional(fill), hubOptional(icon), row.name, income ? 1 : 0);
        // The loop goes on past the collapsed limit because the later rows are still needed for
        // the donut.
        if (int(i) < kHubCategoryRowsCollapsed || m_cards.categoryExpanded)
            rows.append(StatsHubCategoryRow{row.categoryId, row.name, icon, fill, look.color, row.count,
                                            formatCurrencyMinor(row.moneyMinor) + QStringLiteral(" (")
                                                + formatBasisPoints(row.ratioBasisPoints) + QStringLiteral(")"),
                                            row.ratioBasisPoints});
        // A ring cannot show a zero or negative part. The three lists grow together and share
        // their index, while rowIndex keeps the position among all rows: if row 2 is zero, row 3
        // becomes slice 2 with rowIndex 3.
        if (row.moneyMinor > 0) {
            sliceColors.push_back(IndexedColor{int(i), look.color});
            amounts.push_back(row.moneyMinor);
            slices.append(StatsDonutSlice{row.name, formatBasisPoints(row.ratioBasisPoints), QString()});
        }
    }
    const std::vector<QColor> colors = hubSliceColors(sliceColors);
    // Must run before the uncategorised slice is added: until then colours and slices are equal in
    // number, and that slice is meant to keep its empty colour.
    for (int i = 0; i < int(colors.size()); ++i)
        slices[i].color = colors[size_t(i)].name();
    const bool hasUncategorized = r->uncategorized && r->uncategorized->count > 0;
    // The uncategorised part can have a row without a slice, when it has records but its sum is
    // not positive.
    if (hasUncategorized && r->uncategorized->moneyMinor > 0) {
        amounts.push_back(r->uncategorized->moneyMinor);
        slices.append(StatsDonutSlice{r->uncategorized->label, r->uncategorized->ratioText(), QString()});
    }
    // The shares are split from the amounts actually drawn, so the parts belong to the ring as
    // shown. The ratio text stays that of the row and matches the list.
    const std::vector<int> parts = splitBasisPoints(amounts);
    for (qsizetype i = 0; i < slices.size(); ++i)
        slices[i].basisPoints = parts[size_t(i)];
    const int itemCount = int(r->rows.size()) + (hasUncategorized ? 1 : 0);
    // The uncategorised row comes last and takes a free place when collapsed. With 5 rows it is
    // shown and itemCount 6 needs no button; with 6 rows it is hidden and the button offers all 7.
    if (hasUncategorized && (m_cards.categoryExpanded || rows.size() < kHubCategoryRowsCollapsed)) {
        const UncategorizedRowItem& u = *r->uncategorized;
        m_category.uncategorized = StatsHubUncategorizedRow{true, u.label, u.count,
                                                            formatCurrencyMinor(u.moneyMinor) + QStringLiteral(" (")
                                                                + u.ratioText() + QStringLiteral(")"),
                                                            u.ratioBasisPoints};
    }
    m_categoryRows.setRows(rows);
    m_category.slices = std::move(slices);
    m_category.itemCount = itemCount;
    m_category.totalLabel = income ? QStringLiteral("总收入") : QStringLiteral("总支出");
    m_category.totalText = formatCurrencyMinor(r->totalMinor);
    // Counts the uncategorised row but not the cut, so the number is what the list holds once
    // expanded.
    m_category.buttonText = itemCount <= kHubCategoryRowsCollapsed ? QString()
        : m_cards.categoryExpanded                                 ? QStringLiteral("收起")
                                   : QStringLiteral("展开全部 (%1 项)").arg(itemCount);
}

// Joins each ranked bill with its entry, category, parent category and account. Any of the lookups
// for names may miss, and the bill is still listed with what is known.
void StatsHubNotifier::rebuildTopBills()
{
    const bool income = dimension() == StatDimension::income;
    const QString error = errorOf(statsHubTopBillsProvider);
    const std::optional<RankedPeriodBills> r =
        error.isEmpty() ? inputs().valueOf(statsHubTopBillsProvider) : std::nullopt;
    m_topBills = hubState<StatsHubTopBills>(!r && error.isEmpty(),
                                            error.isEmpty() ? QString() : QStringLiteral("加载单笔排行失败：") + error);
    m_topBills.title = income ? QStringLiteral("当期单笔收入排行") : QStringLiteral("当期单笔支出排行");
    m_topBills.emptyText = income ? QStringLiteral("当期暂无单笔收入记录") : QStringLiteral("当期暂无单笔支出记录");
    QList<StatsHubBill> rows;
    if (!r) {
        // Clears the separate row model, as in rebuildCategory.
        m_topBillRows.setRows(rows);
        return;
    }
    // Without a value for the assets the map stays empty and the subtitles show the time alone.
    std::map<qint64, QString> accountNames;
    if (const auto assets = inputs().valueOf(assetsProvider))
        for (const db::Asset& a : *assets)
            accountNames.emplace(a.id, a.name);
    // The bills are taken in the order given, so stopping at the limit leaves the first ten.
    for (const RankedPeriodBill& ranked : r->bills) {
        if (!m_cards.topBillsExpanded && rows.size() >= kHubTopBillsCollapsed)
            break;
        // A ranked bill holds no entry of its own, just a position in `entries`; the two must come
        // from the same result.
        const StatEntry& e = (*r->entries)[ranked.bill.entryIndex];
        // -1 stands for no category. An id that the map does not hold ends the same way, and
        // topBillLabel then falls back to the record type.
        const auto cat = e.recordCatId != -1 ? m_categories.find(e.recordCatId) : m_categories.end();
        const db::RecordCategory* category = cat != m_categories.end() ? &cat->second : nullptr;
        // The parent is looked up just for a known category whose parent id is not -1.
        const auto par =
            category && category->parentCatId != -1 ? m_categories.find(category->parentCatId) : m_categories.end();
        const db::RecordCategory* parent = par != m_categories.end() ? &par->second : nullptr;
        const QString label = topBillLabel(e.type, category ? std::optional(category->name) : std::nullopt,
                                           parent ? std::optional(parent->name) : std::nullopt);
        QString fill = category ? hubNonBlank(category->colorFill) : QString();
        // A subcategory without a colour takes its parent's. The icons are passed on separately,
        // with no such choice made here.
        if (fill.isEmpty() && parent)
            fill = hubNonBlank(parent->colorFill);
        const auto account = accountNames.find(resolveStatEntryAccountId(e));
        // The remark is the bill's headline; if it is blank the category label takes its place.
        // The label is passed along in either case.
        const QString remark = e.remark.trimmed();
        rows.append(StatsHubBill{
            e.recordId, int(ranked.rank), remark.isEmpty() ? label : remark,
            topBillSubtitle(e.recordTime, account != accountNames.end() ? account->second : QString()), label,
            int(ledger::recordTypeCode(e.type)), int(e.subType), category ? category->icon : QString(),
            parent ? parent->icon : QString(), fill, formatCurrencyMinor(ranked.bill.amountMinor), ranked.ratioText()});
    }
    // The full number of ranked bills, not of the rows listed, so the button can say how many
    // there are.
    const int count = int(r->bills.size());
    m_topBillRows.setRows(rows);
    m_topBills.count = count;
    m_topBills.buttonText = count <= kHubTopBillsCollapsed ? QString()
        : m_cards.topBillsExpanded                         ? QStringLiteral("收起")
                                                           : QStringLiteral("展开至前 %1 笔").arg(count);
}

// Unlike the other cards it takes its data from a provider chosen by key, and shows the whole year
// of m_period even when a single month is selected.
void StatsHubNotifier::rebuildMonthly()
{
    const int year = m_period.year();
    // Starts out as loading with its title set, so the early returns below leave a complete
    // loading card.
    m_monthly = hubState<StatsHubMonthly>(true, QString());
    m_monthly.title = QStringLiteral("%1年账单统计").arg(year);
    if (!container())
        return;
    // Book 1 is used while no current book is known. The start day belongs to the key because it
    // moves the borders of every month.
    const report::AnnualReportKey key{inputs().currentBookId().value_or(1), startDay(), year};
    // Following again is needed just when book, start day or year changes. The fixed member name
    // ties the new provider to the same place as the last one.
    if (m_annualKey != key) {
        m_annualKey = key;
        inputs().followMember(QStringLiteral("annualReportData"), report::annualReportDataProvider(key));
    }
    const fw::ProviderSnapshot s = container()->snapshot(report::annualReportDataProvider(key), true);
    if (s.status == fw::ProviderStatus::error) {
        // The fresh card has lost its title, so it is set again below.
        m_monthly = hubState<StatsHubMonthly>(
            false,
            QStringLiteral("加载账单统计失败：")
                + (s.errorMessage.isEmpty() ? QStringLiteral("操作未完成，请重试。") : s.errorMessage));
        m_monthly.title = QStringLiteral("%1年账单统计").arg(year);
        return;
    }
    // The snapshot's value is untyped. Anything other than a finished report leaves the card
    // loading.
    if (!s.hasValue || s.value.metaType() != QMetaType::fromType<report::AnnualReportResult>())
        return;
    const report::AnnualReportResult report = s.value.value<report::AnnualReportResult>();
    m_monthly.loading = false;
    // In year granularity no month is selected: no row is marked, and no empty future month is
    // kept for that reason.
    const std::optional<int> selected =
        granularity() == StatRangeKind::month ? std::optional<int>(m_period.month()) : std::nullopt;
    // The current period comes from nowMs and not from m_period, because a month counts as future
    // from today, whichever period is shown.
    const MonthlyCardRows listed =
        monthlyCardRows(report.months, year, selected, ledger::BillingPeriod::containing(nowMs(), startDay()),
                        m_cards.monthlyShowAllMonths);
    const BigInt balance = report.totalIncomeMinor - report.totalExpenseMinor;
    m_monthly.totals =
        StatsHubYearTotals{formatCurrencyMinor(report.totalIncomeMinor), formatCurrencyMinor(report.totalExpenseMinor),
                           hubSignedCurrency(balance), balance < 0};
    for (const report::MonthlyBucketSummary& m : listed.months) {
        const BigInt b = m.balance();
        // `selected == m.month` is false for an empty optional. The amounts have no currency sign
        // here, so the minus of a negative balance is added by hand.
        m_monthly.rows.append(StatsHubMonthRow{m.year, m.month, selected == m.month, formatMinor(m.incomeMinor),
                                               m.incomeMinor > 0, formatMinor(m.expenseMinor), m.expenseMinor > 0,
                                               b < 0 ? QStringLiteral("-") + formatMinor(-b) : formatMinor(b), b < 0});
    }
    // An empty text means no button, as on the other cards.
    m_monthly.buttonText = !listed.showToggle ? QString()
        : m_cards.monthlyShowAllMonths        ? QStringLiteral("仅看已发生月份")
                                              : QStringLiteral("查看全年 12 个月");
}

void StatsHubNotifier::rebuildTags()
{
    const bool income = dimension() == StatDimension::income;
    const QString error = errorOf(statsHubLinkedTagRankingsProvider);
    const std::optional<TagRankingsResult> r =
        error.isEmpty() ? inputs().valueOf(statsHubLinkedTagRankingsProvider) : std::nullopt;
    m_tags = hubState<StatsHubTags>(!r && error.isEmpty(),
                                    error.isEmpty() ? QString() : QStringLiteral("加载标签统计失败：") + error);
    // "Top 5" appears just when there are tags to rank; loading, failure and an empty result share
    // the plain title.
    m_tags.title = r && !r->items.empty()
        ? (income ? QStringLiteral("标签收入 Top 5") : QStringLiteral("标签支出 Top 5"))
        : QStringLiteral("标签统计");
    m_tags.emptyText = income ? QStringLiteral("当期暂无标签收入") : QStringLiteral("当期暂无标签支出");
    if (!r)
        return;
    // Takes the first five in the order the provider ranked them.
    for (const TagRankingItem& item : r->items) {
        if (m_tags.rows.size() >= kHubTopFive)
            break;
        // A tag without a colour gets an empty string. Its sum is formatted with a sign, so a
        // negative one reads "-¥50.00".
        m_tags.rows.append(StatsHubTagRow{item.tagId, item.name, item.color.value_or(QString()), item.count,
                                          hubSignedCurrency(item.moneyMinor) + QStringLiteral(" (")
                                              + formatBasisPoints(item.ratioBasisPoints) + QStringLiteral(")"),
                                          item.ratioBasisPoints});
    }
}

void StatsHubNotifier::rebuildAccounts()
{
    const bool income = dimension() == StatDimension::income;
    const QString error = errorOf(statsHubAccountRankingProvider);
    const std::optional<AccountStatsRankingResult> r =
        error.isEmpty() ? inputs().valueOf(statsHubAccountRankingProvider) : std::nullopt;
    m_accounts = hubState<StatsHubAccounts>(!r && error.isEmpty(),
                                            error.isEmpty() ? QString() : QStringLiteral("加载账户排行失败：") + error);
    const QString title = income ? QStringLiteral("账户收入排行") : QStringLiteral("账户支出排行");
    // The suffix is added when there are rows, even if they are fewer than five.
    m_accounts.title = r && !r->rows.empty() ? title + QStringLiteral(" Top 5") : title;
    m_accounts.emptyText = income ? QStringLiteral("当期暂无账户收入") : QStringLiteral("当期暂无账户支出");
    if (!r)
        return;
    for (const AccountStatRowItem& row : r->rows) {
        if (m_accounts.rows.size() >= kHubTopFive)
            break;
        // The account's own colour and icon are handed to the resolver, and the row carries both
        // the stored colour and the resolved one.
        const icons::AssetVisual look =
            icons::resolveAssetVisual(int(row.type), row.name, row.color, hubOptional(row.icon), int(row.subType));
        // The flag after isUnlinked is true just for a row that stands for a real account: linked
        // and with a positive id.
        m_accounts.rows.append(StatsHubAccountRow{
            row.accountId, row.name, row.icon, row.color.value_or(QString()), int(row.type), int(row.subType),
            row.isUnlinked, !row.isUnlinked && row.accountId > 0, look.color, int(row.count),
            formatCurrencyMinor(row.moneyMinor) + QStringLiteral(" (") + row.ratioText() + QStringLiteral(")"),
            row.ratioBasisPoints});
    }
}

// ---- period controls ---------------------------------------------------------------------------------

fw::PeriodMark StatsHubNotifier::currentPeriod() const { return fw::PeriodMark::of(nowMs(), startDay()); }

// Any kind other than year is treated as month, so the hub does not enter a custom range. Nothing
// is written if the granularity stays the same.
void StatsHubNotifier::switchGranularity(StatRangeKind kind)
{
    if (!container())
        return;
    // The choice has to be made before the providers are written, since it depends on the
    // granularity and period shown so far.
    const auto choice =
        hubGranularitySwitch(granularity(), kind == StatRangeKind::year ? StatRangeKind::year : StatRangeKind::month,
                             m_period, startDay(), nowMs());
    if (!choice)
        return;
    StatsState::setGranularity(*container(), choice->granularity);
    // Written after the granularity, so the chosen offset is the one that stands. An offset counts
    // months or years depending on granularity, and the old number would point to another period.
    container()->setState(statsHubOffsetProvider, choice->offset);
}

// The offset provider is the one thing changed; the shown period follows when the change returns
// as an input.
void StatsHubNotifier::previousPeriod()
{
    if (container())
        MonthOffset::previous(*container(), statsHubOffsetProvider);
}

void StatsHubNotifier::nextPeriod()
{
    if (container())
        MonthOffset::next(*container(), statsHubOffsetProvider);
}

// Goes back to the current period of the granularity in use, which is left as it is.
void StatsHubNotifier::resetPeriod()
{
    if (container())
        MonthOffset::reset(*container(), statsHubOffsetProvider);
}

// Sets an offset counted in years and leaves the granularity alone, so it belongs to the year
// view.
void StatsHubNotifier::pickYear(int year)
{
    if (container())
        container()->setState(statsHubOffsetProvider, yearOffsetTo(year, startDay(), nowMs()));
}

// The month counterpart of pickYear. It expects month granularity to be set already; jumpToMonth
// is the one that switches to it.
void StatsHubNotifier::pickMonth(int year, int month)
{
    if (container())
        container()->setState(statsHubOffsetProvider, monthOffsetTo(year, month, startDay(), nowMs()));
}

// Used where the year view may be showing: it sets month granularity as well as the offset, in the
// same order as switchGranularity.
void StatsHubNotifier::jumpToMonth(int year, int month)
{
    if (!container())
        return;
    const HubPeriodChoice choice = hubJumpToMonth(year, month, startDay(), nowMs());
    StatsState::setGranularity(*container(), StatRangeKind::month);
    container()->setState(statsHubOffsetProvider, choice.offset);
}

// Copies the hub's granularity, offset and dimension into the category statistics' own providers,
// so that page starts on the period shown here. Later changes on either side are not linked by
// this.
void StatsHubNotifier::syncCategoryStatsState()
{
    fw::ProviderContainer* c = container();
    if (!c)
        return;
    c->setState(categoryStatsRangeKindProvider, granularity());
    c->setState(categoryStatsOffsetProvider, qint64(offset()));
    c->setState(categoryStatsDimensionProvider, dimension());
    // A filter left from an earlier visit would otherwise narrow the figures for the period just
    // copied.
    StatsState::resetFilter(*c);
}

// Does the same for the tag statistics, whose providers use their own enums, so granularity and
// dimension are translated rather than copied.
void StatsHubNotifier::syncTagStatsState()
{
    fw::ProviderContainer* c = container();
    if (!c)
        return;
    // The mode for all periods is not chosen from here: year maps to year and the rest to month,
    // which keeps the copied offset in the right unit.
    c->setState(tagStatsPeriodModeProvider,
                granularity() == StatRangeKind::year ? TagStatsPeriodMode::year : TagStatsPeriodMode::month);
    c->setState(tagStatsOffsetProvider, qint64(offset()));
    c->setState(tagRankingsBucketProvider,
                dimension() == StatDimension::expense ? StatBucket::expense : StatBucket::income);
}

} // namespace zm::stats
