// The data health service over a database file: the check over the live
// tables, the repair as one journalled command (its payload hash, its stored
// result, replays), the patch checks and skips, and the orphan image files
// scanned and deleted inside the repair.
#include "data/settings/data_health_service.h"

#include "data/command/command_journal.h"
#include "data/ledger/row_queries_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zm::test {
using namespace zm::settings;
using namespace zm::health;
namespace {

// The journal stores the result as this JSON text, so key order matters in the comparison. The
// placeholder takes the number of issues left for manual work, the one count here that is not
// fixed at zero.
const QString kZeroResult = QStringLiteral(
    R"({"repairedOrdinaryCount":0,"repairedDebtCount":0,"removedOrphanTagCount":0,"remainingManualIssueCount":%1,)"
    R"("repairedSavingsCount":0,"repairedCreditInstallmentCount":0,"removedOrphanAttachmentCount":0})");

class DataHealthServiceTest : public RowQueriesFixture {
public:
    // Just a path at first: the directory appears with the first written file. The service asks
    // for the path through a callback, so the tests decide what stands there.
    QString attachments = dir.file(QStringLiteral("attachments"));
    std::shared_ptr<attachment::BillAttachmentService> files =
        std::make_shared<attachment::BillAttachmentService>(database, [this] { return attachments; });
    DataHealthService service{database, files};

