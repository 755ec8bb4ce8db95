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

} // namespace

void createSchema(Connection& db, const std::function<qint64()>& clock, const SeedFunction& seed)
{
    db.transaction([&] {
        for (const SchemaEntity& entity : allSchemaEntities())
            db.execute(entity.createStatement);
        const qint64 createdAtMs = clock();
        if (seed)
            seed(db, createdAtMs);
        db.execute(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
    });
}

void checkSchema(Connection& db, const std::function<qint64()>& clock, const SeedFunction& seed)
{
    const qint64 version = storedVersion(db);
    if (version == kSchemaVersion)
        return;
    if (version > kSchemaVersion)
        throw TextError(Failure(FailureCode::upgradeRequired, QString()).toText());
    if (version != 0)
        throw TextError(Failure(FailureCode::migrationFailed, QString()).toText());
    try {
        createSchema(db, clock, seed);
    } catch (const Failure& failure) {
        throw TextError(failure.toText());
    }
}

} // namespace zm::db
