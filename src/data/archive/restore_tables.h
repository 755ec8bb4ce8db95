// The two table steps of a whole-ledger replacement (restore, sync pull):
// all 22 data tables emptied, then the validated rows inserted as they were
// stored. This is replication, not bookkeeping: the rows keep their ids and
// balances and pass no ledger rule, which is why it does not go through the
// ledger's door; the screens and owners refresh from the replace
// announcement (AppDatabase::notifyDatabaseReplaced) instead.
#pragma once

#include "data/archive/snapshot_document.h"

namespace zm::db {
class Connection;
}

namespace zm::archive {

// Deletes every row of the 22 tables in one batch, children before parents.
// Must run inside the caller's transaction; storage errors propagate.
void clearAll22TablesInTransaction(db::Connection& c);

// Inserts the rows in one batch, table after table parents first (an empty
// table is skipped), rows in list order with their stored keys; null
// columns are written as NULL. Must run inside the caller's transaction;
// storage and integrity errors propagate.
void insertAll22TablesInTransaction(db::Connection& c, const ValidatedDatabaseRows& rows);

} // namespace zm::archive
