/*
 * Chooses the book for the batch screen and turns a page that was read into its snapshot, moving
 * the page's lists instead of copying them.
 */
#include "features/batch/batch_data.h"

namespace zm::batch {

ledger::BookChoice batchBookChoice(const BatchQuery& query)
{
    // Captures the query by value, so the choice can run after the caller's query is gone.
    return [query](const std::vector<db::AccountBook>& books) {
        return effectiveBatchBook(books, query.pageBookId, query.currentBookId);
    };
}

BatchSnapshot batchSnapshotOf(const BatchQuery& query, ledger::BookRecordsPage page)
{
    BatchSnapshot s;
    s.query = query;
    s.books = std::move(page.catalog.books);
    s.bookId = page.bookId;
    s.bindings = page.catalog.bookSets();
    s.categories = std::move(page.catalog.categories);
    s.accounts = std::move(page.catalog.accounts);
    s.tags = std::move(page.catalog.tags);
    s.locks = std::move(page.locks);
    // Without an effective book the records and descriptions stay empty, while the shared lists
    // are still filled.
    if (!s.bookId)
        return s;
    s.records = listableBatchRecords(std::move(page.records));
    std::vector<db::RecordCategory> bookCategories;
    // Records are described with their own book's categories only; the snapshot keeps those of
    // every book.
    for (const auto& cat : s.categories) {
        if (cat.accountBookId == *s.bookId)
            bookCategories.push_back(cat);
    }
    s.descriptions.reserve(s.records.size());
    // Keeps the order of the records, so descriptions[i] belongs to records[i].
    for (const auto& r : s.records)
        s.descriptions.push_back(describeBatchRecord(r, bookCategories, s.accounts));
    return s;
}

} // namespace zm::batch
