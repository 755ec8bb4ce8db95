// The awaited LedgerService forms of the child-record and account commands:
// the result each caller receives, on the first run and on a replay.
#include "data/db/database.h"
#include "data/ledger/ledger_fixture.h"

namespace zm::test {
using namespace zm::ledger;
namespace {

// Runs the service on a database file of its own, with the clock fixed at kNow. The members build
// on each other in order: directory, database, service.
class LedgerServiceCommandsTest : public ::testing::Test {
protected:
    TempDir dir;
    std::shared_ptr<db::AppDatabase> database =
        db::openDatabaseFile(dir.file(QStringLiteral("svc.sqlite")), db::DatabaseOptions{[] { return kNow; }, {}});
    // Must stay below database, whose pointer it is built from.
    LedgerService service{database};
    ~LedgerServiceCommandsTest() override { await(database->close()); }
};

// The first argument of each command identifies it. Repeating it with the same arguments must
// return the first result and not do the work again.
TEST_F(LedgerServiceCommandsTest, resultsReachTheCallerDecodedAlikeOnReplay)
{
    ledger::NewAsset cash;
    cash.fields.name = QStringLiteral("现金");
    cash.openingBalance = Money::minor(1000);
    const qint64 id = await(service.createAsset(QStringLiteral("c1"), cash));
    EXPECT_EQ(await(service.createAsset(QStringLiteral("c1"), cash)), id);

    // The account already holds 1000, so there is nothing to adjust; the replay must give back
    // that empty result too.
    EXPECT_EQ(await(service.adjustBalance(QStringLiteral("a0"), id, 1, kNow, Money::minor(1000))), std::nullopt);
    EXPECT_EQ(await(service.adjustBalance(QStringLiteral("a0"), id, 1, kNow, Money::minor(1000))), std::nullopt);
    // A target of 500 against a balance of 1000 does produce an adjustment.
    const auto adjustment = await(service.adjustBalance(QStringLiteral("a1"), id, 1, kNow, Money::minor(500)));
    ASSERT_TRUE(adjustment.has_value());
    EXPECT_EQ(await(service.adjustBalance(QStringLiteral("a1"), id, 1, kNow, Money::minor(500))), adjustment);

    RecordDraft draft;
    draft.type = RecordType::reimbursableExpense;
    draft.money = Money::minor(300);
    draft.bookId = 1;
    draft.recordTime = kNow;
    draft.categoryId = 1; // a seeded expense category of book 1
    draft.fromAssetId = id;
    const QString origin = await(service.createRecord(QStringLiteral("s1"), draft));
    // Both items point at the same expense, and 100 + 200 adds up to its 300.
    const std::vector<ledger::ReimbursementItem> items{{Money::minor(100), origin}, {Money::minor(200), origin}};
    const QStringList receipts = await(service.addReimbursementsBatch(
        QStringLiteral("b1"), ledger::ReimbursementBatchDraft{id, items, kNow + 1, QStringLiteral("回款")}));
    ASSERT_EQ(receipts.size(), 2);
    EXPECT_EQ(await(service.addReimbursementsBatch(
                  QStringLiteral("b1"), ledger::ReimbursementBatchDraft{id, items, kNow + 1, QStringLiteral("回款")})),
              receipts);

    // The account has records by now, so the deletion is refused.
    EXPECT_FAILURE(await(service.deleteAsset(QStringLiteral("d1"), id)), validation,
                   "该账户已有账单，不能删除；可以改为“隐藏”或“已结清”");
    await(service.setAssetStatus(QStringLiteral("h1"), id, 1));
    // The same fields under a new command id make a second account.
    const qint64 spare = await(service.createAsset(QStringLiteral("c2"), cash));
    await(service.reorderAssets(QStringLiteral("r1"), {id, spare}));
    await(service.deleteAsset(QStringLiteral("d2"), spare));
    // The replay of d2 succeeds quietly, while d3 is a new command, really runs and finds the
    // account gone.
    await(service.deleteAsset(QStringLiteral("d2"), spare));
    EXPECT_FAILURE(await(service.deleteAsset(QStringLiteral("d3"), spare)), validation, "账户不存在");
}

} // namespace
} // namespace zm::test
