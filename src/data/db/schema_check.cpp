#include "data/db/schema_check.h"

#include "core/failure.h"
#include "data/db/tables/schema.h"

namespace zm::db {

namespace {

qint64 storedVersion(Connection& db)
{
    const ResultRows rows = db.select(QStringLiteral("PRAGMA user_version"));
    if (rows.empty() || rows.front().size() == 0)
        return 0;
    const SqlValue& v = rows.front().at(0);
    return std::holds_alternative<qint64>(v) ? std::get<qint64>(v) : 0;
}

// Throws the text form of upgradeRequired (newer) or migrationFailed (any
// other version) for a stored version that is neither 0 nor current.
void refuseOtherVersion(qint64 version)
{
    if (version > kSchemaVersion)
        throw TextError(Failure(FailureCode::upgradeRequired, QString()).toText());
    if (version != 0 && version != kSchemaVersion)
        throw TextError(Failure(FailureCode::migrationFailed, QString()).toText());
}

// Every entity, the seed and the version, inside the caller's transaction.
void createEntities(Connection& db, const std::function<qint64()>& clock, const SeedFunction& seed)
{
    for (const SchemaEntity& entity : allSchemaEntities())
        db.execute(entity.createStatement);
    const qint64 createdAtMs = clock();
    if (seed)
        seed(db, createdAtMs);
    db.execute(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
}

} // namespace

void createSchema(Connection& db, const std::function<qint64()>& clock, const SeedFunction& seed)
{
    db.transaction([&] { createEntities(db, clock, seed); });
}

void checkSchema(Connection& db, const std::function<qint64()>& clock, const SeedFunction& seed)
{
    const qint64 version = storedVersion(db);
    if (version == kSchemaVersion)
        return;
    refuseOtherVersion(version);
    // A new file. Another opener (a second instance starting at the same
    // time) may be creating it right now, so the decision is taken again
    // under the write lock: whoever comes second finds the current version
    // and only opens.
    try {
        db.transaction([&] {
            const qint64 locked = storedVersion(db);
            if (locked == kSchemaVersion)
                return;
            refuseOtherVersion(locked);
            createEntities(db, clock, seed);
        });
    } catch (const Failure& failure) {
        throw TextError(failure.toText());
    }
}

} // namespace zm::db
