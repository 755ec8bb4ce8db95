/*
 * Feeds the category statistics screen and the statistics hub through two parallel chains of
 * providers. In each chain the start day, the range choice, the offset and today's date give a
 * billing period, the period gives a filter, the filter drives live queries, and the emitted
 * records are aggregated into results. A function depends on whatever it watches, so a change
 * upstream reruns just the steps below it. Functions that compute return one value per run, while
 * functions that read the database subscribe and emit a value whenever the query calls back.
 * Previous-period records, exchange rates and the currency list are soft inputs whose failure is
 * replaced by a default, whereas a failure of the main records reaches the results.
 */
#include "features/stats/category_stats_providers.h"

#include "core/dropped.h"
#include "features/framework/after_replace.h"
#include "data/ledger/ledger_queries.h"
#include "features/framework/live_providers.h"
#include "features/framework/provider_streams.h"

namespace zm::stats {

namespace {

// Noon of today's local date: the instant the current periods are taken at.
qint64 statsNowMs(QDate today) { return QDateTime(today, QTime(12, 0)).toMSecsSinceEpoch(); }

// Both chains take their billing periods from this one value, so a new start day moves the
// screen's and the hub's periods together.
QCoro::Task<int> computeStartDay(fw::Ref ref)
{
    const std::optional<db::AccountBook> book = co_await ref.watch(currentBookProvider);
    // Without a current book the start day is 1, so periods can still be computed.
    const int day = book ? int(book->startDay) : 1;
    co_return day;
}

// The watched value of `p`, or `fallback` when it failed: for the inputs
// whose failure only removes a detail (the previous period, the rates).
template <typename T>
QCoro::Task<T> watchOr(fw::Ref ref, fw::Provider<T> p, T fallback)
{
    // Only a failure is replaced. While the input is still loading, the await holds the caller
    // back, so a soft input can delay a result but cannot break it.
    try {
        T value = co_await ref.watch(p);
        co_return value;
    } catch (const fw::StaleComputation&) {
        // A stale run has to end here. Turning this exception into the fallback would let an
        // outdated computation go on with a substitute value. The same holds for a disposed
        // container below. An exception of a type not caught here leaves the function as well.
        throw;
    } catch (const fw::ContainerDisposed&) {
        throw;
    } catch (const Failure&) {
        // An input that fails gives the fallback.
        countDropped(DropReason::displayFallback);
    }
    co_return fallback;
}

// The rate table once it has a value; none while it fails.
QCoro::Task<std::optional<ledger::RateTable>> watchRates(fw::Ref ref)
{
    // Does the same as watchOr, but wraps the table in an optional, so callers can tell "no rates"
    // from a table. A failing table therefore never reaches the caller as an exception.
    try {
        const ledger::RateTable table = co_await ref.watch(rateTableProvider);
        std::optional<ledger::RateTable> out = table;
        co_return out;
    } catch (const fw::StaleComputation&) {
        // Passed on for the same reason as in watchOr: neither a stale run nor a disposed
        // container means that the rates are missing.
        throw;
    } catch (const fw::ContainerDisposed&) {
        throw;
    } catch (const Failure&) {
        // No rate table while it fails.
        countDropped(DropReason::displayFallback);
    }
    co_return std::nullopt;
}

SharedStatEntries noEntries() { return SharedStatEntries(std::vector<StatEntry>{}); }

// ---- the category statistics screen --------------------------------------------------------------

QCoro::Task<ledger::BillingPeriod> computeCategoryActivePeriod(fw::Ref ref)
{
    const int startDay = co_await ref.watch(statsStartDayProvider);
    const StatRangeKind kind = co_await ref.watch(categoryStatsRangeKindProvider);
    const qint64 offset = co_await ref.watch(categoryStatsOffsetProvider);
    const std::optional<StatsCustomRange> range = co_await ref.watch(categoryStatsCustomRangeProvider);
    // The date is watched rather than read from the clock, so the period is taken anew when the
    // local day changes, for example past the end of a billing month while the screen is open.
    const QDate today = co_await ref.watch(localDateProvider);
    // The offset and the custom range are both handed over whatever the kind is; which of them
    // counts is decided inside the call.
    ledger::BillingPeriod period = categoryStatsActivePeriod(kind, offset, range, startDay, statsNowMs(today));
    co_return period;
}

QCoro::Task<ledger::BillingPeriod> computeCategoryPreviousPeriod(fw::Ref ref)
{
    // Derived from the active period instead of from the offset, so the comparison follows every
    // move of the shown period, including a change of date.
    const ledger::BillingPeriod active = co_await ref.watch(categoryStatsActivePeriodProvider);
    const StatRangeKind kind = co_await ref.watch(categoryStatsRangeKindProvider);
    const int startDay = co_await ref.watch(statsStartDayProvider);
    ledger::BillingPeriod period = categoryStatsPreviousPeriod(active, kind, startDay);
    co_return period;
}

QCoro::Task<AnalyzeFilter> computeCategoryFilter(fw::Ref ref)
{
    // Gathers the page's choices into one value that the queries and the aggregation share. The
    // current book is watched even when books are selected, so switching books reruns this in
    // either case.
    const FilterConfigState config = co_await ref.watch(categoryStatsFilterConfigProvider);
    const qint64 bookId = co_await ref.watch(currentBookIdProvider);
    const ledger::BillingPeriod period = co_await ref.watch(categoryStatsActivePeriodProvider);
    AnalyzeFilter f;
    // No selection and an empty selection both mean the current book. With current book 7, an
    // unset or empty list gives {7}, while {2, 5} stays {2, 5}, even though 7 is not in it.
    f.bookIds = config.selectedBookIds && !config.selectedBookIds->empty() ? *config.selectedBookIds
                                                                           : std::vector<qint64>{bookId};
    f.startMs = period.startMs();
    f.endMs = period.endMs();
    // Account and tag selections are copied as they are; unlike the books, they get no default
    // here.
    f.accountIds = config.selectedAssetIds;
    f.tagIds = config.selectedTagIds;
    f.includeExcludeBudget = config.includeExcludeBudget;
    // These two choices do not affect which records are needed, but they travel in the filter so
    // that the aggregation takes them from the same value as the rest.
    f.dimension = co_await ref.watch(categoryStatsDimensionProvider);
    f.rangeKind = co_await ref.watch(categoryStatsRangeKindProvider);
    f.outlierSmoothing = co_await ref.watch(categoryStatsOutlierSmoothingProvider);
    co_return f;
}

// The filter's records, re-read when anything but the computation's own
// choices (dimension, smoothing) changes: those two are masked out of the
// filter the read watches, so switching them recomputes without a read.
AnalyzeFilter readPartOf(const AnalyzeFilter& filter)
{
    AnalyzeFilter f = filter;
    // Any constant would do as long as it stays the same, since the masked copies must compare
    // equal. The masked copy is also what the query receives, so it sees expense even when the
    // page shows another dimension; the real one is applied later, in computeCategoryResult. A new
    // field that affects the read must stay unmasked.
    f.dimension = StatDimension::expense;
    f.outlierSmoothing = OutlierSmoothing::none;
    return f;
}

// Subscribes to the shown period's records. The subscription is tied to the provider's life, so a
// rerun with a new filter replaces it. A query failure becomes this provider's failure, and
// computeCategoryResult then fails too.
QCoro::Task<> watchCategoryRecords(fw::Ref ref)
{
    std::shared_ptr<CategoryStatsQueries> q = co_await ref.watch(categoryStatsQueriesProvider);
    const AnalyzeFilter filter = co_await ref.watchSelect(categoryStatsAnalyzeFilterProvider, &readPartOf);
    fw::holdUntilDisposed(ref, q->watchStatEntries(filter, fw::emitTo<SharedStatEntries>(ref), fw::failTo(ref)));
}

QCoro::Task<> watchCategoryPreviousRecords(fw::Ref ref)
{
    std::shared_ptr<CategoryStatsQueries> q = co_await ref.watch(categoryStatsQueriesProvider);
    const AnalyzeFilter filter = co_await ref.watchSelect(categoryStatsAnalyzeFilterProvider, &readPartOf);
    // Both the filter and this period depend on the active period, so moving the page by one
    // period changes both inputs of this read.
    const ledger::BillingPeriod previous = co_await ref.watch(categoryStatsPreviousPeriodProvider);
    // Same books, accounts and tags as the main read, with only the time window replaced, so the
    // two periods are compared like for like. A query error emits an empty list instead of
    // failing. The fallback in computeCategoryResult covers what fails before that, such as one of
    // the providers awaited here.
    fw::holdUntilDisposed(ref,
                          q->watchStatEntries(filter.copyWith(previous.startMs(), previous.endMs()),
                                              fw::emitTo<SharedStatEntries>(ref),
                                              [ref](std::exception_ptr) { ref.emitValue(noEntries()); }));
}

// The categories depend on the filter's books alone. Selecting just this part keeps the
// subscription alive when the period, accounts or tags change.
std::vector<qint64> bookIdsOf(const AnalyzeFilter& f) { return f.bookIds; }

// The rows are turned into the lookup map on each emission, so an edited category reaches the
// result without the records being read again.
QCoro::Task<> watchCategoryMetas(fw::Ref ref)
{
    std::shared_ptr<CategoryStatsQueries> q = co_await ref.watch(categoryStatsQueriesProvider);
    const std::vector<qint64> books = co_await ref.watchSelect(categoryStatsAnalyzeFilterProvider, &bookIdsOf);
    fw::holdUntilDisposed(ref,
                          q->watchCategories(
                              books,
                              [ref](CategoryStatsQueries::Categories rows) { ref.emitValue(categoryMetasOf(rows)); },
                              fw::failTo(ref)));
}

QCoro::Task<CategoryStatsResult> computeCategoryResult(fw::Ref ref)
{
    // The complete filter is watched here, not the masked one, so a change of dimension or
    // smoothing reruns the aggregation over entries that are already loaded.
    const AnalyzeFilter filter = co_await ref.watch(categoryStatsAnalyzeFilterProvider);
    const ledger::BillingPeriod period = co_await ref.watch(categoryStatsActivePeriodProvider);
    const SharedStatEntries entries = co_await ref.watch(categoryStatsRecordsProvider);
    const CategoryMetas metas = co_await ref.watch(categoryStatsCategoriesProvider);
    // A failed previous period only takes away the comparison; the main entries and categories
    // above are awaited directly, and their failure ends the computation.
    const SharedStatEntries previous = co_await watchOr(ref, categoryStatsPreviousPeriodRecordsProvider, noEntries());
    CategoryStatsOptions options;
    // The span does not own the entries: it points into the list held by `previous`, which
    // therefore has to stay alive until the aggregation has returned.
    options.lastPeriodEntries = std::span<const StatEntry>(*previous);
    options.outlierSmoothing = filter.outlierSmoothing;
    CategoryStatsResult result = aggregateCategoryStats(metas, filter.dimension, entries, filter.includeExcludeBudget,
                                                        period, filter.rangeKind, options);
    co_return result;
}

// ---- the hub ----------------------------------------------------------------------------------------

QCoro::Task<ledger::BillingPeriod> computeHubActivePeriod(fw::Ref ref)
{
    // The hub has its own granularity and offset, so paging through it leaves the category
    // screen's period alone. It has no custom range.
    const int startDay = co_await ref.watch(statsStartDayProvider);
    const StatRangeKind granularity = co_await ref.watch(statsHubGranularityProvider);
    const qint64 offset = co_await ref.watch(statsHubOffsetProvider);
    const QDate today = co_await ref.watch(localDateProvider);
    ledger::BillingPeriod period = statsHubPeriod(granularity, offset, startDay, statsNowMs(today));
    co_return period;
}

QCoro::Task<ledger::BillingPeriod> computeHubPreviousPeriod(fw::Ref ref)
{
    const ledger::BillingPeriod active = co_await ref.watch(statsHubActivePeriodProvider);
    const StatRangeKind granularity = co_await ref.watch(statsHubGranularityProvider);
    const int startDay = co_await ref.watch(statsStartDayProvider);
    // The hub knows two cases here: year stays year, and any other granularity is treated as
    // month. computeHubFilter maps it the same way, and the two must agree, or the comparison
    // period would not match the aggregated one.
    ledger::BillingPeriod period = categoryStatsPreviousPeriod(
        active, granularity == StatRangeKind::year ? StatRangeKind::year : StatRangeKind::month, startDay);
    co_return period;
}

QCoro::Task<AnalyzeFilter> computeHubFilter(fw::Ref ref)
{
    // The hub always covers exactly the current book and has no account or tag selection.
    const qint64 bookId = co_await ref.watch(currentBookIdProvider);
    const ledger::BillingPeriod period = co_await ref.watch(statsHubActivePeriodProvider);
    const StatRangeKind granularity = co_await ref.watch(statsHubGranularityProvider);
    AnalyzeFilter f;
    f.bookIds = {bookId};
    f.startMs = period.startMs();
    f.endMs = period.endMs();
    // Dimension and smoothing keep their defaults. The dimension is watched by the hub's results
    // instead, so switching it never touches this filter or the record read, and no masking is
    // needed as on the category screen.
    f.includeExcludeBudget = true;
    f.rangeKind = granularity == StatRangeKind::year ? StatRangeKind::year : StatRangeKind::month;
    co_return f;
}

QCoro::Task<> watchHubRecords(fw::Ref ref)
{
    // This one subscription serves the overview, the income and expense summary, the account
    // ranking and the tag rankings, so they all work from the same entries. A failure here
    // therefore fails all of them.
    std::shared_ptr<CategoryStatsQueries> q = co_await ref.watch(categoryStatsQueriesProvider);
    const AnalyzeFilter filter = co_await ref.watch(statsHubCategoryFilterProvider);
    fw::holdUntilDisposed(ref, q->watchStatEntries(filter, fw::emitTo<SharedStatEntries>(ref), fw::failTo(ref)));
}

QCoro::Task<> watchHubPreviousRecords(fw::Ref ref)
{
    std::shared_ptr<CategoryStatsQueries> q = co_await ref.watch(categoryStatsQueriesProvider);
    const AnalyzeFilter filter = co_await ref.watch(statsHubCategoryFilterProvider);
    // Works like the category screen's previous read: only the window is replaced, and an error
    // turns into an empty list, so the overview appears without a comparison.
    const ledger::BillingPeriod previous = co_await ref.watch(statsHubPreviousPeriodProvider);
    fw::holdUntilDisposed(ref,
                          q->watchStatEntries(filter.copyWith(previous.startMs(), previous.endMs()),
                                              fw::emitTo<SharedStatEntries>(ref),
                                              [ref](std::exception_ptr) { ref.emitValue(noEntries()); }));
}

QCoro::Task<> watchHubMetas(fw::Ref ref)
{
    std::shared_ptr<CategoryStatsQueries> q = co_await ref.watch(categoryStatsQueriesProvider);
    // Watches the book directly rather than the filter, since the hub has just one, so paging
    // through periods does not restart this subscription.
    const qint64 bookId = co_await ref.watch(currentBookIdProvider);
    fw::holdUntilDisposed(ref,
                          q->watchCategories(
                              {bookId},
                              [ref](CategoryStatsQueries::Categories rows) { ref.emitValue(categoryMetasOf(rows)); },
                              fw::failTo(ref)));
}

QCoro::Task<QString> computeBaseCurrency(fw::Ref ref)
{
    // A failed currency list counts as an empty one, for which statsBaseCurrencyOf gives "CNY".
    // The hub's amounts therefore do not fail along with it.
    const std::vector<db::Currency> currencies = co_await watchOr(ref, currenciesProvider, std::vector<db::Currency>());
    QString code = statsBaseCurrencyOf(currencies);
    co_return code;
}

QCoro::Task<CategoryStatsResult> computeHubOverview(fw::Ref ref)
{
    const AnalyzeFilter filter = co_await ref.watch(statsHubCategoryFilterProvider);
    const ledger::BillingPeriod period = co_await ref.watch(statsHubActivePeriodProvider);
    const SharedStatEntries entries = co_await ref.watch(statsHubCategoryRecordsProvider);
    const CategoryMetas metas = co_await ref.watch(statsHubCategoryMetasProvider);
    // Watched apart from the filter, so switching between dimensions aggregates the same entries
    // again without a new read.
    const StatDimension dimension = co_await ref.watch(statsHubDimensionProvider);
    const QString currency = co_await ref.watch(statsBaseCurrencyProvider);
    const SharedStatEntries previous = co_await watchOr(ref, statsHubPrevRecordsProvider, noEntries());
    CategoryStatsOptions options;
    // As on the category screen, this is a view into `previous`, which must outlive the
    // aggregation.
    options.lastPeriodEntries = std::span<const StatEntry>(*previous);
    // The hub names its target currency explicitly, which the category screen's options leave at
    // the default. The smoothing option stays at its default here.
    options.targetCurrency = currency;
    CategoryStatsResult result =
        aggregateCategoryStats(metas, dimension, entries, true, period, filter.rangeKind, options);
    co_return result;
}

QCoro::Task<ledger::IncomeExpense> computeHubSummary(fw::Ref ref)
{
    const SharedStatEntries entries = co_await ref.watch(statsHubCategoryRecordsProvider);
    const QString currency = co_await ref.watch(statsBaseCurrencyProvider);
    // The dimension is not watched because the accumulator returns income and expense together, so
    // switching the dimension does not rerun this sum. The scope and the currency are fixed before
    // the first entry is added.
    ledger::IncomeExpenseAccumulator sum(ledger::StatScope::defaultScope(), currency);
    for (const StatEntry& e : *entries)
        sum.add(e);
    ledger::IncomeExpense out = sum.result();
    co_return out;
}

QCoro::Task<RankedPeriodBills> computeHubTopBills(fw::Ref ref)
{
    // Ranks the bills the overview has already selected, so the dimension, the currency and the
    // total come from there and cannot disagree with it.
    const CategoryStatsResult overview = co_await ref.watch(statsHubCategoryOverviewProvider);
    // The result carries the overview's entries along with the ranking made from them, so a reader
    // gets both from the same run.
    RankedPeriodBills out{overview.entries,
                          rankTopPeriodBills(overview.bills.store(), *overview.entries, overview.totalMinor)};
    co_return out;
}

QCoro::Task<AccountStatsRankingResult> computeHubAccountRanking(fw::Ref ref)
{
    const SharedStatEntries entries = co_await ref.watch(statsHubCategoryRecordsProvider);
    const std::vector<db::Asset> assets = co_await ref.watch(assetsProvider);
    const StatDimension dimension = co_await ref.watch(statsHubDimensionProvider);
    const QString currency = co_await ref.watch(statsBaseCurrencyProvider);
    // Missing rates do not stop the ranking, but a failure of the entries or the assets does.
    const std::optional<ledger::RateTable> rates = co_await watchRates(ref);
    std::map<qint64, AccountStatMeta> metas;
    // Keyed by asset id for the lookup during the ranking; if an id came twice, emplace would keep
    // the first.
    for (const db::Asset& a : assets)
        metas.emplace(a.id, accountStatMetaOf(a));
    // Without a rate table a null pointer is passed. Otherwise the pointer refers to the local
    // `rates`, so it is valid only during this call.
    AccountStatsRankingResult out =
        computeAccountStatsRanking(metas, dimension, *entries, rates ? &*rates : nullptr, currency);
    co_return out;
}

QCoro::Task<> watchHubRecordTagIds(fw::Ref ref)
{
    std::shared_ptr<TagStatsQueries> q = co_await ref.watch(tagStatsQueriesProvider);
    const qint64 bookId = co_await ref.watch(currentBookIdProvider);
    // The window comes from the same period as the hub's filter, so the links cover the time span
    // of the entries they are matched with.
    const ledger::BillingPeriod period = co_await ref.watch(statsHubActivePeriodProvider);
    fw::holdUntilDisposed(ref,
                          q->watchWindowRecordTagIds(StatsWindow{bookId, period.startMs(), period.endMs()},
                                                     fw::emitTo<RecordTagIds>(ref), fw::failTo(ref)));
}

QCoro::Task<TagRankingsResult> computeHubTagRankings(fw::Ref ref)
{
    const SharedStatEntries entries = co_await ref.watch(statsHubCategoryRecordsProvider);
    // Entries and links come from separate subscriptions. A bill that only gets another tag
    // therefore updates the rankings through the links.
    const RecordTagIds links = co_await ref.watch(statsHubRecordTagIdsProvider);
    const std::vector<db::Tag> tags = co_await ref.watch(tagsProvider);
    const StatDimension dimension = co_await ref.watch(statsHubDimensionProvider);
    const QString currency = co_await ref.watch(statsBaseCurrencyProvider);
    std::vector<TagStatMeta> metas;
    metas.reserve(tags.size());
    for (const db::Tag& t : tags)
        metas.push_back(tagStatMetaOf(t));
    // The tag ranking works on buckets, not dimensions: expense maps to the expense bucket, and
    // any other dimension to income.
    const StatBucket bucket = dimension == StatDimension::expense ? StatBucket::expense : StatBucket::income;
    TagRankingsResult out = computeTagRankings(bucket, *entries, links, metas, currency);
    co_return out;
}

} // namespace

CategoryMetas categoryMetasOf(const std::vector<db::RecordCategory>& categories)
{
    // Ids are the keys, and emplace keeps the first row of an id. An empty list gives an empty
    // map.
    CategoryMetas metas;
    for (const db::RecordCategory& c : categories)
        metas.emplace(c.id, categoryMetaOf(c));
    return metas;
}

QString statsBaseCurrencyOf(const std::vector<db::Currency>& currencies)
{
    // Takes the first row whose anchor code is not blank, in the order given. Codes "  ", " usd "
    // and "EUR" give "USD": the first is empty once trimmed, the second is trimmed and uppercased,
    // and the third is not reached.
    for (const db::Currency& c : currencies) {
        const QString code = c.anchorCode.trimmed();
        if (!code.isEmpty())
            return code.toUpper();
    }
    // Reached when the list is empty or every anchor code is blank, so callers never get an empty
    // code.
    return QStringLiteral("CNY");
}

// The functions above use these providers before their definitions, which works because the header
// declares them and the definitions merely take the functions' addresses.
const fw::Provider<std::shared_ptr<CategoryStatsQueries>> categoryStatsQueriesProvider =
    fw::overDatabase<CategoryStatsQueries>(QStringLiteral("categoryStatsQueries"));
const fw::Provider<std::shared_ptr<TagStatsQueries>> tagStatsQueriesProvider =
    fw::overDatabase<TagStatsQueries>(QStringLiteral("tagStatsQueries"));
const fw::Provider<int> statsStartDayProvider =
    fw::futureProvider<int>(QStringLiteral("statsStartDay"), &computeStartDay);

const fw::Provider<ledger::BillingPeriod> categoryStatsActivePeriodProvider = fw::futureProvider<ledger::BillingPeriod>(
    QStringLiteral("categoryStatsActivePeriod"), &computeCategoryActivePeriod);
const fw::Provider<ledger::BillingPeriod> categoryStatsPreviousPeriodProvider =
    fw::futureProvider<ledger::BillingPeriod>(QStringLiteral("categoryStatsPreviousPeriod"),
                                              &computeCategoryPreviousPeriod);
const fw::Provider<AnalyzeFilter> categoryStatsAnalyzeFilterProvider =
    fw::futureProvider<AnalyzeFilter>(QStringLiteral("categoryStatsAnalyzeFilter"), &computeCategoryFilter);
// Stream providers go with the functions that return nothing and emit through `ref`, future
// providers with those that return their value. A function moved from one form to the other needs
// its provider changed as well.
const fw::Provider<SharedStatEntries> categoryStatsRecordsProvider =
    fw::streamProvider<SharedStatEntries>(QStringLiteral("categoryStatsRecords"), &watchCategoryRecords);
const fw::Provider<SharedStatEntries> categoryStatsPreviousPeriodRecordsProvider =
    fw::streamProvider<SharedStatEntries>(QStringLiteral("categoryStatsPreviousPeriodRecords"),
                                          &watchCategoryPreviousRecords);
const fw::Provider<CategoryMetas> categoryStatsCategoriesProvider =
    fw::streamProvider<CategoryMetas>(QStringLiteral("categoryStatsCategories"), &watchCategoryMetas);
const fw::Provider<CategoryStatsResult> categoryStatsResultProvider =
    fw::futureProvider<CategoryStatsResult>(QStringLiteral("categoryStatsResult"), &computeCategoryResult);

const fw::Provider<ledger::BillingPeriod> statsHubActivePeriodProvider =
    fw::futureProvider<ledger::BillingPeriod>(QStringLiteral("statsHubActivePeriod"), &computeHubActivePeriod);
const fw::Provider<ledger::BillingPeriod> statsHubPreviousPeriodProvider =
    fw::futureProvider<ledger::BillingPeriod>(QStringLiteral("statsHubPreviousPeriod"), &computeHubPreviousPeriod);
const fw::Provider<AnalyzeFilter> statsHubCategoryFilterProvider =
    fw::futureProvider<AnalyzeFilter>(QStringLiteral("statsHubCategoryFilter"), &computeHubFilter);
const fw::Provider<SharedStatEntries> statsHubCategoryRecordsProvider =
    fw::streamProvider<SharedStatEntries>(QStringLiteral("statsHubCategoryRecords"), &watchHubRecords);
const fw::Provider<SharedStatEntries> statsHubPrevRecordsProvider =
    fw::streamProvider<SharedStatEntries>(QStringLiteral("statsHubPrevRecords"), &watchHubPreviousRecords);
const fw::Provider<CategoryMetas> statsHubCategoryMetasProvider =
    fw::streamProvider<CategoryMetas>(QStringLiteral("statsHubCategoryMetas"), &watchHubMetas);
const fw::Provider<QString> statsBaseCurrencyProvider =
    fw::futureProvider<QString>(QStringLiteral("statsBaseCurrency"), &computeBaseCurrency);
const fw::Provider<CategoryStatsResult> statsHubCategoryOverviewProvider =
    fw::futureProvider<CategoryStatsResult>(QStringLiteral("statsHubCategoryOverview"), &computeHubOverview);
const fw::Provider<ledger::IncomeExpense> statsHubSummaryProvider =
    fw::futureProvider<ledger::IncomeExpense>(QStringLiteral("statsHubSummary"), &computeHubSummary);
const fw::Provider<RankedPeriodBills> statsHubTopBillsProvider =
    fw::futureProvider<RankedPeriodBills>(QStringLiteral("statsHubTopBills"), &computeHubTopBills);
const fw::Provider<AccountStatsRankingResult> statsHubAccountRankingProvider =
    fw::futureProvider<AccountStatsRankingResult>(QStringLiteral("statsHubAccountRanking"), &computeHubAccountRanking);
const fw::Provider<RecordTagIds> statsHubRecordTagIdsProvider =
    fw::streamProvider<RecordTagIds>(QStringLiteral("statsHubRecordTagIds"), &watchHubRecordTagIds);
const fw::Provider<TagRankingsResult> statsHubLinkedTagRankingsProvider =
    fw::futureProvider<TagRankingsResult>(QStringLiteral("statsHubLinkedTagRankings"), &computeHubTagRankings);

void resetCategoryStatsAfterReplace(fw::ProviderContainer& c)
{
    // Drops the category screen's seven derived providers and the hub's category overview, so that
    // none of them keeps a value from the replaced data. The page's own choices, such as the
    // dimension and the offset, are not in this list.
    fw::dropAllAfterReplace(c, categoryStatsActivePeriodProvider, categoryStatsAnalyzeFilterProvider,
                            categoryStatsPreviousPeriodProvider, categoryStatsRecordsProvider,
                            categoryStatsPreviousPeriodRecordsProvider, categoryStatsCategoriesProvider,
                            categoryStatsResultProvider, statsHubCategoryOverviewProvider);
}

} // namespace zm::stats
