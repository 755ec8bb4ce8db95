#include "data/db/preferences.h"

namespace zm::db {

std::optional<QString> readPreference(Connection& db, const QString& key)
{
    const auto rows = db.selectRows(PreferencesTable(), QStringLiteral("WHERE key = ?1"), {key});
    if (rows.empty())
        return std::nullopt;
    return rows.front().value;
}

void writePreference(Connection& db, const QString& key, const QString& value)
{
    db.upsert(PreferencesTable(), PreferencesCompanion{.key = key, .value = value});
}

bool insertPreferenceIfAbsent(Connection& db, const QString& key, const QString& value)
{
    db.insert(PreferencesTable(), PreferencesCompanion{.key = key, .value = value}, InsertMode::insertOrIgnore);
    return db.lastChanges() > 0;
}

bool deletePreference(Connection& db, const QString& key)
{
    return db.deleteWhere(PreferencesTable(), QStringLiteral("key = ?"), {key}) > 0;
}

} // namespace zm::db
