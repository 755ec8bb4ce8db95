// TagStatsQueries: the live reads behind the tag statistics and the tag
// cards of the statistics hub: the records of one book in a time window (or
// all time) and the tag links of those records. Both run now and again after
// every committed write to a table they read, delivering on the UI loop; a
// storage error reaches `onError` and the stream stays open.
#pragma once

#include "data/db/database.h"
#include "data/db/live_query.h"
#include "data/db/tables/record_table.h"
#include "domain/stats/tag_stats.h"

#include <memory>
#include <optional>
#include <vector>

namespace zm::stats {

// One book's records between two instants (both included), or of all time
// when both are absent.
struct StatsWindow {
    qint64 bookId = 1;
    std::optional<qint64> startMs;
    std::optional<qint64> endMs;

    bool allTime() const { return !startMs || !endMs; }
    // "book:start:end", "-" for an absent bound: equal windows, equal keys.
    QString key() const;
    bool operator==(const StatsWindow&) const = default;
};

// The records of a window that carry a tag link, as entries in the order of
// readWindowEntries, and the tag ids of each (as readWindowRecordTagIds
// gives them): what a tag ranking counts.
struct TaggedWindowEntries {
    SharedLedgerEntries entries = SharedLedgerEntries(std::vector<ledger::LedgerEntry>{});
    RecordTagIds links;
};

// The records of a window linked to some tags, and all their tag links.
struct TagWindowRecords {
    std::vector<db::LedgerRecord> records;
    RecordTagIds links;
};

class TagStatsQueries {
public:
    using Records = std::vector<db::LedgerRecord>;
    template <typename T>
    using OnResult = db::OnResult<T>;
    using OnError = db::OnError;
    using Subscription = db::LiveSubscription;

    explicit TagStatsQueries(std::shared_ptr<db::AppDatabase> database) : m_db(std::move(database)) {}

    // The window's records other than reimbursement receipts, newest first
    // (record_time, create_date, record_id, all descending). Follows
    // `record`.
    Subscription watchWindowRecords(StatsWindow window, OnResult<Records> onResult, OnError onError = nullptr);
    static Records readWindowRecords(db::Connection& c, const StatsWindow& window);

    static SharedLedgerEntries readWindowEntries(db::Connection& c, const StatsWindow& window);
    // The entries of readWindowEntries that have at least one tag link, in
    // the same order, with the links of those records, read in one pass
    // over the links: all a tag ranking counts. A record without links is
    // not read, so its side data is neither parsed nor refused. Fails as
    // readWindowEntries fails for a tagged record. Follows `record` and
    // `tag_record`.
    Subscription watchWindowTaggedEntries(StatsWindow window, OnResult<TaggedWindowEntries> onResult,
                                          OnError onError = nullptr);
    static TaggedWindowEntries readWindowTaggedEntriesAndLinks(db::Connection& c, const StatsWindow& window);
    // The entries alone.
    static SharedLedgerEntries readWindowTaggedEntries(db::Connection& c, const StatsWindow& window);

    // The window's records other than reimbursement receipts that carry a
    // link to one of `tagIds`, whole, in the order of readWindowRecords, and
    // every tag link of those records: what a tag's detail counts and lists,
    // without reading the rest of the book. Follows `record` and `tag_record`.
    Subscription watchWindowTagRecords(StatsWindow window, QStringList tagIds, OnResult<TagWindowRecords> onResult,
                                       OnError onError = nullptr);
    static TagWindowRecords readWindowTagRecords(db::Connection& c, const StatsWindow& window,
                                                 const QStringList& tagIds);

    // Record id → its tag ids, one per link row, for the links of the
    // window's records other than reimbursement receipts. Follows `record`
    // and `tag_record`.
    Subscription watchWindowRecordTagIds(StatsWindow window, OnResult<RecordTagIds> onResult,
                                         OnError onError = nullptr);
    static RecordTagIds readWindowRecordTagIds(db::Connection& c, const StatsWindow& window);

private:
    std::shared_ptr<db::AppDatabase> m_db;
};

} // namespace zm::stats
