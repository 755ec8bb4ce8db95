// Ids chosen by the writing services: one more than the largest stored id.
#pragma once

#include "data/db/connection.h"

namespace zm::db {

// The id a service gives the next row of `table` (account_book, budget,
// record_template, money_save_plan, money_save_plan_record): one more than the
// largest stored `id`, 1 for an empty table. Because nothing remembers deleted
// ids, the id of a deleted newest row is given again. Run it in the same
// transaction as the insert. Throws the SqliteError of the read.
template <typename Table>
qint64 nextServiceAssignedId(Connection& db, const Table& table)
{
    const ResultRows rows = db.select(QStringLiteral("SELECT COALESCE(MAX(\"id\"), 0) + 1 AS next_id FROM ")
                                      + table.tableInfo().quotedName());
    return rows.front().intValue(u"next_id").value_or(1);
}

} // namespace zm::db
