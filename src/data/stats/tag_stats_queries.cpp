#include "data/stats/tag_stats_queries.h"

#include "data/db/tables/tag_table.h"
#include "data/ledger/ledger_entry_read.h"
#include "data/ledger/ordered_entry_read.h"
#include "data/ledger/record_list_sql.h"
#include "domain/ledger/ledger_entry.h"

namespace zm {

namespace {

// The conditions on `record` (addressed by its own name) and their values.
struct WindowSql {
    QString where;
    db::SqlArgs args;
};

WindowSql windowSql(const StatsWindow& w)
{
    WindowSql sql;
    sql.where = QStringLiteral("record.account_book_id = ?1 AND record.type <> ?2");
    sql.args = {w.bookId, recordTypeCode(RecordType::reimbursementReceipt)};
    if (!w.allTime()) {
        sql.where += QStringLiteral(" AND record.record_time BETWEEN ?3 AND ?4");
        sql.args.push_back(*w.startMs);
        sql.args.push_back(*w.endMs);
    }
    return sql;
}

QString boundText(const std::optional<qint64>& ms) { return ms ? QString::number(*ms) : QStringLiteral("-"); }

} // namespace

QString StatsWindow::key() const
{
    return QString::number(bookId) + QLatin1Char(':') + boundText(startMs) + QLatin1Char(':') + boundText(endMs);
}

TagStatsQueries::Records TagStatsQueries::readWindowRecords(db::Connection& c, const StatsWindow& window)
{
    const WindowSql sql = windowSql(window);
    return c.selectRows(db::RecordsTable(), QStringLiteral("WHERE ") + sql.where + QLatin1Char(' ')
                                                + ledger::kRecordListOrder,
                        sql.args);
}

SharedLedgerEntries TagStatsQueries::readWindowEntries(db::Connection& c, const StatsWindow& window)
{
    const WindowSql sql = windowSql(window);
    // The book (and the time span) alone bound the result from above
    // through the book-and-time index.
    ledger::RecordFilter bound{QStringLiteral("WHERE account_book_id = ?1"), {window.bookId}};
    if (!window.allTime()) {
        bound.where += QStringLiteral(" AND record_time BETWEEN ?2 AND ?3");
        bound.args.push_back(*window.startMs);
        bound.args.push_back(*window.endMs);
    }
    std::vector<LedgerEntry> entries = ledger::selectEntriesOrdered<ledger::LedgerEntryRead<BadSideData::refuse>>(
        c, {QStringLiteral("WHERE ") + sql.where, sql.args}, ledger::EntryOrder::timeThenCreatedThenId,
        ledger::RowScan::any, bound);
    return std::make_shared<const std::vector<LedgerEntry>>(std::move(entries));
}

SharedLedgerEntries TagStatsQueries::readWindowTaggedEntries(db::Connection& c, const StatsWindow& window)
{
    const WindowSql sql = windowSql(window);
    // A few records in a window carry tags: reading only those skips
    // building (and parsing the side data of) every other entry. The link
    // index answers the membership; the result grows as rows come, since
    // no index counts it alone.
    const ledger::RecordFilter tagged{QStringLiteral("WHERE ") + sql.where
                                          + QStringLiteral(" AND record.record_id IN (SELECT record_id FROM tag_record)"),
                                      sql.args};
    std::vector<LedgerEntry> entries = ledger::selectEntriesOrdered<ledger::LedgerEntryRead<BadSideData::refuse>>(
        c, tagged, ledger::EntryOrder::timeThenCreatedThenId, ledger::RowScan::any, std::nullopt);
    return std::make_shared<const std::vector<LedgerEntry>>(std::move(entries));
}

RecordTagIds TagStatsQueries::readWindowRecordTagIds(db::Connection& c, const StatsWindow& window)
{
    const WindowSql sql = windowSql(window);
    RecordTagIds out;
    c.forEachRow(QStringLiteral("SELECT tag_record.record_id, tag_record.tag_id FROM tag_record INNER JOIN record ON "
                                "record.record_id = tag_record.record_id WHERE ")
                     + sql.where,
                 sql.args, [&out](const db::RowCursor& row) { out[row.text(0)].append(row.text(1)); });
    return out;
}

TagStatsQueries::Subscription TagStatsQueries::watchWindowRecords(StatsWindow window, OnResult<Records> onResult,
                                                                  OnError onError)
{
    return m_db->watch([window](db::Connection& c) { return readWindowRecords(c, window); }, std::move(onResult),
                       std::move(onError), db::tablesOf<db::RecordsTable>());
}

TagStatsQueries::Subscription TagStatsQueries::watchWindowEntries(StatsWindow window,
                                                                  OnResult<SharedLedgerEntries> onResult,
                                                                  OnError onError)
{
    return m_db->watch([window](db::Connection& c) { return readWindowEntries(c, window); }, std::move(onResult),
                       std::move(onError), db::tablesOf<db::RecordsTable>());
}

TagStatsQueries::Subscription TagStatsQueries::watchWindowTaggedEntries(StatsWindow window,
                                                                        OnResult<SharedLedgerEntries> onResult,
                                                                        OnError onError)
{
    return m_db->watch([window](db::Connection& c) { return readWindowTaggedEntries(c, window); },
                       std::move(onResult), std::move(onError),
                       db::tablesOf<db::RecordsTable, db::TagRecordsTable>());
}

TagStatsQueries::Subscription TagStatsQueries::watchWindowRecordTagIds(StatsWindow window,
                                                                       OnResult<RecordTagIds> onResult,
                                                                       OnError onError)
{
    return m_db->watch([window](db::Connection& c) { return readWindowRecordTagIds(c, window); },
                       std::move(onResult), std::move(onError),
                       db::tablesOf<db::RecordsTable, db::TagRecordsTable>());
}

} // namespace zm
