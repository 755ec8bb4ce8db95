/*
 * Builds the SQL for one book's time window and turns the rows into records, entries and tag-link
 * maps. Every read starts from the same condition, made by windowSql, and adds its own join, tag
 * list or order, so the reads agree on which records belong to a window. The static reads take a
 * connection and keep no state between calls. The watch methods wrap them in closures that own
 * copies of their parameters, since a read runs again after later writes, and name the tables
 * whose writes trigger it.
 */
#include "data/stats/tag_stats_queries.h"

#include "data/db/tables/tag_table.h"
#include "data/ledger/ledger_entry_read.h"
#include "data/ledger/ordered_entry_read.h"
#include "data/ledger/record_list_sql.h"
#include "domain/ledger/ledger_entry.h"

namespace zm::stats {

namespace {

// The conditions on `record` (addressed by its own name) and their values.
struct WindowSql {
    // Text and values belong together: each ?N in `where` names the N-th entry of `args`, so a
    // caller that adds a condition appends its value first and numbers it from the new size.
    QString where;
    db::SqlArgs args;
};

// Uses ?1 and ?2 for all time and ?1 to ?4 for a bounded window. A window with just one bound
// counts as all time, so its single bound does not restrict anything. BETWEEN includes both ends.
WindowSql windowSql(const StatsWindow& w)
{
    WindowSql sql;
    sql.where = QStringLiteral("record.account_book_id = ?1 AND record.type <> ?2");
    sql.args = {w.bookId, ledger::recordTypeCode(ledger::RecordType::reimbursementReceipt)};
    if (!w.allTime()) {
        sql.where += QStringLiteral(" AND record.record_time BETWEEN ?3 AND ?4");
        sql.args.push_back(*w.startMs);
        sql.args.push_back(*w.endMs);
    }
    return sql;
}

QString boundText(const std::optional<qint64>& ms) { return ms ? QString::number(*ms) : QStringLiteral("-"); }

} // namespace

// Book 3 from 1000 to 2000 gives "3:1000:2000", and all time gives "3:-:-". A window with one
// bound keeps that bound in its key, although the reads treat it as all time.
QString StatsWindow::key() const
{
    return QString::number(bookId) + QLatin1Char(':') + boundText(startMs) + QLatin1Char(':') + boundText(endMs);
}

TagStatsQueries::Records TagStatsQueries::readWindowRecords(db::Connection& c, const StatsWindow& window)
{
    const WindowSql sql = windowSql(window);
    return c.selectRows(db::RecordsTable(),
                        QStringLiteral("WHERE ") + sql.where + QLatin1Char(' ') + ledger::kRecordListOrder, sql.args);
}

TagWindowRecords TagStatsQueries::readWindowTagRecords(db::Connection& c, const StatsWindow& window,
                                                       const QStringList& tagIds)
{
    TagWindowRecords out;
    // Without tags the IN list would be empty, so the result is empty and no statement runs.
    if (tagIds.isEmpty())
        return out;
    WindowSql sql = windowSql(window);
    QString placeholders;
    for (const QString& id : tagIds) {
        // Pushing before numbering makes the size the new value's own number. With a bounded
        // window two tags become "?5, ?6"; for all time they become "?3, ?4".
        sql.args.push_back(id);
        placeholders +=
            (placeholders.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?")) + QString::number(sql.args.size());
    }
    // The links of the tags lead (by the tag index), each naming its record.
    const QString linked = QStringLiteral("record.record_id IN (SELECT record_id FROM tag_record WHERE tag_id IN (")
        + placeholders + QStringLiteral(")) AND ") + sql.where;
    out.records = c.selectRows(
        db::RecordsTable(), QStringLiteral("WHERE ") + linked + QLatin1Char(' ') + ledger::kRecordListOrder, sql.args);
    // The tag list picks the records, while the outer join returns all links of those records. A
    // record linked to tags A and B, asked for by A alone, therefore lists both. Text and values
    // are the same as in the statement above, so the map covers the same records.
    c.forEachRow(QStringLiteral("SELECT tag_record.record_id, tag_record.tag_id FROM tag_record INNER JOIN record ON "
                                "record.record_id = tag_record.record_id WHERE ")
                     + linked,
                 sql.args, [&out](const db::RowCursor& row) { out.links[row.text(0)].append(row.text(1)); });
    return out;
}

SharedLedgerEntries TagStatsQueries::readWindowEntries(db::Connection& c, const StatsWindow& window)
{
    const WindowSql sql = windowSql(window);
    // The book (and the time span) alone bound the result from above
    // through the book-and-time index.
    ledger::RecordFilter bound{QStringLiteral("WHERE account_book_id = ?1"), {window.bookId}};
    // This clause has its own numbering: it leaves the type condition out, so the times are ?2 and
    // ?3 here and ?3 and ?4 in windowSql. Dropping that condition can only make the count larger,
    // which an upper bound allows.
    if (!window.allTime()) {
        bound.where += QStringLiteral(" AND record_time BETWEEN ?2 AND ?3");
        bound.args.push_back(*window.startMs);
        bound.args.push_back(*window.endMs);
    }
    std::vector<ledger::LedgerEntry> entries =
        ledger::selectEntriesOrdered<ledger::LedgerEntryRead<ledger::BadSideData::refuse>>(
            c, {QStringLiteral("WHERE ") + sql.where, sql.args}, ledger::EntryOrder::timeThenCreatedThenId,
            ledger::RowScan::any, bound);
    return SharedLedgerEntries(std::move(entries));
}

TaggedWindowEntries TagStatsQueries::readWindowTaggedEntriesAndLinks(db::Connection& c, const StatsWindow& window)
{
    using Read = ledger::LedgerEntryRead<ledger::BadSideData::refuse>;
    const WindowSql sql = windowSql(window);
    // One row per link, the link table's columns renamed so that the
    // record's own names stay unambiguous. All time reads every link of the
    // book, so the links lead in stored order, each looking its record up
    // by id, instead of a walk over all of the book's records; a bounded
    // window leads with its records through the book-and-time index.
    static const QString columns = [] {
        // The extra columns follow the entry's own k columns: record_time at k, create_date at k +
        // 1, record_id at k + 2 and the tag at k + 3. The row callback below relies on this order.
        // The trailing FROM is cut off because each variant supplies its own, so the chopped text
        // must match the end of the generated statement exactly.
        QString text = Read::selectTextWith(
            QStringLiteral("record.record_time, record.create_date, record.record_id, link.linked_tag"));
        text.chop(QStringLiteral(" FROM \"record\"").size());
        return text;
    }();
    // In SQLite, CROSS JOIN fixes the table order and NOT INDEXED rules out an index scan of
    // tag_record; without them the planner could choose another way round.
    static const QString linksFirst = columns
        + QStringLiteral(" FROM (SELECT record_id AS linked_id, tag_id AS linked_tag FROM tag_record NOT INDEXED) AS "
                         "link CROSS JOIN record ON record.record_id = link.linked_id WHERE ");
    static const QString recordsFirst = columns
        + QStringLiteral(" FROM record INNER JOIN (SELECT record_id AS linked_id, tag_id AS linked_tag FROM "
                         "tag_record) AS link ON link.linked_id = record.record_id WHERE ");
    constexpr int k = Read::columnCount();
    TaggedWindowEntries out;
    std::vector<ledger::LedgerEntry> entries;
    ledger::EntrySortKeys keys;
    if (window.allTime()) {
        // Every link at most, counted on the link index alone: the entries
        // never move while they are read.
        size_t links = 0;
        c.forEachRow(QStringLiteral("SELECT COUNT(*) FROM tag_record"), {},
                     [&links](const db::RowCursor& row) { links = static_cast<size_t>(row.integer(0)); });
        entries.reserve(links);
        keys.reserve(links);
    }
    // Rows may arrive in any order, and one record's links need not be adjacent. The map lookup
    // tells a first link from a later one: a record with three links gives one entry and three tag
    // ids.
    c.forEachRow((window.allTime() ? linksFirst : recordsFirst) + sql.where, sql.args, [&](const db::RowCursor& row) {
        const QString recordId = row.text(k + 2);
        auto link = out.links.find(recordId);
        if (link == out.links.end()) {
            // A record's first link: its entry, read once.
            link = out.links.insert(recordId, QStringList());
            // Each new entry gets exactly one sort key, added in the same step, so entries and
            // keys stay aligned by position.
            Read::read(row, entries.emplace_back());
            keys.add(row.integer(k), row.isNull(k + 1) ? std::nullopt : std::optional<qint64>(row.integer(k + 1)),
                     row.utf8(k + 2));
        }
        link->append(row.text(k + 3));
    });
    // Neither statement has an ORDER BY; the order comes from here, and must be set before the
    // vector moves into the shared result.
    keys.apply(entries, ledger::EntryOrder::timeThenCreatedThenId);
    out.entries = SharedLedgerEntries(std::move(entries));
    return out;
}

SharedLedgerEntries TagStatsQueries::readWindowTaggedEntries(db::Connection& c, const StatsWindow& window)
{
    return readWindowTaggedEntriesAndLinks(c, window).entries;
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
    // Only `record` is followed, because this read never touches tag_record.
    return m_db->watch([window](db::Connection& c) { return readWindowRecords(c, window); }, std::move(onResult),
                       std::move(onError), db::tablesOf<db::RecordsTable>());
}

TagStatsQueries::Subscription TagStatsQueries::watchWindowTagRecords(StatsWindow window, QStringList tagIds,
                                                                     OnResult<TagWindowRecords> onResult,
                                                                     OnError onError)
{
    return m_db->watch([window, tagIds](db::Connection& c) { return readWindowTagRecords(c, window, tagIds); },
                       std::move(onResult), std::move(onError), db::tablesOf<db::RecordsTable, db::TagRecordsTable>());
}

TagStatsQueries::Subscription
TagStatsQueries::watchWindowTaggedEntries(StatsWindow window, OnResult<TaggedWindowEntries> onResult, OnError onError)
{
    return m_db->watch([window](db::Connection& c) { return readWindowTaggedEntriesAndLinks(c, window); },
                       std::move(onResult), std::move(onError), db::tablesOf<db::RecordsTable, db::TagRecordsTable>());
}

TagStatsQueries::Subscription TagStatsQueries::watchWindowRecordTagIds(StatsWindow window,
                                                                       OnResult<RecordTagIds> onResult, OnError onError)
{
    return m_db->watch([window](db::Connection& c) { return readWindowRecordTagIds(c, window); }, std::move(onResult),
                       std::move(onError), db::tablesOf<db::RecordsTable, db::TagRecordsTable>());
}

} // namespace zm::stats
