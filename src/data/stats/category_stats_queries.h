// CategoryStatsQueries: the live reads behind the category statistics: the
// categories of a set of books, and the records an AnalyzeFilter selects.
// Both run now and again after every committed write to a table they read,
// never two runs at once, delivering on the UI loop; a storage error reaches
// `onError` and the stream stays open.
#pragma once

#include "data/db/database.h"
#include "data/db/live_query.h"
#include "data/db/tables/record_category_table.h"
#include "data/db/tables/record_table.h"
#include "domain/stats/category_stats.h"

#include <QSet>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zm::stats {

// The criteria of one statistic. Besides what the queries select by, it
// carries the dimension, range kind and smoothing to the computation.
struct AnalyzeFilter {
    std::vector<qint64> bookIds; // the books whose records count
    qint64 startMs = 0; // inclusive
    qint64 endMs = 0; // inclusive
    std::optional<std::vector<qint64>> categoryIds; // a category selection (never set today)
    CategoryFilterMode categoryMode = CategoryFilterMode::includeSelected;
    std::optional<QSet<qint64>> accountIds; // touches one of these; absent or empty: any
    std::optional<QSet<QString>> tagIds; // carries one of these; absent or empty: any
    bool includeExcludeBudget = false; // records excluded from budgets count too
    StatDimension dimension = StatDimension::expense;
    StatRangeKind rangeKind = StatRangeKind::month;
    OutlierSmoothing outlierSmoothing = OutlierSmoothing::none;

    // The filter for another period: every criterion kept except the
    // category selection, which is dropped (mode includeSelected).
    AnalyzeFilter copyWith(qint64 newStartMs, qint64 newEndMs) const;

    // By value: books in order, period, the two sets as sets (absent equals
    // only absent), the switch, dimension, range kind and smoothing.
    bool operator==(const AnalyzeFilter& other) const;
    size_t hash(size_t seed) const;
    friend size_t qHash(const AnalyzeFilter& filter, size_t seed = 0) { return filter.hash(seed); }
};

class CategoryStatsQueries {
public:
    using Categories = std::vector<db::RecordCategory>;
    using Records = std::vector<db::LedgerRecord>;
    using OnError = db::OnError;
    template <typename T>
    using OnResult = db::OnResult<T>;
    using Subscription = db::LiveSubscription;

    explicit CategoryStatsQueries(std::shared_ptr<db::AppDatabase> database) : m_db(std::move(database)) {}

    // The categories of the books, by sort then id; empty for no books.
    Subscription watchCategories(std::vector<qint64> bookIds, OnResult<Categories> onResult, OnError onError = nullptr);

    // The records of the filter's books within the period (both ends
    // included), never those excluded from income and expense, those
    // excluded from budgets only with `includeExcludeBudget`, restricted to
    // the accounts (any side) and tags when given; each record once, newest
    // first (record_time, create_date, record_id, all descending). Follows
    // `record`, and `tag_record` when tags restrict.
    Subscription watchRecords(AnalyzeFilter filter, OnResult<Records> onResult, OnError onError = nullptr);

    // The same records as the compact entries the statistics compute over
    // (each what ledger::compactStatEntryOf gives for the row's ledger entry), parsed
    // from the statement's bytes into a presized vector and shared, so that
    // a CategoryStatsResult keeps them without a copy. Fails with
    // corruptData when a record's extra_info or rel_info is unreadable, as
    // ledger::statEntryOf does.
    Subscription watchStatEntries(AnalyzeFilter filter, OnResult<SharedStatEntries> onResult,
                                  OnError onError = nullptr);
    static SharedStatEntries readCompactStatEntries(db::Connection& c, const AnalyzeFilter& filter);
    // The same records as whole ledger entries (each what ledger::statEntryOf
    // gives for the row), in the same order; fails alike.
    static SharedLedgerEntries readStatEntries(db::Connection& c, const AnalyzeFilter& filter);
    // The compact entries of the records `where` (a WHERE clause over
    // `record`) selects with `args`, in time, creation time and id order,
    // read as readCompactStatEntries reads them; `sizeBound` (a clause an
    // index answers alone, selecting every such record) sizes the result.
    // Fails alike.
    static SharedStatEntries readCompactEntriesWhere(db::Connection& c, const QString& where, const db::SqlArgs& args,
                                                     const QString& sizeBoundWhere, const db::SqlArgs& sizeBoundArgs);

private:
    std::shared_ptr<db::AppDatabase> m_db;
};

} // namespace zm::stats
