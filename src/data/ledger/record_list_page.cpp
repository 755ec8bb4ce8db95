// The one-unit reads behind the record list screens (LedgerQueries).
#include "data/ledger/ledger_queries.h"

#include "data/db/live_query.h"
#include "data/ledger/record_list_sql.h"
#include "domain/ledger/record_types.h"

namespace zm::ledger {

namespace {

// Tag names per record of the window, in tag sort order.
QHash<QString, QStringList> readWindowTags(db::Connection& c, const RecordListQuery& q)
{
    QHash<QString, QStringList> out;
    // The join to record limits the tags to the book and the window, both time bounds included.
    // Rows come in tag order, so appending keeps each record's names sorted. keepAdjustments is
    // not applied here, so the map may hold ids the page does not list; a record without tags has
    // no entry.
    c.forEachRow(QStringLiteral("SELECT tr.record_id, t.name FROM tag_record tr "
                                "JOIN tag t ON t.tag_id = tr.tag_id "
                                "JOIN record r ON r.record_id = tr.record_id "
                                "WHERE r.account_book_id = ?1 AND r.record_time >= ?2 AND r.record_time <= ?3 "
                                "ORDER BY t.sort ASC, t.name ASC"),
                 {db::SqlValue(q.bookId), db::SqlValue(q.fromMs), db::SqlValue(q.toMs)},
                 [&out](const db::RowCursor& row) { out[row.text(0)].append(row.text(1)); });
    return out;
}

} // namespace

RecordListPage readRecordListPage(db::Connection& c, const RecordListQuery& query)
{
    RecordListPage page;
    page.query = query;
    page.records = bookRecordWindow(c, query.bookId, query.fromMs, query.toMs, query.keepAdjustments);
    // The labels' categories and accounts come from the one picker catalog.
    catalog::PickerCatalog catalog = catalog::readPickerCatalog(c);
    page.categories = catalog.categoriesOf(query.bookId);
    page.accounts = std::move(catalog.accounts);
    page.tagNames = readWindowTags(c, query);
    // Needs page.records filled first: settled advances and instalment siblings are looked up for
    // the listed records only.
    page.locks = readRecordLockSet(c, page.records);
    return page;
}

QSet<QString> recordListPageTables()
{
    // The tag tables are added below because renaming or relinking a tag changes tagNames without
    // a write to record.
    QSet<QString> tables = recordLockTables();
    tables.unite(catalog::pickerCatalogTables());
    tables.unite(db::tablesOf<db::RecordsTable, db::TagsTable, db::TagRecordsTable>());
    return tables;
}

BookRecordsPage readBookRecordsPage(db::Connection& c, const BookChoice& chooseBook)
{
    BookRecordsPage page;
    page.catalog = catalog::readPickerCatalog(c);
    page.bookId = chooseBook(page.catalog.books);
    // With no book chosen the record list stays empty, but the lock members that are read whole,
    // such as the advance origins, are still filled.
    if (!page.bookId) {
        page.locks = readRecordLockSet(c, {});
        return page;
    }
    // Reimbursement receipts are left out of this list. The space that ends the condition keeps ?2
    // apart from the ORDER BY text.
    page.records = c.selectRows(db::RecordsTable(),
                                QStringLiteral("WHERE account_book_id = ?1 AND type != ?2 ") + ledger::kRecordListOrder,
                                {db::SqlValue(*page.bookId), db::SqlValue(qint64(RecordType::reimbursementReceipt))});
    page.locks = readRecordLockSet(c, page.records);
    return page;
}

QSet<QString> bookRecordsPageTables()
{
    // No tag tables here: this page carries no tag names, so tag edits need not reread it.
    QSet<QString> tables = recordLockTables();
    tables.unite(catalog::pickerCatalogTables());
    tables.unite(db::tablesOf<db::RecordsTable>());
    return tables;
}

LedgerQueries::Subscription
LedgerQueries::watchRecordLinkState(QString recordId, OnResult<RecordDetailLinkState> onResult, OnError onError)
{
    // The id is captured by value because the read can run again after this call has returned.
    return m_db->watch([recordId](db::Connection& c) { return computeRecordDetailLinkState(c, recordId); },
                       std::move(onResult), std::move(onError), recordLinkStateTables());
}

} // namespace zm::ledger
