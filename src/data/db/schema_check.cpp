#include "data/db/schema_check.h"

#include "core/failure.h"
#include "data/db/tables/schema.h"

#include <QHash>
#include <QSet>

#include <vector>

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

// Whether a file of `version` is brought to the current one by the steps.
bool upgradable(qint64 version) { return version >= 1 && version < kSchemaVersion; }

// Throws the text form of upgradeRequired (newer) or migrationFailed (any
// other version) for a stored version that is neither 0, current nor
// upgradable.
void refuseOtherVersion(qint64 version)
{
    if (version > kSchemaVersion)
        throw TextError(Failure(FailureCode::upgradeRequired, QString()).toText());
    if (version != 0 && version != kSchemaVersion && !upgradable(version))
        throw TextError(Failure(FailureCode::migrationFailed, QString()).toText());
}

// The steps from `version` on and the current version, inside the caller's
// transaction.
void upgradeFrom(Connection& db, qint64 version)
{
    const std::vector<QStringList>& steps = schemaUpgradeSteps();
    for (qint64 v = version; v < kSchemaVersion; ++v)
        for (const QString& statement : steps.at(size_t(v - 1)))
            db.execute(statement);
    db.execute(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
}

// Brings an older file to the current version in one transaction under the
// write lock; another opener may have done it first. Throws the text form
// of migrationFailed when a step fails (the file keeps its version).
void upgrade(Connection& db)
{
    try {
        db.transaction([&] {
            const qint64 locked = storedVersion(db);
            if (locked == kSchemaVersion)
                return;
            refuseOtherVersion(locked);
            if (!upgradable(locked))
                throw TextError(Failure(FailureCode::migrationFailed, QString()).toText());
            upgradeFrom(db, locked);
        });
    } catch (const TextError&) {
        throw;
    } catch (const std::exception&) {
        throw TextError(Failure(FailureCode::migrationFailed, QString()).toText());
    }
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

// The table an index statement ("CREATE INDEX name ON table (...") is on.
QString indexedTable(const QString& createStatement)
{
    return createStatement.section(QStringLiteral(" ON "), 1).section(QLatin1Char(' '), 0, 0);
}

// Builds, in one transaction, the schema's indices that a file of the current
// version lacks (indices added to the schema after the file was created) or
// holds with another statement (indices the schema changed since: dropped
// and built again), on tables it has. Does not write when every index is
// the schema's. Fails like Connection::execute.
void updateIndices(Connection& db)
{
    QSet<QString> tables;
    QHash<QString, QString> indices; // name -> stored statement
    db.forEachRow(QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE type IN ('table', 'index')"), {},
                  [&](const RowCursor& row) {
                      if (row.text(0) == u"table")
                          tables.insert(row.text(1));
                      else
                          indices.insert(row.text(1), row.isNull(2) ? QString() : row.text(2));
                  });
    std::vector<QString> changed;
    std::vector<QString> missing;
    for (const SchemaEntity& entity : allSchemaEntities()) {
        if (entity.isTable || !tables.contains(indexedTable(entity.createStatement)))
            continue;
        const auto stored = indices.constFind(entity.name);
        if (stored != indices.constEnd() && *stored == entity.createStatement)
            continue;
        if (stored != indices.constEnd())
            changed.push_back(entity.name);
        missing.push_back(entity.createStatement);
    }
    if (missing.empty())
        return;
    db.transaction([&] {
        for (const QString& name : changed)
            db.execute(QStringLiteral("DROP INDEX IF EXISTS \"%1\"").arg(name));
        for (const QString& statement : missing)
            db.execute(QString(statement).replace(QStringLiteral("CREATE INDEX "),
                                                  QStringLiteral("CREATE INDEX IF NOT EXISTS ")));
    });
}

} // namespace

const std::vector<QStringList>& schemaUpgradeSteps()
{
    static const std::vector<QStringList> steps = {
        {QStringLiteral("ALTER TABLE \"import_platform\" ADD COLUMN \"file_name\" TEXT NULL")},
    };
    static_assert(kSchemaVersion == 2, "one upgrade step per version above 1");
    return steps;
}

void checkSchema(Connection& db, const std::function<qint64()>& clock, const SeedFunction& seed)
{
    const qint64 version = storedVersion(db);
    if (upgradable(version)) {
        upgrade(db);
        updateIndices(db);
        return;
    }
    if (version == kSchemaVersion) {
        updateIndices(db);
        return;
    }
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

void checkSchemaReadOnly(Connection& db)
{
    const qint64 version = storedVersion(db);
    if (version == kSchemaVersion)
        return;
    refuseOtherVersion(version);
    throw TextError(Failure(FailureCode::storageUnavailable, QString()).toText()); // 0, or not upgraded yet
}

} // namespace zm::db
