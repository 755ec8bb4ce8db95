// Writing a three-way merge's table changes into the local database: the
// rows the merge inserts or overwrites and the row keys it removes, relative
// to the local data, instead of replacing all 22 tables as a pull does. Like
// the restore this is replication (rows are copied as stored, not posted
// through the ledger's door); the owners refresh from the replace
// announcement that the merge run sends after the commit.
#pragma once

#include "core/json_text.h"
#include "domain/sync/merge/three_way_merge.h"

#include <QString>

#include <utility>
#include <vector>

namespace zm::db {
class Batch;
class Connection;
} // namespace zm::db

namespace zm::sync {

inline constexpr int kSyncDeltaDeleteSliceSize = 400;

using SyncTableDeltas = std::vector<std::pair<QString, sync::SyncTableDelta>>;

// Consecutive slices of at most 400 elements, in order.
template <typename T>
std::vector<std::vector<T>> chunkList(const std::vector<T>& list, size_t sliceSize = kSyncDeltaDeleteSliceSize)
{
    std::vector<std::vector<T>> slices;
    for (size_t start = 0; start < list.size(); start += sliceSize) {
        const size_t end = std::min(list.size(), start + sliceSize);
        slices.emplace_back(list.begin() + static_cast<std::ptrdiff_t>(start),
                            list.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return slices;
}

// Adds the delete statements of one table's keys to the batch: one per
// slice of 400 keys for the simple-key tables, one per key for tag_record
// ("tag id" NUL "record id", text) and asset_book ("asset id" NUL "book id",
// decimal). Keys are bound, never spliced into the SQL. Fails with
// corruptData "同步增量删除键无效：" + table + "（" + key + "）" for a key of the
// wrong kind (text where an integer is expected, composite parts that are
// no decimal integers) and std::invalid_argument for an unknown table.
void appendSyncDeltaDeletes(db::Batch& batch, const QString& table, const std::vector<sync::SyncRowKey>& keys);

// Applies the deltas inside the caller's transaction: empties the command
// journal and drops "periodic_last_check_ms"; validates every upsert row
// (the restore's rules, no seed invariants) and the merged books, accounts
// and currencies (seed invariants required) before anything else is
// written; deletes children first, then upserts parents first (every column
// of an existing row replaced), in one batch; repairs the editor's default
// account, the hidden-amount set and the online-rate cooldown against the
// merged accounts and currencies; keeps "current_book_id" when a merged book
// has it, else stores the restore's choice. Fails with the validation's
// corruptData failures, the key failures above, or storage errors; the
// caller then rolls back and nothing changed.
void applySyncTableDeltasInTransaction(db::Connection& c, const jsontext::Json& mergedTables,
                                       const SyncTableDeltas& tableDeltas);

} // namespace zm::sync
