/*
 * Builds live reads by handing the database a callable that runs the SQL, the two handlers and the
 * set of tables whose writes rerun it. The two record lists share one row reader and differ in
 * tie-breaking and watched tables. Each keeps its own size hint between runs, the only state here
 * beside the database pointer.
 */
#include "data/account/account_queries.h"

#include "data/db/query_rows.h"
#include "data/db/tables/record_table.h"
#include "data/db/tables/asset_table.h"
#include "data/db/tables/record_category_table.h"
#include "data/db/live_query.h"
#include "domain/ledger/account_codes.h"
#include "domain/ledger/ledger_entry.h"

#include <atomic>

namespace zm::account {

namespace {

using db::Connection;
using namespace db;

// The size of a live list's last run: the next run reserves that much
// (and a little more) instead of growing its vector step by step.
using SizeHint = std::shared_ptr<std::atomic<size_t>>;

// Runs the record select with `tail` as its WHERE and ORDER BY part. The single bound value serves
// each ?1 in the tail, however often it appears. The hint affects only capacity, never which rows
// come back.
AccountQueryTypes::Records recordsWhere(Connection& c, const QString& tail, qint64 accountId, const SizeHint& hint)
{
    AccountQueryTypes::Records out;
    // Relaxed order is enough: the number guards no other data.
    const size_t last = hint->load(std::memory_order_relaxed);
    // A last run of 1600 rows reserves 1600 + 100 + 16 = 1716, leaving room for some new records.
    // Zero, as on the first run, reserves nothing.
    if (last > 0)
        out.reserve(last + last / 16 + 16);
    // Each row is decoded directly into the element just appended.
    c.forEachRow(db::selectAllSql(db::LedgerRecord::tableInfo(), tail), {accountId},
                 [&out](const db::RowCursor& row) { db::readRow(row, out.emplace_back()); });
    // Reached only when the read did not throw, so a failed run keeps the earlier hint.
    hint->store(out.size(), std::memory_order_relaxed);
    return out;
}

} // namespace

std::unique_ptr<db::Subscription> AssetFlowQueries::watchAllCategories(std::function<void(Categories)> onResult,
                                                                       OnError onError)
{
    auto all = [](Connection& c) {
        return c.selectRows(db::RecordCategoriesTable(), QStringLiteral("ORDER BY sort ASC, id ASC"));
    };
    // The table set must cover what the SQL reads, or the list would go stale after a write.
    return m_db->watch(all, std::move(onResult), std::move(onError), db::tablesOf<db::RecordCategoriesTable>());
}

std::unique_ptr<db::Subscription>
AssetFlowQueries::watchAssetRecords(qint64 accountId, std::function<void(Records)> onResult, OnError onError)
{
    // The hint sits behind a shared_ptr because an atomic cannot be copied: copies of the callable
    // then share one count, which lives as long as they do.
    auto flow = [accountId, hint = std::make_shared<std::atomic<size_t>>(0)](Connection& c) {
        // With OR in one select, a record naming the account in two columns still comes back once.
        return recordsWhere(c,
                            QStringLiteral("WHERE asset_id = ?1 OR from_asset_id = ?1 OR to_asset_id = ?1 ORDER BY "
                                           "record_time DESC, record_id DESC"),
                            accountId, hint);
    };
    return m_db->watch(flow, std::move(onResult), std::move(onError),
                       db::tablesOf<db::RecordsTable, db::AssetsTable>());
}

std::unique_ptr<db::Subscription> CreditQueries::watchCreditCards(std::function<void(Assets)> onResult, OnError onError)
{
    auto cards = [](Connection& c) {
        return c.selectRows(db::AssetsTable(), QStringLiteral("WHERE type = ?1 ORDER BY sort ASC, id ASC"),
                            {ledger::kCreditAccountType});
    };
    return m_db->watch(cards, std::move(onResult), std::move(onError), db::tablesOf<db::AssetsTable>());
}

std::unique_ptr<db::Subscription>
CreditQueries::watchCardRecords(qint64 accountId, std::function<void(Records)> onResult, OnError onError)
{
    // A separate hint for each subscription, so a long card list does not inflate another's
    // reservation.
    auto records = [accountId, hint = std::make_shared<std::atomic<size_t>>(0)](Connection& c) {
        return recordsWhere(c,
                            QStringLiteral("WHERE asset_id = ?1 OR from_asset_id = ?1 OR to_asset_id = ?1 ORDER BY "
                                           "record_time DESC, create_date DESC, record_id DESC"),
                            accountId, hint);
    };
    return m_db->watch(records, std::move(onResult), std::move(onError), db::tablesOf<db::RecordsTable>());
}

} // namespace zm::account
