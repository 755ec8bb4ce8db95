/*
 * Opens a database file in a temporary directory, builds the service and the queries on it, and
 * closes it when the test ends. The helpers send their SQL through database->run and wait for the
 * answer, so a test can read straight after a write.
 */
#include "data/catalog/catalog_fixture.h"

namespace zm::test {
using namespace zm::catalog;

// Members are built in the order the class declares them: dir has to come before database, which
// takes its path from it, and database before the service and queries. The clock always returns
// kCatalogNow, so stored times can be compared exactly.
CatalogFixture::CatalogFixture()
    : database(db::openDatabaseFile(dir.file(QStringLiteral("catalog.sqlite")),
                                    db::DatabaseOptions{[] { return kCatalogNow; }, {}})),
      service(database), queries(database)
{}

// The body runs before the members are destroyed, so the database is closed while dir still
// exists.
CatalogFixture::~CatalogFixture() { await(database->close()); }

qint64 CatalogFixture::exec(const QString& sql, db::SqlArgs args)
{
    return await(database->run([sql, args](db::Connection& c) {
        c.execute(sql, args);
        // The id is meaningful only after an INSERT; SQLite does not change it for an UPDATE or
        // DELETE.
        return c.lastInsertRowId();
    }));
}

qint64 CatalogFixture::scalar(const QString& sql, db::SqlArgs args)
{
    return await(database->run([sql, args](db::Connection& c) -> qint64 {
        const db::ResultRows rows = c.select(sql, args);
        // A missing row and a stored 0 both read as 0; use column() where the difference matters.
        if (rows.empty() || rows.front().size() == 0)
            return 0;
        const QString name = rows.front().columnName(0);
        return rows.front().intValue(name).value_or(0);
    }));
}

QStringList CatalogFixture::column(const QString& sql, db::SqlArgs args)
{
    return await(database->run([sql, args](db::Connection& c) {
        QStringList out;
        for (const db::ResultRow& r : c.select(sql, args))
            out << (db::isNull(r.at(0)) ? QStringLiteral("NULL") : db::sqlValueText(r.at(0)));
        return out;
    }));
}

qint64 CatalogFixture::addCategory(const QString& name, qint64 type, qint64 parent, qint64 bookId)
{
    return exec(QStringLiteral("INSERT INTO record_category (name, type, parent_cat_id, account_book_id) VALUES (?1, "
                               "?2, ?3, ?4)"),
                {name, type, parent, bookId});
}

qint64 CatalogFixture::addBookRow(qint64 id, qint64 sort)
{
    exec(QStringLiteral("INSERT INTO account_book (id, name, sort, create_date) VALUES (?1, ?2, ?3, ?4)"),
         {id, QStringLiteral("账本%1").arg(id), sort, kCatalogNow});
    return id;
}

void CatalogFixture::addRecord(const QString& id, qint64 categoryId, qint64 bookId)
{
    // ?2 is bound once and fills both record_time and create_date.
    exec(QStringLiteral("INSERT INTO record (record_id, type, money_minor, record_time, create_date, record_cat_id, "
                        "account_book_id) VALUES (?1, 0, 100, ?2, ?2, ?3, ?4)"),
         {id, kCatalogNow, categoryId, bookId});
}

} // namespace zm::test