    // A CNY account opened with 100.00, with +30.00 and -10.00 of records
    // and a cached 130.00: 10.00 of drift.
    qint64 addDriftedCash()
    {
        const qint64 id = addAsset(QStringLiteral("现金"), 0, 0, 0, QStringLiteral("CNY"));
        // Theory gives 10000 + 3000 - 1000 = 12000 against the cached 13000. Type 1 adds and type
        // 0 subtracts; the inserts below leave the balance column alone, so the drift remains.
        exec(QStringLiteral("UPDATE asset SET init_money_minor = 10000, balance_minor = 13000 WHERE id = ?1"), {id});
        addRecord({.id = QStringLiteral("r1"), .type = 1, .money = 3000, .asset = id});
        addRecord({.id = QStringLiteral("r2"), .type = 0, .money = 1000, .asset = id});
        return id;
    }
    void writeFile(const QString& name)
    {
        QDir().mkpath(attachments);
        QFile f(QDir(attachments).filePath(name));
        // ASSERT_TRUE needs a function returning void, and a failure leaves this helper but not
        // the calling test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("bytes");
    }
    bool exists(const QString& name) { return QFileInfo::exists(QDir(attachments).filePath(name)); }
    std::optional<db::WriteCommand> journalRow(const QString& commandId)
    {
        return await(database->read([commandId](db::Connection& c) { return findWriteCommand(c, commandId); }));
    }
};

TEST_F(DataHealthServiceTest, CleanLedgerHasNoIssueAndItsRepairJournalsZeroCounts)
{
    const DataHealthReport report = await(service.checkHealth());
    EXPECT_TRUE(report.issues.empty());
    EXPECT_TRUE(report.isHealthy());

    // A repair with nothing to mend still writes its journal row, so a replay of the id finds an
    // answer.
    const DataHealthRepairResult result = await(service.repairDataHealth(QStringLiteral("c1")));
    EXPECT_EQ(result, DataHealthRepairResult{});
    const auto row = journalRow(QStringLiteral("c1"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->resultId, kZeroResult.arg(0));
}

TEST_F(DataHealthServiceTest, RemainingManualIssuesAreTheErrorsAndWarningsTheRepairCannotMend)
{
    // A broken side column (an error nothing repairs) beside a drift.
    addDriftedCash();
    // Unclosed JSON cannot be mended by a patch, so this issue must still be counted after the
    // drift is repaired.
    exec(QStringLiteral("UPDATE account_book SET extra_info = '{broken' WHERE id = 1"));
    const DataHealthReport before = await(service.checkHealth());
    // Recounts from the report what the repair should leave behind: issues without an automatic
    // repair, ignoring those that are merely informative.
    int manual = 0;
    for (const auto& issue : before.issues)
        manual += !issue.autoRepairable && issue.severity != DataHealthSeverity::info;
    // With a count of zero the final comparison could pass without showing anything.
    ASSERT_GT(manual, 0);

    const DataHealthRepairResult result = await(service.repairDataHealth(QStringLiteral("c1")));
    EXPECT_EQ(result.repairedOrdinaryCount, 1);
    EXPECT_EQ(result.remainingManualIssueCount, manual);
}

TEST_F(DataHealthServiceTest, DriftedBalanceIsReportedAndRepairedOnceUnderItsCommandId)
{
    const qint64 cash = addDriftedCash();
    const DataHealthReport report = await(service.checkHealth());
    ASSERT_EQ(report.issues.size(), 1u);
    EXPECT_EQ(report.issues[0].title, QStringLiteral("账户「现金」缓存余额漂移"));
    // The difference is theory minus cache, 120.00 - 130.00 = -10.00, so a negative sign means
    // that the cache is too high.
    EXPECT_EQ(report.issues[0].detail,
              QStringLiteral("期初金额 CNY 100.00 + 流水净变动 CNY 20.00 = 理论余额 CNY 120.00；当前缓存余额为 CNY "
                             "130.00（差额 CNY -10.00）。"));
    EXPECT_EQ(report.checkedAssetCount, 1);
    EXPECT_EQ(report.checkedRecordCount, 2);

    const DataHealthRepairResult result = await(service.repairDataHealth(QStringLiteral("repair-1")));
    EXPECT_EQ(result.repairedOrdinaryCount, 1);
    EXPECT_EQ(result.totalRepairedCount(), 1);
    // The repair writes the theoretical balance and leaves the opening amount and the records as
    // they are, so the next check finds no issue.
    EXPECT_EQ(scalar(QStringLiteral("SELECT balance_minor FROM asset WHERE id = ?1"), {cash}), 12000);
    const QString expected = QStringLiteral(
        R"({"repairedOrdinaryCount":1,"repairedDebtCount":0,"removedOrphanTagCount":0,"remainingManualIssueCount":0,)"
        R"("repairedSavingsCount":0,"repairedCreditInstallmentCount":0,"removedOrphanAttachmentCount":0})");
    const auto row = journalRow(QStringLiteral("repair-1"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->payloadHash, QStringLiteral("2f55c65fbf8e80d8e5dcc980405230d943512af242753a72f55e34cda13296b7"));
    EXPECT_EQ(row->resultId, expected);
    EXPECT_TRUE(await(service.checkHealth()).issues.empty());

    // The same id after the data drifted again: the first result, nothing written.
    exec(QStringLiteral("UPDATE asset SET balance_minor = 99900 WHERE id = ?1"), {cash});
    // The new drift is far from the first result, so a repair run again would be visible as a
    // changed balance.
    EXPECT_EQ(await(service.repairDataHealth(QStringLiteral("repair-1"))), result);
    EXPECT_EQ(scalar(QStringLiteral("SELECT balance_minor FROM asset WHERE id = ?1"), {cash}), 99900);
}

TEST_F(DataHealthServiceTest, BadCommandIdsAreRefusedBeforeAnythingIsRead)
{
    EXPECT_FAILURE(await(service.repairDataHealth(QString())), validation, "提交标识无效");
    // One id is empty and the other has 129 characters; both are refused as invalid input.
    EXPECT_FAILURE(await(service.repairDataHealth(QString(129, QLatin1Char('x')))), validation, "提交标识无效");
    // The planted row has a payload hash that no repair produces, so its id is answered with a
    // conflict and not with the stored result.
    exec(QStringLiteral("INSERT INTO zm_write_command (command_id, committed_at, payload_hash, result_id) "
                        "VALUES ('taken', 1, 'other', 'x')"));
    EXPECT_FAILURE(await(service.repairDataHealth(QStringLiteral("taken"))), conflict, "同一提交标识的内容发生变化");
}

TEST_F(DataHealthServiceTest, PatchesForAccountsOfAnotherKindAreSkippedButCounted)
{
    const qint64 loan = addAsset(QStringLiteral("借款"), 4);
    const qint64 card = addAsset(QStringLiteral("信用卡"), 6);
    // Balances of 500 give a known sum, and loan_info is emptied so that a value found there later
    // can come only from the repair.
    exec(QStringLiteral("UPDATE asset SET balance_minor = 500, loan_info = NULL WHERE id IN (?1, ?2)"), {loan, card});
    DataHealthReport report;
    // The ordinary patches aim at a loan, a credit card and an id without an account. The next two
    // are crossed: the instalment patch goes to the loan and the debt patch to the card.
    report.ordinaryBalancePatches = {{loan, BigInt(100), QStringLiteral("CNY")},
                                     {card, BigInt(100), QStringLiteral("CNY")},
                                     {999, BigInt(100), QStringLiteral("CNY")}};
    report.creditInstallmentPatches = {{loan, QStringLiteral("{}")}};
    report.debtPrincipalPatches = {{card, BigInt(1), 1, QStringLiteral("{}"), QStringLiteral("CNY")}};
    // Applies a report built by hand, without a fresh check, a command id or an attachment
    // service.
    const auto result = await(database->write(
        [report](db::Connection& c) { return DataHealthService::applyRepairIn(c, report, std::nullopt); }));
    // The counts follow the patches in the report, not the rows changed: three ordinary patches
    // count although none of them altered a balance.
    EXPECT_EQ(result.repairedOrdinaryCount, 3);
    EXPECT_EQ(result.repairedDebtCount, 1);
    EXPECT_EQ(result.repairedCreditInstallmentCount, 1);
    // Two untouched balances of 500 make 1000; had the patches been written, the sum would be 200.
    EXPECT_EQ(scalar(QStringLiteral("SELECT SUM(balance_minor) FROM asset WHERE id IN (?1, ?2)"), {loan, card}), 1000);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM asset WHERE credit_info IS NOT NULL OR loan_info IS NOT "
                                    "NULL OR status <> 0")),
              0);
}

