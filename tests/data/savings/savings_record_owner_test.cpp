// The savings plans as a record owner: a check-in transfer removed by a
// writer other than the savings service takes its deposit row with it and
// the plan's saved amount follows in the same transaction; the record list
// and a batch refuse the transfer and leave everything as it was; the
// savings service's own removals are not repeated by its owner hook.
#include "data/batch/batch_record_service.h"
#include "data/db/tables/money_save_plan_table.h"
#include "data/ledger/ledger_records.h"
#include "data/ledger/ledger_service.h"
#include "data/ledger/record_posting.h"
#include "data/savings/savings_record_owner.h"
#include "data/savings/savings_service.h"
#include "support/failure_expect.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::savings;
namespace {

class SavingsRecordOwnerTest : public ::testing::Test {
public:
    ScopedTimeZone zone{"Europe/Berlin"};
    TempDir dir;
    std::unique_ptr<db::Connection> conn = openLedgerFile(dir.file(QStringLiteral("ledger.db")));
    LedgerBuilder b{*conn};
    int seq = 0;
    qint64 now = localMs(2024, 3, 5, 15, 30);
    qint64 cash = b.account(QStringLiteral("现金"), 100000);
    qint64 bank = b.account(QStringLiteral("银行卡"), 0);

    QString run(const Command& command)
    {
        return runCommandIn(*conn, now, QStringLiteral("owner-test-%1").arg(++seq), command);
    }
    qint64 freePlan()
    {
        SavingsPlanDraft d;
        d.name = QStringLiteral("自由");
        d.planType = 3;
        d.cycleType = -1;
        d.customPlanMoneyMinor = 100000;
        d.fromAssetId = cash;
        d.toAssetId = bank;
        return run(SavingsService::savePlanCommand(d, std::nullopt)).toLongLong();
    }
    // Checks in `amount` and answers the transfer's record id.
    QString checkIn(qint64 planId, qint64 timeMs, qint64 amount)
    {
        const qint64 deposit =
            run(SavingsService::checkInCommand(planId, timeMs, QString(), BigInt(amount), std::nullopt)).toLongLong();
        return *conn->selectRows(db::MoneySavePlanRecordsTable(), QStringLiteral("WHERE id = ?1"), {deposit})
                    .front()
                    .recordId;
    }
    db::MoneySavePlan plan(qint64 id)
    {
        return conn->selectRows(db::MoneySavePlansTable(), QStringLiteral("WHERE id = ?1"), {id}).front();
    }
    qint64 depositRows(qint64 planId)
    {
        return conn
            ->select(QStringLiteral("SELECT COUNT(*) AS n FROM money_save_plan_record WHERE plan_id = ?1"), {planId})
            .front()
            .intValue(u"n")
            .value_or(-1);
    }
    qint64 balance(qint64 id)
    {
        return qint64(conn->selectRows(db::AssetsTable(), QStringLiteral("WHERE id = ?1"), {id}).front().balanceMinor);
    }
};

TEST_F(SavingsRecordOwnerTest, ATransferRemovedByAnotherWriterKeepsTheSavedAmountRight)
{
    const qint64 id = freePlan();
    const QString first = checkIn(id, localMs(2024, 3, 1), 2000);
    checkIn(id, localMs(2024, 3, 2), 3000);
    ASSERT_EQ(plan(id).savedMoneyMinor, BigInt(5000));

    const db::LedgerRecord row = *ledger::findRecord(*conn, first);
    conn->transaction([&] {
        ledger::removeRecords(*conn, std::span(&row, 1), ledger::MissingAccount::refuse,
                              ledger::RecordWriter{QString(), now});
        // Right inside the removing transaction, as a fresh recompute says.
        EXPECT_EQ(plan(id).savedMoneyMinor, BigInt(3000));
        EXPECT_EQ(SavingsService::healSavedMoneyIn(*conn, id), BigInt(3000));
        return 0;
    });
    EXPECT_EQ(depositRows(id), 1);
    EXPECT_EQ(balance(cash), 97000);
    EXPECT_EQ(balance(bank), 3000);
}

TEST_F(SavingsRecordOwnerTest, TheRecordListAndABatchRefuseACheckInTransfer)
{
    const qint64 id = freePlan();
    const QString transfer = checkIn(id, localMs(2024, 3, 1), 2000);
    EXPECT_FAILURE(run(ledger::LedgerService::deleteRecordCommand(transfer)), validation,
                   "存钱计划打卡转账单不支持直接删除，请前往存钱计划管理");
    EXPECT_FAILURE(run(batch::BatchRecordService::batchDeleteCommand({transfer})), validation,
                   "存钱计划打卡转账单不支持直接删除，请前往存钱计划管理");
    EXPECT_TRUE(ledger::findRecord(*conn, transfer).has_value());
    EXPECT_EQ(depositRows(id), 1);
    EXPECT_EQ(plan(id).savedMoneyMinor, BigInt(2000));
}

TEST_F(SavingsRecordOwnerTest, TheOwnerHookLeavesTheSavingsServicesOwnRemovalAlone)
{
    // The service names itself as the writer: its cancellation subtracts the
    // deposit from the stored amount (a stored amount that was off stays off
    // by the same difference, as before owners were told).
    const qint64 id = freePlan();
    checkIn(id, localMs(2024, 3, 1), 2000);
    checkIn(id, localMs(2024, 3, 2), 3000);
    conn->execute(QStringLiteral("UPDATE money_save_plan SET saved_money_minor = 7000 WHERE id = ?1"), {id});
    const qint64 deposit =
        conn->select(QStringLiteral("SELECT MIN(id) AS n FROM money_save_plan_record")).front().intValue(u"n").value();
    run(SavingsService::cancelDepositCommand(deposit));
    EXPECT_EQ(plan(id).savedMoneyMinor, BigInt(5000));
    EXPECT_EQ(depositRows(id), 1);
    EXPECT_EQ(savingsRecordOwner().name(), kSavingsRecordOwner);
}

} // namespace
} // namespace zm::test
