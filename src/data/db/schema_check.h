// The schema strategy, run by the worker each time it opens the file, after
// the setup statements. The stored schema version is PRAGMA user_version.
#pragma once

#include "data/db/connection.h"

#include <functional>

namespace zm::db {

inline constexpr int kSchemaVersion = 1;

// Fills a newly created file; runs inside the creation transaction.
using SeedFunction = std::function<void(Connection&, qint64 createdAtMs)>;

// Stored version 0: the creation step, decided again under the write lock
// (BEGIN IMMEDIATE) so that an opener racing another one finds version 1 and
// creates nothing; 1: only the schema's indices the file lacks are built
// (indices added after it was created), nothing else; above 1: throws
// TextError("ZORVELMOOR_FAILURE:upgradeRequired"); anything else: throws
// TextError("ZORVELMOOR_FAILURE:migrationFailed"). Neither failure touches
// the file. A Failure raised by the creation step leaves as its text form.
void checkSchema(Connection& db, const std::function<qint64()>& clock, const SeedFunction& seed);

// The check of a read-only open (DatabaseOptions::readOnly), which never
// writes: version 1 passes; above 1 and any other version but 0 fail as
// checkSchema fails; 0 (a file nobody has created yet) throws
// TextError("ZORVELMOOR_FAILURE:storageUnavailable").
void checkSchemaReadOnly(Connection& db);

// The creation step: in ONE transaction, every entity of allSchemaEntities()
// in order, then the seed with `clock()` read once, then user_version = 1.
// When any of it fails nothing is kept: the file stays empty at version 0
// and the next open creates it again.
void createSchema(Connection& db, const std::function<qint64()>& clock, const SeedFunction& seed);

} // namespace zm::db
