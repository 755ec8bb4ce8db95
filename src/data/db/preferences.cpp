/*
 * Reads and writes rows of the preferences table through the caller's Connection, by single key or
 * by key prefix. The functions keep no state of their own: the traceless replacement builds on the
 * plain read and write, and the decimal parser takes what the read returns.
 */
#include "data/db/preferences.h"

#include "core/carried_error.h"

#include <QRegularExpression>

namespace zm::db {

std::optional<QString> readPreference(Connection& db, const PreferenceKey& key)
{
    const auto rows = db.selectRows(PreferencesTable(), QStringLiteral("WHERE key = ?1"), {key.name()});
    if (rows.empty())
        return std::nullopt;
    return rows.front().value;
}

void writePreference(Connection& db, const PreferenceKey& key, const QString& value)
{
    db.upsert(PreferencesTable(), PreferencesCompanion{.key = key.name(), .value = value});
}

bool insertPreferenceIfAbsent(Connection& db, const PreferenceKey& key, const QString& value)
{
    // An existing key makes this insert a no-op instead of an error, so the change count must be
    // read right after it: 0 means the old value stayed.
    db.insert(PreferencesTable(), PreferencesCompanion{.key = key.name(), .value = value}, InsertMode::insertOrIgnore);
    return db.lastChanges() > 0;
}

bool deletePreference(Connection& db, const PreferenceKey& key)
{
    return db.deleteWhere(PreferencesTable(), QStringLiteral("key = ?"), {key.name()}) > 0;
}

bool replacePreferenceWithoutTraceIn(Connection& db, const PreferenceKey& key, const QString& before,
                                     const QString& rewritten)
{
    bool replaced = false;
    db.execute(QStringLiteral("PRAGMA secure_delete = ON"));
    // The error is held back so that secure_delete is switched off on both paths. It is rethrown
    // before the checkpoint, which runs after the transaction because SQLite refuses one inside
    // it.
    const std::exception_ptr error = errorThrownBy([&] {
        db.transaction([&] {
            // Comparing inside the transaction leaves no gap before the write. A missing key reads
            // as nullopt, which equals no string, so it is not created.
            if (readPreference(db, key) == before) {
                writePreference(db, key, rewritten);
                replaced = true;
            }
        });
    });
    db.execute(QStringLiteral("PRAGMA secure_delete = OFF"));
    if (error)
        std::rethrow_exception(error);
    db.select(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    return replaced;
}

int deletePreferenceFamily(Connection& db, const PreferenceKeyFamily& family)
{
    QString pattern = family.prefix();
    // The backslash goes first, or the escapes added for % and _ would be doubled. A prefix a_b
    // becomes a\_b and, with the wildcard, a\_b%.
    pattern.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"));
    pattern += QLatin1Char('%');
    // LIKE ignores the letter case of ASCII; the prefix comparison keeps it exact.
    return db.deleteWhere(PreferencesTable(),
                          QStringLiteral("key LIKE ?1 ESCAPE '\\' AND substr(key, 1, length(?2)) = ?2"),
                          {pattern, family.prefix()});
}

std::optional<qint64> decimalPreferenceValue(const std::optional<QString>& text)
{
    static const QRegularExpression decimal(QStringLiteral("^-?[0-9]+$"));
    // The pattern turns away forms that toLongLong would accept, such as "+5".
    if (!text || !decimal.match(*text).hasMatch())
        return std::nullopt;
    // Digits can still overflow: 9223372036854775808 matches the pattern but clears ok, giving
    // nullopt.
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace zm::db
