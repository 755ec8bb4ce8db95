// Every writer of records refuses a remark alike: the editor's save, a loan
// repayment, a periodic rule (whose records carry its remark) and a fixed
// deposit refuse a remark past the record's limit and one holding half a
// character with the same message, and write nothing (no record, no journal
// row).
#include "data/debt/debt_service.h"
#include "data/deposit/fixed_deposit_service.h"
#include "data/ledger/ledger_service.h"
#include "data/periodic/periodic_service.h"
#include "domain/ledger/record_text_limits.h"
#include "support/failure_expect.h"
#include "support/ledger_builder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::test {
namespace {

class RecordRefusalsTest : public ::testing::Test {
public:
    TempDir dir;
    std::unique_ptr<db::Connection> conn = openLedgerFile(dir.file(QStringLiteral("ledger.db")));
    LedgerBuilder b{*conn};
    qint64 cash = b.account(QStringLiteral("现金"), 100000);
    qint64 loan = [this] {
        debt::DebtDraft d;
        d.name = QStringLiteral("小王");
        d.principal = Money::minor(5000);
        d.startDateMs = kBuilderNow;
        return b.debt(d);
    }();
    int seq = 0;

    qint64 count(const char* table)
    {
        return conn->select(QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(QLatin1String(table)))
            .front()
            .intValue(u"n")
            .value_or(-1);
    }
    QString run(const Command& command)
    {
        return runCommandIn(*conn, kBuilderNow, QStringLiteral("refusal-%1").arg(++seq), command);
    }

    // The writers, each with the remark it is given.
    std::vector<std::pair<const char*, std::function<Command(const QString&)>>> writers()
    {
        return {
            {"editor save",
             [this](const QString& remark) {
                 ledger::RecordDraft d;
                 d.type = ledger::RecordType::expense;
                 d.money = Money::minor(1200);
                 d.bookId = ledger::kDefaultBookId;
                 d.recordTime = kBuilderNow;
                 d.categoryId = b.firstCategory();
                 d.assetId = cash;
                 d.remark = remark;
                 return ledger::LedgerService::createRecordCommand(d);
             }},
            {"loan repayment",
             [this](const QString& remark) {
                 debt::DebtRepayment r;
                 r.debtId = loan;
                 r.principal = Money::minor(100);
                 r.fundingAccountId = cash;
                 r.recordTimeMs = kBuilderNow;
                 r.remark = remark;
                 return debt::DebtService::recordRepaymentCommand(r);
             }},
            {"periodic rule",
             [this](const QString& remark) {
                 periodic::PeriodicDraft d;
                 d.amount = Money::minor(1200);
                 d.remark = remark;
                 d.catId = b.firstCategory();
                 d.assetId = cash;
                 d.periodType = int(periodic::PeriodType::daily);
                 d.periodStartDate = kBuilderNow;
                 return periodic::PeriodicService::saveCommand(d, std::nullopt);
             }},
            {"fixed deposit",
             [this](const QString& remark) {
                 deposit::FixedDepositDraft d;
                 d.hostAssetId = cash;
                 d.principal = Money::minor(10000);
                 d.depositDate = kBuilderNow;
                 d.remark = remark;
                 return deposit::FixedDepositService::createDepositCommand(d);
             }},
        };
    }
};

TEST_F(RecordRefusalsTest, EveryWriterRefusesABadRemarkAlikeAndWritesNothing)
{
    const struct {
        const char* name;
        QString remark;
        QString message;
    } remarks[] = {
        {"2001 characters", QString(ledger::kRecordRemarkLimit + 1, u'x'), ledger::kRemarkTooLongMessage},
        {"a lone surrogate", QStringLiteral("午餐") + QChar(0xD83D), ledger::kRemarkInvalidCharactersMessage},
    };
    const qint64 records = count("record"), journal = count("zm_write_command"), rules = count("record_period");
    for (const auto& r : remarks) {
        for (const auto& [writer, command] : writers()) {
            SCOPED_TRACE(std::string(r.name) + " / " + writer);
            const Failure f = failureOf([&] { run(command(r.remark)); });
            EXPECT_EQ(f.code(), FailureCode::validation);
            EXPECT_EQ(f.message(), r.message);
            EXPECT_EQ(count("record"), records);
            EXPECT_EQ(count("zm_write_command"), journal);
            EXPECT_EQ(count("record_period"), rules);
        }
    }
    // The same writers take a remark of exactly the limit.
    for (const auto& [writer, command] : writers()) {
        SCOPED_TRACE(writer);
        EXPECT_NO_THROW(run(command(QString(ledger::kRecordRemarkLimit, u'y'))));
    }
}

} // namespace
} // namespace zm::test
