/*
 * Runs the SELECTs behind the import-batch screens and turns their rows into plain structs. Each
 * watch method hands the database a closure around one query, together with the tables whose
 * writes make it run again. The query functions depend only on the connection and the values
 * passed in, so a rerun needs nothing from the caller. A query and its table list have to change
 * together: a table that is read but not listed would leave the screen with old data after a write
 * to it.
 */
#include "data/import/import_batch_queries.h"

#include "data/db/query_rows.h"
#include "data/db/tables/record_table.h"
#include "data/db/tables/asset_table.h"
#include "data/db/tables/account_book_table.h"
#include "data/db/tables/record_category_table.h"
#include "data/db/tables/import_platform_table.h"
#include "data/db/live_query.h"
#include "domain/ledger/ledger_entry.h"

namespace zm::imports {

namespace {

using db::Connection;
using namespace db;

// The LEFT JOIN keeps a batch whose records are all gone; its single joined row has a null
// record_id and adds 0. The fee test sits inside the CASE and not in the WHERE, so a batch left
// with only fee records still appears, with a count of 0. Three bills and one fee record give
// live_bills 3.
ImportBatchQueries::Summaries batchesOf(Connection& c, bool hidden)
{
    const db::ImportPlatformsTable table;
    const db::ResultRows rows = c.select(
        QStringLiteral("SELECT ip.*, COALESCE(SUM(CASE WHEN r.record_id IS NOT NULL AND r.type != ?2 THEN 1 ELSE 0 "
                       "END), 0) AS live_bills, COALESCE(COUNT(r.record_id), 0) AS live_rows FROM import_platform ip "
                       "LEFT JOIN record r ON r.platform_id = ip.id WHERE ip.hidden = ?1 GROUP BY ip.id ORDER BY "
                       "ip.import_time DESC, ip.id DESC"),
        {qint64(hidden ? 1 : 0), qint64(ledger::RecordType::fee)});
    ImportBatchQueries::Summaries out;
    out.reserve(rows.size());
    for (const db::ResultRow& row : rows)
        out.push_back(ImportBatchSummary{table.map(row), row.intValue(u"live_bills").value_or(0)});
    return out;
}

std::optional<db::ImportPlatform> batchOf(Connection& c, qint64 id)
{
    // The filter is on the id alone, so a hidden batch is found as well.
    return firstRow(c.selectRows(db::ImportPlatformsTable(), QStringLiteral("WHERE id = ?1"), {id}));
}

ImportBatchQueries::Items batchRecordsOf(Connection& c, qint64 batchId)
{
    const db::RecordsTable records;
    // The joined tables all have a column called name, and asset is joined three times, so each
    // name gets its own alias to be read by. The LEFT JOINs keep a record in the list when its
    // book, category or account row does not exist.
    const db::ResultRows rows = c.select(
        QStringLiteral("SELECT r.*, b.name AS book_name, c.name AS cat_name, a1.name AS asset_name, a2.name AS "
                       "from_asset_name, a3.name AS to_asset_name FROM record r LEFT JOIN account_book b ON "
                       "r.account_book_id = b.id LEFT JOIN record_category c ON r.record_cat_id = c.id LEFT JOIN "
                       "asset a1 ON r.asset_id = a1.id LEFT JOIN asset a2 ON r.from_asset_id = a2.id LEFT JOIN asset "
                       "a3 ON r.to_asset_id = a3.id WHERE r.platform_id = ?1 ORDER BY r.record_time DESC, "
                       "r.create_date DESC, r.record_id DESC"),
        {batchId});
    ImportBatchQueries::Items out;
    out.reserve(rows.size());
    // The names are passed on as optionals without a default, so a missing row stays
    // distinguishable from an empty name.
    for (const db::ResultRow& row : rows)
        out.push_back(BatchRecordItem{records.map(row), row.textValue(u"book_name"), row.textValue(u"cat_name"),
                                      row.textValue(u"asset_name"), row.textValue(u"from_asset_name"),
                                      row.textValue(u"to_asset_name")});
    return out;
}

} // namespace

std::unique_ptr<db::Subscription> ImportBatchQueries::watchBatches(bool hidden, std::function<void(Summaries)> onResult,
                                                                   OnError onError)
{
    // The closure holds its own copy of hidden because it runs again long after this call has
    // returned. The record table is listed because adding or deleting a record changes a batch's
    // bill count.
    return m_db->watch([hidden](Connection& c) { return batchesOf(c, hidden); }, std::move(onResult),
                       std::move(onError), db::tablesOf<db::ImportPlatformsTable, db::RecordsTable>());
}

std::unique_ptr<db::Subscription>
ImportBatchQueries::watchBatch(qint64 id, std::function<void(std::optional<db::ImportPlatform>)> onResult,
                               OnError onError)
{
    return m_db->watch([id](Connection& c) { return batchOf(c, id); }, std::move(onResult), std::move(onError),
                       db::tablesOf<db::ImportPlatformsTable>());
}

std::unique_ptr<db::Subscription>
ImportBatchQueries::watchBatchRecords(qint64 batchId, std::function<void(Items)> onResult, OnError onError)
{
    // The book, category and asset tables are listed for their names: renaming an account has to
    // refresh the list although no record changed. The batch table is not read here, as the filter
    // uses the record's own platform_id.
    return m_db->watch(
        [batchId](Connection& c) { return batchRecordsOf(c, batchId); }, std::move(onResult), std::move(onError),
        db::tablesOf<db::RecordsTable, db::AccountBooksTable, db::RecordCategoriesTable, db::AssetsTable>());
}

std::unique_ptr<db::Subscription>
ImportBatchQueries::watchUnexportedRecords(ExportScope scope, std::function<void(QList<UnexportedKind>)> onResult,
                                           OnError onError)
{
    // The rule for what counts as unexported stays in CsvExcelService; this only makes it live for
    // a copied scope.
    return m_db->watch([scope](Connection& c) { return CsvExcelService::unexportedRecordsIn(c, scope); },
                       std::move(onResult), std::move(onError), db::tablesOf<db::RecordsTable>());
}

} // namespace zm::imports
