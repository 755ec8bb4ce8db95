// The preferences table (zm_preference): settings and small state, one row
// per key of the registry (preference_keys.h). Each key's document belongs to
// its owner; the settings documents are changed field by field through
// SettingsService (data/settings/).
#pragma once

#include "data/db/connection.h"
#include "data/db/preference_keys.h"
#include "data/db/tables/preference_table.h"

#include <optional>

namespace zm::db {

// The value stored under `key`, or nothing when the key is missing.
std::optional<QString> readPreference(Connection& db, const PreferenceKey& key);

// Stores `value` under `key`, creating or replacing the row (upsert).
void writePreference(Connection& db, const PreferenceKey& key, const QString& value);

// Stores `value` only when `key` is missing; returns true when it did.
bool insertPreferenceIfAbsent(Connection& db, const PreferenceKey& key, const QString& value);

// Removes `key`; returns true when a row was removed.
bool deletePreference(Connection& db, const PreferenceKey& key);

// Replaces the value `before` of `key` by `rewritten` unless the row changed
// meanwhile, so that the old bytes (a secret kept in clear by an older
// version) leave the file: freed space is zeroed while the row is rewritten
// and the write-ahead log is folded in and emptied (best effort: a reader
// holding a snapshot keeps the log until the next checkpoint). Runs in a
// `run` unit (no transaction around it). Returns whether it replaced.
bool replacePreferenceWithoutTraceIn(Connection& db, const PreferenceKey& key, const QString& before,
                                     const QString& rewritten);

// Removes every key of the family: the keys that begin with its exact
// prefix ("_" and "%" match only themselves). Returns the rows removed.
int deletePreferenceFamily(Connection& db, const PreferenceKeyFamily& family);

// A stored value read as a decimal integer ("-?[0-9]+" in 64 bits); none
// when it is missing or anything else.
std::optional<qint64> decimalPreferenceValue(const std::optional<QString>& text);

} // namespace zm::db
