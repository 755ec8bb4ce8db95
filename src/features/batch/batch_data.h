// What the batch edit screen reads, in one unit on the reader connection:
// the books, the effective book's listable records (newest first) with their
// descriptions, the categories of every book, the accounts, the tags, the
// account-book bindings and the lock set.
#pragma once

#include "data/ledger/ledger_queries.h"
#include "features/batch/batch_rules.h"

#include <QHash>
#include <QSet>

#include <optional>
#include <vector>

namespace zm::batch {

struct BatchQuery {
    std::optional<qint64> pageBookId;
    std::optional<qint64> currentBookId;
    bool operator==(const BatchQuery&) const = default;
};

struct BatchSnapshot {
    BatchQuery query;
    std::vector<db::AccountBook> books;
    std::optional<qint64> bookId; // the effective book
    std::vector<db::LedgerRecord> records;
    std::vector<BatchRecordDescription> descriptions; // one per record
    std::vector<db::RecordCategory> categories; // every book's
    std::vector<db::Asset> accounts;
    std::vector<db::Tag> tags;
    QHash<qint64, QSet<qint64>> bindings; // account id → its books
    ledger::RecordLockSet locks;
};

// The effective book of `query` among `books` (effectiveBatchBook).
ledger::BookChoice batchBookChoice(const BatchQuery& query);
// The snapshot of a page read for `query` (runs on the reader thread).
BatchSnapshot batchSnapshotOf(const BatchQuery& query, ledger::BookRecordsPage page);

} // namespace zm::batch
