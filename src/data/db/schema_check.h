// The schema strategy, run by the worker each time it opens the file, after
// the setup statements. The stored schema version is PRAGMA user_version.
#pragma once

#include "data/db/connection.h"

#include <QStringList>

#include <functional>
#include <vector>

namespace zm::db {

inline constexpr int kSchemaVersion = 2;

// Fills a newly created file; runs inside the creation transaction.
using SeedFunction = std::function<void(Connection&, qint64 createdAtMs)>;

// The steps that bring a file of one version to the next, in order: the
// step at index i upgrades version i + 1 to i + 2 (1 → 2: the import
// batch's file name). A step's statements leave the file's schema text as
// a new file's.
const std::vector<QStringList>& schemaUpgradeSteps();

// Stored version 0: the creation step, decided again under the write lock
// (BEGIN IMMEDIATE) so that an opener racing another one finds the current
// version and creates nothing; 1 up to below the current version: the
// upgrade steps from it, in one transaction under the write lock (decided
// again there), then the current version; current: only the schema's
// indices the file lacks are built (indices added after it was created),
// nothing else; above it: throws
// TextError("ZORVELMOOR_FAILURE:upgradeRequired"); anything else, or an
// upgrade step that fails (nothing of the upgrade is kept): throws
// TextError("ZORVELMOOR_FAILURE:migrationFailed"). A Failure raised by the
// creation step leaves as its text form.
void checkSchema(Connection& db, const std::function<qint64()>& clock, const SeedFunction& seed);

// The check of a read-only open (DatabaseOptions::readOnly), which never
// writes: the current version passes; above it and below 0 fail as
// checkSchema fails; 0 (a file nobody has created yet) and an older version
// (one the application has not opened since its upgrade) throw
// TextError("ZORVELMOOR_FAILURE:storageUnavailable").
void checkSchemaReadOnly(Connection& db);

} // namespace zm::db
