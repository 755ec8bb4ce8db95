// Records of each owner removed through the record list's delete and through
// a batch: in the deleting command the owner's rows, balances and cursors
// become what a fresh recompute of them gives (a recompute run right after
// changes nothing), or the removal is refused and nothing changes.
// - a loan repayment: the loan's balance, status and document;
// - an instalment period: the plan's entry in the credit card's billing data;
// - a fixed deposit's settlement income: refused, the host's list kept;
// - a periodic record: the rule's cursor (last_add_date), count and state are
//   the progress of its generation, not of the records still stored, so the
//   rule's row stays as it is, and a catch-up run afterwards generates
//   nothing and leaves the row as it is (periodic rules register no owner).
// The savings check-in transfer is covered by savings_record_owner_test.cpp.
#include "data/batch/batch_record_service.h"
#include "data/db/tables/installment_table.h"
#include "data/debt/loan_balance.h"
#include "data/deposit/fixed_deposit_service.h"
#include "data/installment/installment_credit_sync.h"
#include "data/installment/installment_service.h"
#include "data/ledger/ledger_records.h"
#include "data/ledger/ledger_service.h"
#include "data/periodic/periodic_service.h"
#include "domain/installment/installment_rules.h"
#include "support/failure_expect.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::test {
namespace {

class RecordOwnerRemovalTest : public ::testing::Test {
public:
    ScopedTimeZone zone{"Asia/Shanghai"};
    TempDir dir;
    std::unique_ptr<db::Connection> conn = openLedgerFile(dir.file(QStringLiteral("ledger.db")));
    LedgerBuilder b{*conn};
    int seq = 0;
    qint64 cash = b.account(QStringLiteral("现金"), 1000000);

    QString run(const Command& command)
    {
        return runCommandIn(*conn, kBuilderNow, QStringLiteral("removal-%1").arg(++seq), command);
    }

    // The stored row(s) of `sql` as one text, every column in order.
    QString rowsText(const QString& sql, const db::SqlArgs& args = {})
    {
        QStringList out;
        for (const db::ResultRow& row : conn->select(sql, args)) {
            QStringList values;
            for (int i = 0; i < row.size(); ++i)
                values << db::sqlValueText(row.at(i));
            out << values.join(QLatin1Char('|'));
        }
        return out.join(QLatin1Char('\n'));
    }
    QString accountRow(qint64 id) { return rowsText(QStringLiteral("SELECT * FROM asset WHERE id = ?1"), {id}); }
    qint64 records()
    {
        return conn->select(QStringLiteral("SELECT COUNT(*) AS n FROM record")).front().intValue(u"n").value();
    }

