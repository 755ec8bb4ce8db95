// The default data of a new database file.
#pragma once

#include "data/db/connection.h"

namespace zm::db {

// Writes the rows of a newly created file; runs inside the creation
// transaction with the creation time read once from the database's clock.
// The first failing insert ends the seed (and the creation) with its error.
void seedDefaults(Connection& db, qint64 createdAtMs);

// Inserts the sixteen default top-level categories of a new book (twelve
// expense, then four income ones, sorts 0 to 15), one row at a time. Throws
// the SqliteError of a failing insert.
void insertDefaultCategories(Connection& db, qint64 bookId);

} // namespace zm::db
