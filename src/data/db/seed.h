// The default data of a new database file.
#pragma once

#include "data/db/connection.h"

namespace zm::db {

// Writes the rows of a newly created file; runs inside the creation
// transaction with the creation time read once from the database's clock.
// The first failing insert ends the seed (and the creation) with its error.
void seedDefaults(Connection& db, qint64 createdAtMs);

} // namespace zm::db
