/*
 * Gives ledger tests a SQLite file in a temporary directory, with a schema, default rows and one
 * category each for expense and income. Setup rows go straight in through the table layer, while
 * save and remove run service commands on the same connection under a fixed clock. Drafts are
 * plain values that change nothing until they are passed to save. The reading methods query that
 * connection again, so a test sees what was stored. Stored and recomputed balances can be compared
 * to show that records and account rows agree.
 */
#include "data/ledger/ledger_fixture.h"

#include "data/db/schema_check.h"
#include "data/db/seed.h"
#include "data/db/tables/asset_book_table.h"
#include "data/db/tables/currency_table.h"
#include "data/db/tables/record_category_table.h"
#include "data/db/tables/tag_table.h"
#include "data/ledger/ledger_records.h"

namespace zm::test {
using namespace zm::ledger;

// The file path comes from dir, which is declared before conn and so is built first and destroyed
// last. The schema callback gets a clock that returns kNow, which keeps seeded times the same from
// run to run.
LedgerFixture::LedgerFixture()
    : conn(dir.file(QStringLiteral("ledger.sqlite")), nullptr, [](db::Connection& c) {
          db::checkSchema(
              c, [] { return kNow; }, db::seedDefaults);
      })
{
    // The connection is opened before the two categories go in. Their ids are kept because
    // insertRecord and the drafts refer to them.
    conn.ensureOpen();
    expenseCat = addCategory(recordTypeCode(RecordType::expense));
    incomeCat = addCategory(recordTypeCode(RecordType::income));
}

// The opening amount is written both as the current balance and as the initial amount, so a
// recomputation from records starts from the same figure. An account opened with 500 that then has
// an expense of 200 should come to 300 either way.
qint64 LedgerFixture::addAccount(const QString& name, qint64 balance, std::optional<QString> currency, qint64 type,
                                 qint64 status, qint64 subType)
{
    return conn.insert(db::AssetsTable(),
                       db::AssetsCompanion{.name = name,
                                           .balanceMinor = BigInt(balance),
                                           .type = type,
                                           .subType = subType,
                                           .createDate = kNow,
                                           .initMoneyMinor = BigInt(balance),
                                           .status = status,
                                           .currency = currency});
}

qint64 LedgerFixture::addCategory(qint64 type, qint64 bookId)
{
    return conn.insert(
        db::RecordCategoriesTable(),
        db::RecordCategoriesCompanion{.name = QStringLiteral("测试"), .type = type, .accountBookId = bookId});
}

// The new id is one above the highest present. MAX over an empty table is NULL and value() needs a
// number, so at least one book must already exist.
qint64 LedgerFixture::addBook()
{
    const qint64 id =
        conn.select(QStringLiteral("SELECT MAX(id) + 1 AS n FROM account_book")).front().intValue(u"n").value();
    conn.execute(QStringLiteral("INSERT INTO account_book (id, name, create_date) VALUES (?1, '副账本', ?2)"),
                 {id, kNow});
    return id;
}

// The id doubles as the name. A group is told from an ordinary tag by parent, 1 against 0.
void LedgerFixture::addTag(const QString& id, bool group)
{
    conn.insert(db::TagsTable(), db::TagsCompanion{.tagId = id, .name = id, .parent = qint64(group ? 1 : 0)});
}

// An upsert lets a test change the rate of a code that is already in the table instead of running
// into a duplicate key.
void LedgerFixture::addCurrency(const QString& code, const QString& rateToAnchor)
{
    conn.upsert(db::CurrenciesTable(),
                db::CurrenciesCompanion{.code = code,
                                        .name = code,
                                        .symbol = code,
                                        .rateToAnchor = rateToAnchor,
                                        .anchorCode = QStringLiteral("CNY")});
}

void LedgerFixture::bindAccountToBook(qint64 assetId, qint64 bookId)
{
    conn.insert(db::AssetBooksTable(), db::AssetBooksCompanion{.assetId = assetId, .bookId = bookId});
}

void LedgerFixture::insertRecord(const QString& id, qint64 type, qint64 money, qint64 asset, std::optional<QString> rel,
                                 std::optional<QString> extra, std::optional<QString> installment, qint64 time,
                                 qint64 from, qint64 to)
{
    // Income gets the income category and any other type gets the expense one. The book is fixed
    // at 1.
    conn.insert(db::RecordsTable(),
                db::RecordsCompanion{.recordId = id,
                                     .type = type,
                                     .moneyMinor = BigInt(money),
                                     .recordTime = time,
                                     .recordCatId = recordTypeOf(type) == RecordType::income ? incomeCat : expenseCat,
                                     .assetId = asset,
                                     .fromAssetId = from,
                                     .toAssetId = to,
                                     .accountBookId = 1,
                                     .installment = installment,
                                     .relInfo = rel,
                                     .extraInfo = extra,
                                     .createDate = std::optional<qint64>(kNow)});
    // The row is read back so that its effects come from what was stored. The state before is
    // empty, so the net is the whole effect of the new record; without applyNet the balances would
    // no longer match the records.
    const std::vector<LedgerEntry> after{ledger::factsOf(*ledger::findRecord(conn, id))};
    ledger::applyNet(conn, netEffects({}, after));
}

// This is the base draft that income and transfer copy and adjust, so a change here reaches them
// too.
RecordDraft LedgerFixture::expense(qint64 minor, qint64 assetId) const
{
    RecordDraft d;
    d.type = RecordType::expense;
    d.money = Money::minor(minor);
    d.bookId = 1;
    d.recordTime = kNow;
    d.categoryId = expenseCat;
    d.assetId = assetId;
    d.remark = QStringLiteral("午饭");
    return d;
}

RecordDraft LedgerFixture::income(qint64 minor, qint64 assetId) const
{
    RecordDraft d = expense(minor, assetId);
    d.type = RecordType::income;
    d.categoryId = incomeCat;
    return d;
}

RecordDraft LedgerFixture::transfer(qint64 minor, qint64 from, qint64 to, std::optional<qint64> feeMinor,
                                    bool feeFromTarget) const
{
    // The amount's account is set to kNoAccount because a transfer names its two sides separately.
    // The expense category stays on the draft.
    RecordDraft d = expense(minor, kNoAccount);
    d.type = RecordType::transfer;
    d.fromAssetId = from;
    d.toAssetId = to;
    // An absent fee leaves the draft's own default, which is not the same as passing a fee of 0.
    if (feeMinor)
        d.fee = Money::minor(*feeMinor);
    d.feeFromTarget = feeFromTarget;
    return d;
}

QString LedgerFixture::save(const RecordDraft& draft, std::optional<QString> recordId)
{
    // An id selects an update, no id a creation. The counter is raised first and shared with
    // remove, giving cmd-1, cmd-2 and so on, so no command id repeats within one fixture.
    return runCommandIn(conn, kNow, QStringLiteral("cmd-%1").arg(++commandSeq),
                        recordId ? LedgerService::updateRecordCommand(*recordId, draft)
                                 : LedgerService::createRecordCommand(draft));
}

void LedgerFixture::remove(const QString& recordId)
{
    runCommandIn(conn, kNow, QStringLiteral("cmd-%1").arg(++commandSeq), LedgerService::deleteRecordCommand(recordId));
}

qint64 LedgerFixture::balance(qint64 assetId) { return storageMinor(ledger::requireAsset(conn, assetId).balanceMinor); }

qint64 LedgerFixture::usedTimes(qint64 assetId) { return ledger::requireAsset(conn, assetId).usedTimes; }

std::optional<db::LedgerRecord> LedgerFixture::record(const QString& id) { return ledger::findRecord(conn, id); }

std::vector<db::LedgerRecord> LedgerFixture::recordsOfType(int type)
{
    return conn.selectRows(db::RecordsTable(), QStringLiteral("WHERE type = ?1 ORDER BY record_time"), {qint64(type)});
}

QStringList LedgerFixture::tagsOf(const QString& recordId)
{
    // Sorting by tag id makes the result independent of the order in which tags were attached.
    QStringList out;
    for (const auto& r :
         conn.select(QStringLiteral("SELECT tag_id FROM tag_record WHERE record_id = ?1 ORDER BY tag_id"), {recordId}))
        out << r.textValue(u"tag_id").value();
    return out;
}

int LedgerFixture::count(const QString& table)
{
    // A table name cannot be a bound parameter in SQLite, so it is joined into the statement and
    // must be a valid name.
    return int(conn.select(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table).front().intValue(u"n").value());
}

std::map<qint64, qint64> LedgerFixture::recomputedBalances()
{
    std::vector<LedgerEntry> all;
    for (const auto& r : conn.selectRows(db::RecordsTable()))
        all.push_back(ledger::factsOf(r));
    // With nothing before and all records after, the net is the sum of their effects. An initial
    // 1000 with an expense of 200 and an income of 50 gives 850.
    const NetEffects net = netEffects({}, all);
    std::map<qint64, qint64> out;
    for (const auto& a : conn.selectRows(db::AssetsTable())) {
        // Loan accounts are skipped here and in storedBalances alike, so the two maps have the
        // same keys and can be compared whole.
        if (a.type == zm::ledger::kLoanAccountType)
            continue;
        out[a.id] = storageMinor(a.initMoneyMinor + net.value(a.id));
    }
    return out;
}

std::map<qint64, qint64> LedgerFixture::storedBalances()
{
    std::map<qint64, qint64> out;
    for (const auto& a : conn.selectRows(db::AssetsTable())) {
        if (a.type != zm::ledger::kLoanAccountType)
            out[a.id] = storageMinor(a.balanceMinor);
    }
    return out;
}

} // namespace zm::test