    // The two ways of the issue: the record list's delete and a batch.
    static std::vector<std::pair<const char*, std::function<Command(const QString&)>>> removals()
    {
        return {
            {"record list", [](const QString& id) { return ledger::LedgerService::deleteRecordCommand(id); }},
            {"batch", [](const QString& id) { return batch::BatchRecordService::batchDeleteCommand({id}); }},
        };
    }
};

TEST_F(RecordOwnerRemovalTest, ALoanRepaymentRemovedLeavesTheLoanAsAFreshRecomputeHasIt)
{
    for (const auto& [way, remove] : removals()) {
        SCOPED_TRACE(way);
        debt::DebtDraft d;
        d.subType = ledger::kLoanSubTypeLent;
        d.name = QStringLiteral("小王");
        d.principal = Money::minor(50000);
        d.startDateMs = kBuilderNow - 86400000;
        d.fundingAccountId = cash;
        const qint64 loan = b.debt(d);
        const qint64 statusBefore = ledger::requireAsset(*conn, loan).status;
        const qint64 cashBefore = qint64(ledger::requireAsset(*conn, cash).balanceMinor);
        debt::DebtRepayment r;
        r.debtId = loan;
        r.principal = Money::minor(50000);
        r.fundingAccountId = cash;
        r.recordTimeMs = kBuilderNow - 3600000;
        const QString repayment = run(debt::DebtService::recordRepaymentCommand(r));
        ASSERT_EQ(ledger::requireAsset(*conn, loan).balanceMinor, BigInt(0));

        run(remove(repayment));
        EXPECT_FALSE(ledger::findRecord(*conn, repayment).has_value());
        const QString after = accountRow(loan);
        EXPECT_EQ(ledger::requireAsset(*conn, loan).balanceMinor, BigInt(50000));
        EXPECT_EQ(ledger::requireAsset(*conn, loan).status, statusBefore);
        EXPECT_EQ(qint64(ledger::requireAsset(*conn, cash).balanceMinor), cashBefore);
        // A fresh recompute from the stored records changes nothing.
        conn->transaction([&] {
            debt::saveLoanRecompute(*conn, ledger::requireAsset(*conn, loan), ledger::loadRates(*conn), kBuilderNow);
            return 0;
        });
        EXPECT_EQ(accountRow(loan), after);
    }
}

TEST_F(RecordOwnerRemovalTest, AnInstalmentPeriodRemovedLeavesTheCardEntryAsAFreshRebuildHasIt)
{
    const qint64 card = b.creditCard(QStringLiteral("信用卡"));
    installment::InstallmentDraft d;
    d.name = QStringLiteral("手机");
    d.catId = b.firstCategory();
    d.principal = Money::minor(600000);
    d.periods = 6;
    d.startDate = localMs(2025, 10, 5, 10, 0);
    d.assetId = card;
    d.bookId = ledger::kDefaultBookId;
    d.catchUpNow = true;
    const qint64 planId = b.installment(d);
    const auto periodRecord = [&](int period) {
        return conn
            ->select(QStringLiteral("SELECT record_id FROM record WHERE installment = ?1"),
                     {QStringLiteral("%1-%2").arg(planId).arg(period)})
            .front()
            .textValue(u"record_id")
            .value();
    };
    const QString beforeAny = accountRow(card);
    int period = 1;
    for (const auto& [way, remove] : removals()) {
        SCOPED_TRACE(way);
        const QString id = periodRecord(++period);
        const QString before = accountRow(card);
        run(remove(id));
        EXPECT_FALSE(ledger::findRecord(*conn, id).has_value());
        const QString after = accountRow(card);
        EXPECT_NE(after, before); // the balance and the card's unbilled entry follow
        // Rebuilding the plan's entry from the periods still stored changes nothing.
        conn->transaction([&] {
            const db::Installment plan =
                conn->selectRows(db::InstallmentsTable(), QStringLiteral("WHERE id = ?1"), {planId}).front();
            installment::syncCreditEntryByLiveRecords(*conn, plan,
                                                      installment::parseCreditedPeriods(plan.credited, plan.periods));
            return 0;
        });
        EXPECT_EQ(accountRow(card), after);
    }
    EXPECT_NE(accountRow(card), beforeAny);
}

TEST_F(RecordOwnerRemovalTest, ADepositSettlementIsRefusedAndItsHostKeptWhole)
{
    const qint64 bank = b.account(QStringLiteral("银行卡"), 100000);
    deposit::FixedDepositDraft d;
    d.hostAssetId = bank;
    d.principal = Money::minor(100000);
    d.annualRate = DecimalValue(24, 3);
    d.periodUnit = 2;
    d.periodCount = 1;
    d.depositDate = localMs(2024, 1, 5, 10, 0);
    d.expectedIncomeMinor = 2400;
    run(deposit::FixedDepositService::createDepositCommand(d));
    ASSERT_EQ(deposit::FixedDepositService::settleDueDepositsIn(*conn, kBuilderNow, std::nullopt).settled, 1);
    const QString income = conn->select(QStringLiteral("SELECT record_id FROM record WHERE type = ?1"),
                                        {qint64(ledger::recordTypeCode(ledger::RecordType::depositInterest))})
                               .front()
                               .textValue(u"record_id")
                               .value();
    const QString host = accountRow(bank);
    const qint64 count = records();
    for (const auto& [way, remove] : removals()) {
        SCOPED_TRACE(way);
        EXPECT_FAILURE(run(remove(income)), validation, "定期存款关联账单不支持直接删除，请前往定期存款详情管理");
        EXPECT_EQ(accountRow(bank), host);
        EXPECT_EQ(records(), count);
    }
}

TEST_F(RecordOwnerRemovalTest, APeriodicRecordRemovedLeavesItsRuleAsAFreshCatchUpHasIt)
{
    periodic::PeriodicDraft d;
    d.amount = Money::minor(1200);
    d.catId = b.firstCategory();
    d.assetId = cash;
    d.periodType = int(periodic::PeriodType::daily);
    d.periodStartDate = kBuilderNow - 3 * 86400000;
    d.periodEndDate = 10; // ten occurrences: the count decides when the rule ends
    const qint64 rule = b.periodic(d);
    const periodic::CatchUpResult first =
        conn->transaction([&] { return periodic::PeriodicService::catchUpIn(*conn, kBuilderNow, true); });
    ASSERT_EQ(first.generatedCount(), 4);
    const auto ruleRow = [&] { return rowsText(QStringLiteral("SELECT * FROM record_period WHERE id = ?1"), {rule}); };
    const QString generated = ruleRow();
    const qint64 cashBefore = qint64(ledger::requireAsset(*conn, cash).balanceMinor);
    int i = 0;
    for (const auto& [way, remove] : removals()) {
        SCOPED_TRACE(way);
        run(remove(first.generatedIds.at(i++)));
        EXPECT_EQ(ruleRow(), generated);
        EXPECT_EQ(qint64(ledger::requireAsset(*conn, cash).balanceMinor), cashBefore + 1200 * i);
        // A catch-up now has nothing left to generate and leaves the rule as it is.
        const periodic::CatchUpResult again =
            conn->transaction([&] { return periodic::PeriodicService::catchUpIn(*conn, kBuilderNow, true); });
        EXPECT_EQ(again.generatedCount(), 0);
        EXPECT_EQ(ruleRow(), generated);
    }
    EXPECT_EQ(conn->select(QStringLiteral("SELECT COUNT(*) AS n FROM record WHERE period_id = ?1"), {rule})
                  .front()
                  .intValue(u"n"),
              2);
}

} // namespace
} // namespace zm::test
