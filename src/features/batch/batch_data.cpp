#include "features/batch/batch_data.h"

#include "domain/ledger/record_types.h"

namespace zm {

BatchSnapshot readBatchSnapshot(db::Connection& c, const BatchQuery& query)
{
    BatchSnapshot s;
    s.query = query;
    s.books = c.selectRows(db::AccountBooksTable(), QStringLiteral("ORDER BY id"));
    s.bookId = effectiveBatchBook(s.books, query.pageBookId, query.currentBookId);
    s.categories = c.selectRows(db::RecordCategoriesTable(), QStringLiteral("ORDER BY sort, id"));
    s.accounts = c.selectRows(db::AssetsTable(), QStringLiteral("ORDER BY sort, id"));
    s.tags = c.selectRows(db::TagsTable(), QStringLiteral("ORDER BY sort, name"));
    c.forEachRow(QStringLiteral("SELECT asset_id, book_id FROM asset_book"), {},
                 [&s](const db::RowCursor& row) { s.bindings[row.integer(0)].insert(row.integer(1)); });
    if (!s.bookId) {
        s.locks = readRecordLockSet(c, {});
        return s;
    }
    std::vector<db::LedgerRecord> stored = c.selectRows(
        db::RecordsTable(),
        QStringLiteral("WHERE account_book_id = ?1 AND type != %1 "
                       "ORDER BY record_time DESC, create_date DESC, record_id DESC")
            .arg(recordTypeCode(RecordType::reimbursementReceipt)),
        {db::SqlValue(*s.bookId)});
    s.locks = readRecordLockSet(c, stored);
    s.records = listableBatchRecords(std::move(stored));
    std::vector<db::RecordCategory> bookCategories;
    for (const auto& cat : s.categories) {
        if (cat.accountBookId == *s.bookId)
            bookCategories.push_back(cat);
    }
    s.descriptions.reserve(s.records.size());
    for (const auto& r : s.records)
        s.descriptions.push_back(describeBatchRecord(r, bookCategories, s.accounts));
    return s;
}

QSet<QString> batchSnapshotTables()
{
    QSet<QString> tables = recordLockTables();
    tables.unite({QStringLiteral("record"), QStringLiteral("account_book"), QStringLiteral("record_category"),
                  QStringLiteral("asset"), QStringLiteral("tag"), QStringLiteral("asset_book")});
    return tables;
}

} // namespace zm
