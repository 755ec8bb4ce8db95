/*
 * Backs the ledger read tests with a real SQLite file in a temporary directory and a clock fixed
 * at one instant. Every helper blocks until its database task is done, so a row is stored before
 * the test's next statement runs. The insert helpers all go through exec, which runs in a write
 * unit, while scalar goes through a read.
 */
#include "data/ledger/row_queries_fixture.h"
#include "domain/ledger/asset_extra.h"

namespace zm::test {

// The file's path comes from dir, so dir must stay declared before database: members are
// initialised in declaration order.
RowQueriesFixture::RowQueriesFixture()
    : database(db::openDatabaseFile(dir.file(QStringLiteral("rows.sqlite")),
                                    db::DatabaseOptions{[] { return kRowQueriesNow; }, {}}))
{}

// The wait matters: members are destroyed after this body, so the database is closed before dir
// goes.
RowQueriesFixture::~RowQueriesFixture() { await(database->close()); }

qint64 RowQueriesFixture::exec(const QString& sql, db::SqlArgs args)
{
    // The row id is read in the same unit and on the same connection as the statement it belongs
    // to.
    return await(database->write([sql, args](db::Connection& c) {
        c.execute(sql, args);
        return c.lastInsertRowId();
    }));
}

qint64 RowQueriesFixture::scalar(const QString& sql, db::SqlArgs args)
{
    return await(database->read([sql, args](db::Connection& c) -> qint64 {
        const db::ResultRows rows = c.select(sql, args);
        if (rows.empty() || rows.front().size() == 0)
            return 0;
        // An empty result and a first column without an integer value both come back as 0, so a
        // test cannot tell them from a stored 0.
        return rows.front().intValue(rows.front().columnName(0)).value_or(0);
    }));
}

namespace {
db::SqlValue optionalValue(const std::optional<QString>& v) { return v ? db::SqlValue(*v) : db::SqlValue(); }
db::SqlValue optionalValue(const std::optional<qint64>& v) { return v ? db::SqlValue(*v) : db::SqlValue(); }
} // namespace

void RowQueriesFixture::addRecord(const RecordRow& r)
{
    // The values follow the column list by position. Without a createDate the record's own time is
    // stored as create_date, so a record with time 5000 gets 5000 there.
    exec(QStringLiteral("INSERT INTO record (record_id, type, money_minor, record_time, asset_id, from_asset_id, "
                        "to_asset_id, account_book_id, record_cat_id, sub_type, discount_minor, extra_info, rel_info, "
                        "installment, create_date, platform_id, period_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, "
                        "?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17)"),
         {r.id, r.type, r.money, r.time, r.asset, r.from, r.to, r.book, r.category, r.subType,
          optionalValue(r.discount), optionalValue(r.extra), optionalValue(r.rel), optionalValue(r.installment),
          optionalValue(r.createDate ? r.createDate : std::optional<qint64>(r.time)), r.platform, r.period});
}

qint64 RowQueriesFixture::addAsset(const QString& name, qint64 type, qint64 status, qint64 sort,
                                   std::optional<QString> currency)
{
    return exec(QStringLiteral("INSERT INTO asset (name, balance_minor, type, create_date, sort, init_money_minor, "
                               "status, currency) VALUES (?1, 0, ?2, ?3, ?4, 0, ?5, ?6)"),
                {name, type, kRowQueriesNow, sort, status, optionalValue(currency)});
}

qint64 RowQueriesFixture::addCategory(const QString& name, qint64 parent, const QString& icon, qint64 bookId)
{
    return exec(QStringLiteral("INSERT INTO record_category (name, type, parent_cat_id, account_book_id, icon) VALUES "
                               "(?1, 0, ?2, ?3, ?4)"),
                {name, parent, bookId, icon});
}

void RowQueriesFixture::addBook(qint64 id, qint64 sort, qint64 startDay)
{
    exec(
        QStringLiteral("INSERT INTO account_book (id, name, sort, start_day, create_date) VALUES (?1, ?2, ?3, ?4, ?5)"),
        {id, QStringLiteral("账本%1").arg(id), sort, startDay, kRowQueriesNow});
}

} // namespace zm::test
