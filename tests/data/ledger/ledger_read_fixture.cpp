/*
 * Opens a database file in a temporary directory for each test and fills it through the database
 * object's writer. The constructor fixes the clock at kReadNow and picks what a new file is seeded
 * with, and the destructor waits for the database to close. Each helper hands its work to
 * database->write, directly or through exec, and blocks in await, so the row is written before the
 * helper returns. Tests can therefore call a helper and read straight afterwards.
 */
#include "data/ledger/ledger_read_fixture.h"

#include "data/db/seed.h"
#include "data/db/tables/asset_table.h"
#include "data/db/tables/currency_table.h"
#include "data/db/tables/record_category_table.h"
#include "data/db/tables/tag_table.h"

namespace zm::test {
using namespace zm::ledger;

// dir is declared before database in the class, so the directory exists when its path is taken
// here; swapping the two members would break this. Without seeding, a function that does nothing
// is passed.
LedgerReadFixture::LedgerReadFixture(bool seeded)
    : database(db::openDatabaseFile(dir.file(QStringLiteral("read.sqlite")),
                                    db::DatabaseOptions{[] { return kReadNow; },
                                                        seeded ? db::SeedFunction(db::seedDefaults)
                                                               : db::SeedFunction([](db::Connection&, qint64) {})}))
{}

// The close is awaited here because the members go right after this body: database first, then the
// directory that holds its file.
LedgerReadFixture::~LedgerReadFixture() { await(database->close()); }

qint64 LedgerReadFixture::exec(const QString& sql, db::SqlArgs args)
{
    // The closure takes copies of the statement and its arguments. The row id is read inside the
    // same write, so it belongs to this statement and not to a later one.
    return await(database->write([sql, args](db::Connection& c) {
        c.execute(sql, args);
        return c.lastInsertRowId();
    }));
}

void LedgerReadFixture::addRecord(const db::RecordsCompanion& record)
{
    await(database->write([record](db::Connection& c) { c.insert(db::RecordsTable(), record); }));
}

// record_time and create_date both get `time`, so two records added at one time tie on both
// columns and a read's order falls to its next sort key.
void LedgerReadFixture::addRecord(const QString& id, qint64 type, qint64 money, qint64 time, qint64 asset,
                                  qint64 bookId)
{
    addRecord(db::RecordsCompanion{.recordId = id,
                                   .type = type,
                                   .moneyMinor = BigInt(money),
                                   .recordTime = time,
                                   .assetId = asset,
                                   .accountBookId = bookId,
                                   .createDate = time});
}

qint64 LedgerReadFixture::addAccount(const QString& name, std::optional<QString> currency, qint64 status)
{
    return await(database->write([name, currency, status](db::Connection& c) {
        return c.insert(db::AssetsTable(),
                        db::AssetsCompanion{.name = name,
                                            .balanceMinor = BigInt(0),
                                            .type = qint64(0),
                                            .createDate = kReadNow,
                                            .initMoneyMinor = BigInt(0),
                                            .status = status,
                                            .currency = currency});
    }));
}

// Each category gets the same name; tell them apart by the returned id.
qint64 LedgerReadFixture::addCategory(qint64 parent, qint64 bookId, qint64 type)
{
    return await(database->write([parent, bookId, type](db::Connection& c) {
        return c.insert(
            db::RecordCategoriesTable(),
            db::RecordCategoriesCompanion{
                .name = QStringLiteral("测试"), .type = type, .parentCatId = parent, .accountBookId = bookId});
    }));
}

// addBook(2, 5) stores id 2, the name 账本2 and sort 5.
void LedgerReadFixture::addBook(qint64 id, qint64 sort)
{
    exec(QStringLiteral("INSERT INTO account_book (id, name, sort, create_date) VALUES (?1, ?2, ?3, ?4)"),
         {id, QStringLiteral("账本%1").arg(id), sort, kReadNow});
}

void LedgerReadFixture::addTag(const QString& id)
{
    await(database->write(
        [id](db::Connection& c) { c.insert(db::TagsTable(), db::TagsCompanion{.tagId = id, .name = id}); }));
}

void LedgerReadFixture::tagRecord(const QString& recordId, const QString& tagId)
{
    exec(QStringLiteral("INSERT INTO tag_record (tag_id, record_id) VALUES (?1, ?2)"), {tagId, recordId});
}

// An upsert, so a code that already has a row gets the new rate instead of a conflict.
void LedgerReadFixture::addCurrency(const QString& code, const QString& rateToAnchor)
{
    await(database->write([code, rateToAnchor](db::Connection& c) {
        c.upsert(db::CurrenciesTable(),
                 db::CurrenciesCompanion{.code = code,
                                         .name = code,
                                         .symbol = code,
                                         .rateToAnchor = rateToAnchor,
                                         .anchorCode = QStringLiteral("CNY")});
    }));
}

// Order and duplicates are kept, so one comparison checks both.
QStringList recordIds(const std::vector<db::LedgerRecord>& records)
{
    QStringList out;
    for (const db::LedgerRecord& r : records)
        out << r.recordId;
    return out;
}

} // namespace zm::test