TEST_F(DataHealthServiceTest, UnstorablePatchesRollTheWholeRepairBack)
{
    const qint64 cash = addAsset(QStringLiteral("现金"));
    const qint64 loan = addAsset(QStringLiteral("借款"), 4);
    struct Case {
        const char* name;
        DataHealthReport report;
        FailureCode code;
        const char* message;
    };
    DataHealthReport badDebtCurrency;
    // This valid patch for 700 stands beside an invalid one in the same report. The sum of zero
    // checked after the failure shows that no part of the report is kept.
    badDebtCurrency.ordinaryBalancePatches = {{cash, BigInt(700), QStringLiteral("CNY")}};
    badDebtCurrency.debtPrincipalPatches = {{loan, BigInt(1), 1, QStringLiteral("{}"), QStringLiteral("CN1")}};
    DataHealthReport tooLarge;
    tooLarge.ordinaryBalancePatches = {{cash, BigInt(700), QStringLiteral("CNY")}};
    // The addition is done in BigInt, one past the largest 64-bit value; in plain qint64 it would
    // overflow before the repair saw it.
    tooLarge.savingsProgressPatches = {{1, BigInt(std::numeric_limits<qint64>::max()) + 1}};
    DataHealthReport badOrdinaryCurrency;
    badOrdinaryCurrency.ordinaryBalancePatches = {{cash, BigInt(700), QStringLiteral("cny")}};
    const std::vector<Case> cases{
        {"debt currency with a digit", badDebtCurrency, FailureCode::validation, "币种代码无效"},
        {"savings amount beyond 64 bits", tooLarge, FailureCode::validation, "金额超出可存储范围"},
        {"ordinary currency in small letters", badOrdinaryCurrency, FailureCode::validation, "币种代码无效"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DataHealthReport report = c.report;
        // The exception leaves the callback of database->write, so the whole transaction is undone
        // and not just the patch that failed.
        expectFailure(
            [&] {
                await(database->write([report](db::Connection& conn) {
                    return DataHealthService::applyRepairIn(conn, report, std::nullopt);
                }));
            },
            c.code, QString::fromUtf8(c.message));
        // The accounts start at zero and the cases share one database, so a balance left behind by
        // one case would show here under that case's name.
        EXPECT_EQ(scalar(QStringLiteral("SELECT SUM(balance_minor) FROM asset")), 0);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM asset WHERE status <> 0")), 0);
    }
}

TEST_F(DataHealthServiceTest, OnlyTheUnpinnedOrphanIsDeletedAndCounted)
{
    addRecord({.id = QStringLiteral("r1"), .type = 0, .money = 100});
    exec(QStringLiteral("UPDATE record SET images = '[\"img_used.jpg\"]' WHERE record_id = 'r1'"));
    // Four situations: a file named by a record, one named by nothing, one pinned for a draft, and
    // a temporary file. Just the second counts as an orphan.
    for (const char* name : {"img_used.jpg", "img_orphan.jpg", "img_pinned.jpg", "img_temp.jpg.TMP"})
        writeFile(QString::fromLatin1(name));
    // The pin must hold through the check and the repair, since the repair scans the directory
    // again before it deletes.
    attachment::BillAttachmentService::pinDraftAttachment(QStringLiteral("img_pinned.jpg"));

    const DataHealthReport report = await(service.checkHealth());
    EXPECT_EQ(report.orphanAttachmentNames, QStringList{QStringLiteral("img_orphan.jpg")});
    const DataHealthRepairResult result = await(service.repairDataHealth(QStringLiteral("c1")));
    // Pins are set on the class and not on one service object, so this one is released here to
    // keep it from reaching other tests in the process.
    attachment::BillAttachmentService::unpinDraftAttachment(QStringLiteral("img_pinned.jpg"));
    EXPECT_EQ(result.removedOrphanAttachmentCount, 1);
    // The orphan was removed by the repair, so it does not also count as manual work.
    EXPECT_EQ(result.remainingManualIssueCount, 0);
    EXPECT_FALSE(exists(QStringLiteral("img_orphan.jpg")));
    for (const char* name : {"img_used.jpg", "img_pinned.jpg", "img_temp.jpg.TMP"})
        EXPECT_TRUE(exists(QString::fromLatin1(name))) << name;
}

TEST_F(DataHealthServiceTest, UnreadableAttachmentDirectoriesGiveNoOrphanNames)
{
    // A plain file where the directory should be, and a directory the
    // system cannot name: the check and the repair run without names.
    QFile plain(attachments);
    // Creating the file occupies the path, so listing it as a directory cannot work.
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_TRUE(await(service.checkHealth()).orphanAttachmentNames.isEmpty());
    EXPECT_EQ(await(service.repairDataHealth(QStringLiteral("c1"))).removedOrphanAttachmentCount, 0);

    // Here the path itself cannot be obtained: the callback throws before any directory is looked
    // at.
    auto failing = std::make_shared<attachment::BillAttachmentService>(database, []() -> QString {
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("无法访问应用数据目录"));
    });
    // A second service on the same database. The repair uses c2 because c1 is already journalled
    // and would be answered as a replay.
    DataHealthService unnamed{database, failing};
    // The failure does not reach the caller and is not reported as an issue; the database part of
    // the check still runs.
    EXPECT_TRUE(await(unnamed.checkHealth()).issues.empty());
    EXPECT_EQ(await(unnamed.repairDataHealth(QStringLiteral("c2"))), DataHealthRepairResult{});
}

} // namespace
} // namespace zm::test
