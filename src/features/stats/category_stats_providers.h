// The providers of the category statistics screen and the statistics hub:
// the periods their state selects, the record and category reads over the
// current book (or the filter's books), and the results of the statistics
// rules over them, recomputed after every write to the tables they read.
// App-wide: created on first use, never released for want of watchers.
//
// The record read watches the filter without its dimension and smoothing
// (watchSelect), so switching those recomputes without a read; entries are
// shared (SharedStatEntries) and bills name them by index, so no level
// copies an entry. A failed previous-period read only drops the change value.
#pragma once

#include "data/stats/category_stats_queries.h"
#include "data/stats/tag_stats_queries.h"
#include "domain/ledger/income_expense.h"
#include "domain/stats/hub_rankings.h"
#include "features/framework/app_providers.h"
#include "features/stats/stats_state.h"

#include <map>
#include <memory>

namespace zm::stats {

using CategoryMetas = std::map<qint64, CategoryMeta>;

// The hub's top bills, keeping the entries the bills point into.
struct RankedPeriodBills {
    SharedStatEntries entries;
    std::vector<RankedPeriodBill> bills;
};

extern const fw::Provider<std::shared_ptr<CategoryStatsQueries>> categoryStatsQueriesProvider;
extern const fw::Provider<std::shared_ptr<TagStatsQueries>> tagStatsQueriesProvider;

// The current book's start day, 1 without a book.
extern const fw::Provider<int> statsStartDayProvider;

// ---- the category statistics screen ------------------------------------------------------------

// The period the range kind, offset and custom range select (today's date
// moves it at midnight).
extern const fw::Provider<ledger::BillingPeriod> categoryStatsActivePeriodProvider;
extern const fw::Provider<ledger::BillingPeriod> categoryStatsPreviousPeriodProvider;
// What selects the records: the filter's books (else the current book), the
// active period, accounts, tags, the budget switch; dimension, range kind
// and smoothing ride along.
extern const fw::Provider<AnalyzeFilter> categoryStatsAnalyzeFilterProvider;
// The records of the filter as statistics entries, newest first; fails
// with corruptData for a record whose side columns cannot be read.
extern const fw::Provider<SharedStatEntries> categoryStatsRecordsProvider;
// The same over the previous period; a failed read yields no entries (the
// change value is then absent), never an error.
extern const fw::Provider<SharedStatEntries> categoryStatsPreviousPeriodRecordsProvider;
// The categories of the filter's books, id → meta.
extern const fw::Provider<CategoryMetas> categoryStatsCategoriesProvider;
// The statistics of the screen (CNY). Errors: the filter's, the period's,
// the records', the categories', in that order.
extern const fw::Provider<CategoryStatsResult> categoryStatsResultProvider;

// ---- the statistics hub ---------------------------------------------------------------------------

extern const fw::Provider<ledger::BillingPeriod> statsHubActivePeriodProvider;
extern const fw::Provider<ledger::BillingPeriod> statsHubPreviousPeriodProvider;
// The current book, the hub period, budget-excluded records included,
// always for expense (one read serves both dimensions).
extern const fw::Provider<AnalyzeFilter> statsHubCategoryFilterProvider;
extern const fw::Provider<SharedStatEntries> statsHubCategoryRecordsProvider;
extern const fw::Provider<SharedStatEntries> statsHubPrevRecordsProvider;
extern const fw::Provider<CategoryMetas> statsHubCategoryMetasProvider;
// The first non-blank anchor code of the currencies, trimmed and in
// capitals; "CNY" without one (also while the currencies load or fail).
extern const fw::Provider<QString> statsBaseCurrencyProvider;
// The hub's category statistics in its dimension and base currency.
extern const fw::Provider<CategoryStatsResult> statsHubCategoryOverviewProvider;
// Income and expense of the hub period in the base currency.
extern const fw::Provider<ledger::IncomeExpense> statsHubSummaryProvider;
// The 20 largest bills of the overview.
extern const fw::Provider<RankedPeriodBills> statsHubTopBillsProvider;
// The accounts of the hub's records in its dimension (the rate table
// converts foreign accounts once it has a value).
extern const fw::Provider<AccountStatsRankingResult> statsHubAccountRankingProvider;
// Record id → tag ids of the current book's records in the hub period.
extern const fw::Provider<RecordTagIds> statsHubRecordTagIdsProvider;
// The tags of the hub's records in its dimension, without roll-up.
extern const fw::Provider<TagRankingsResult> statsHubLinkedTagRankingsProvider;

// The id → meta map of category rows.
CategoryMetas categoryMetasOf(const std::vector<db::RecordCategory>& categories);
// The anchor code the statistics convert into: the first non-blank one,
// trimmed and in capitals; "CNY" without one.
QString statsBaseCurrencyOf(const std::vector<db::Currency>& currencies);

// After a replacement of the database (features/framework/after_replace.h): the category
// statistics' and the hub's periods, filters, records, categories and
// results invalidated (their choices go back with
// resetChoicesAfterReplace, stats_state.h).
void resetCategoryStatsAfterReplace(fw::ProviderContainer& c);

} // namespace zm::stats
