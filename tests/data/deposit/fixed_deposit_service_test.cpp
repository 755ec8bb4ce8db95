// The fixed-deposit writer on a real ledger file: how the principal is
// booked and undone, currencies, edits that move a deposit, remarks, the
// hidden host, fee records, books, the journal, and the maturity settlement
// (timing, repeats, currencies, a broken list, two runs at once).
#include "data/deposit/fixed_deposit_service.h"

#include "data/db/preference_keys.h"
#include "data/db/preferences.h"
#include "domain/ledger/record_extra.h"
#include "support/failure_expect.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"
#include "support/unpickable_inputs.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::deposit;
namespace {

// Gives each test its own ledger file and a builder for accounts, books and currencies. Writes go
// through commands run on the open connection, and the helpers read the rows back fresh, so
// assertions see what was stored and not what a call claimed.
class FixedDepositServiceTest : public ::testing::Test {
public:
    // Members are initialised in this order and destroyed in reverse. The zone must be set before
    // depositDate is computed from local time, and the connection must close before the directory
    // object goes.
    ScopedTimeZone zone{"Asia/Shanghai"};
    TempDir dir;
    std::unique_ptr<db::Connection> conn = openLedgerFile(dir.file(QStringLiteral("ledger.db")));
    LedgerBuilder b{*conn};
    int seq = 0;
    const qint64 depositDate = localMs(2026, 1, 5, 10, 0);

    // Runs a command under a fresh id unless the caller gives one. The journal treats a repeated
    // id as the same submission, so two ordinary calls must not share one. The text returned is
    // the command's result, which for creates and edits is a list index.
    QString run(const Command& command, std::optional<QString> id = std::nullopt, qint64 now = kBuilderNow)
    {
        return runCommandIn(*conn, now, id.value_or(QStringLiteral("deposit-test-%1").arg(++seq)), command);
    }

    // One year at 2.4 %: the rate is 24 with three decimals, 0.024, and the income uses the same
    // factor, so 100000 gives 2400. The division drops fractions, so a principal of 1 expects 0.
    // Without a currency the principal is labelled CNY while the deposit itself names none.
    FixedDepositDraft draft(qint64 host, qint64 principalMinor, std::optional<QString> currency = std::nullopt)
    {
        FixedDepositDraft d;
        d.hostAssetId = host;
        d.principal = Money::minor(principalMinor, currency.value_or(QStringLiteral("CNY")));
        d.annualRate = DecimalValue(24, 3); // 2.4 %
        d.periodUnit = 2;
        d.periodCount = 1;
        d.depositDate = depositDate;
        d.expectedIncomeMinor = principalMinor * 24 / 1000;
        d.currency = currency;
        return d;
    }
    // Returns the zero-based position of the new deposit in its host's list, which is how later
    // edits and deletes address it.
    qint64 create(const FixedDepositDraft& d, std::optional<QString> id = std::nullopt)
    {
        return run(FixedDepositService::createDepositCommand(d), id).toLongLong();
    }
    // Calls the settlement directly, without a command or a transaction of its own. Tests that
    // expect a rollback wrap it in one. Failed deposits are dropped from the answer, so a test
    // that cares about them must call the service itself.
    int settle(qint64 now, std::optional<qint64> asset = std::nullopt)
    {
        return FixedDepositService::settleDueDepositsIn(*conn, now, asset).settled;
    }

    // The account must exist, since taking the front of an empty result is undefined.
    db::Asset asset(qint64 id)
    {
        return conn->selectRows(db::AssetsTable(), QStringLiteral("WHERE id = ?1"), {id}).front();
    }
    qint64 balance(qint64 id) { return qint64(asset(id).balanceMinor); }
    QList<FixedDepositItem> items(qint64 host) { return decodeFixedDepositList(asset(host).fixedDepositInfo); }
    std::vector<db::LedgerRecord> records(const QString& where = QStringLiteral("ORDER BY record_time, rowid"))
    {
        return conn->selectRows(db::RecordsTable(), where);
    }
    // A missing id and an id without a row both give no record, so one check covers a link that
    // was never set and a record that was deleted.
    std::optional<db::LedgerRecord> record(const std::optional<QString>& id)
    {
        if (!id)
            return std::nullopt;
        auto rows = conn->selectRows(db::RecordsTable(), QStringLiteral("WHERE record_id = ?1"), {*id});
        if (rows.empty())
            return std::nullopt;
        return rows.front();
    }
};

// ---- booking the principal ----------------------------------------------------

TEST_F(FixedDepositServiceTest, PrincipalIsBookedAsTheSwitchesSayAndUndoneOnDelete)
{
    struct Case {
        const char* name;
        bool balance;
        bool adjust;
        qint64 expectedRise;
        bool expectRecord;
    };
    const Case cases[] = {
        {"balance off", false, false, 0, false},
        {"balance on, record off", true, false, 100000, false},
        {"balance on, record on", true, true, 100000, true},
    };
    // Each case uses a new host holding 50000. With the balance switch on, the principal lifts it
    // to 150000 and the delete brings it back; with the switch off it stays at 50000 throughout.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 host = b.account(QString::fromUtf8(c.name), 50000);
        FixedDepositDraft d = draft(host, 100000);
        d.updateAssetBalance = c.balance;
        d.recordAdjust = c.adjust;
        // The spaces around the remark must not reach the record: the text expected below has the
        // trimmed remark after the colon.
        d.remark = c.adjust ? QStringLiteral("  三年期 ") : QString();
        const qint64 index = create(d);
        EXPECT_EQ(index, 0);
        EXPECT_EQ(balance(host), 50000 + c.expectedRise);
        const FixedDepositItem item = items(host).front();
        EXPECT_EQ(item.updateAssetBalance, c.balance);
        EXPECT_EQ(item.adjustRecordId.has_value(), c.expectRecord);
        if (c.expectRecord) {
            const auto row = record(item.adjustRecordId);
            ASSERT_TRUE(row);
            EXPECT_EQ(row->type, 4);
            EXPECT_EQ(row->recordTime, depositDate);
            EXPECT_EQ(row->fromAssetId, host);
            EXPECT_EQ(row->remark, QStringLiteral("定期存款本金入账：三年期"));
        }
        run(FixedDepositService::deleteDepositCommand(host, 0));
        EXPECT_EQ(balance(host), 50000);
        // Removing the last deposit leaves the column NULL and not an empty array.
        EXPECT_FALSE(asset(host).fixedDepositInfo.has_value());
        EXPECT_FALSE(record(item.adjustRecordId));
    }
    // Checked after the loop, so a record left behind by any of the cases would show here.
    EXPECT_TRUE(records().empty());
}

TEST_F(FixedDepositServiceTest, AdjustmentWithoutRemarkReadsThePlainText)
{
    const qint64 host = b.account(QStringLiteral("银行卡"));
    FixedDepositDraft d = draft(host, 100000);
    d.updateAssetBalance = true;
    d.recordAdjust = true;
    create(d);
    EXPECT_EQ(record(items(host).front().adjustRecordId)->remark, QStringLiteral("定期存款本金入账"));
}

TEST_F(FixedDepositServiceTest, ForeignDepositsNeedARateAndAPrincipalThatSurvivesConversion)
{
    const qint64 host = b.account(QStringLiteral("人民币卡"));
    // No USD rate exists yet, and booking the principal on a CNY host needs one.
    FixedDepositDraft usd = draft(host, 100000, QStringLiteral("USD"));
    usd.updateAssetBalance = true;
    EXPECT_FAILURE(create(usd), validation, "缺少 USD/CNY 有效汇率，请先维护币种汇率");
    b.currency(QStringLiteral("JPY"), QStringLiteral("20")); // 1 JPY = 0.05 CNY
    // One minor unit is 0.01 JPY, which at 0.05 is 0.0005 CNY and rounds to 0.00. A deposit that
    // would book nothing is refused.
    FixedDepositDraft tiny = draft(host, 1, QStringLiteral("JPY"));
    EXPECT_FAILURE(create(tiny), validation, "跨币种折算后入账金额过小（0.00），请调整金额或汇率");
    EXPECT_FALSE(asset(host).fixedDepositInfo.has_value());
}

TEST_F(FixedDepositServiceTest, TransferFromAForeignSourceMovesBothCurrenciesAndKeepsTheSnapshot)
{
    b.currency(QStringLiteral("USD"), QStringLiteral("0.125")); // 1 USD = 8 CNY
    const qint64 source = b.account(QStringLiteral("美元卡"), 500000, {.currency = QStringLiteral("USD")});
    const qint64 host = b.account(QStringLiteral("人民币卡"), 0);
    // 1000.00 USD leave the source, 500000 - 100000 = 400000, and arrive as 100000 / 0.125 =
    // 800000 in the host's currency.
    FixedDepositDraft d = draft(host, 100000, QStringLiteral("USD"));
    d.fromAssetId = source;
    d.updateAssetBalance = true; // ignored with a source
    create(d);
    EXPECT_EQ(balance(source), 400000);
    EXPECT_EQ(balance(host), 800000);
    const FixedDepositItem item = items(host).front();
    // The transfer already credits the host, so the switch is stored as off. The balance of 800000
    // shows the principal was added once.
    EXPECT_FALSE(item.updateAssetBalance);
    EXPECT_EQ(item.assetMoneyMinor, 800000);
    const auto transfer = record(item.transferRecordId);
    ASSERT_TRUE(transfer);
    EXPECT_EQ(transfer->type, 2);
    // The record keeps its amount in the source's currency; the host's amount is found in the
    // currency snapshot of its extra data.
    EXPECT_EQ(transfer->moneyMinor, 100000);
    const auto snapshot = ledger::RecordExtra::parse(transfer->extraInfo).currency();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->accountMinor, 800000);
    EXPECT_EQ(asset(source).usedTimes, 1);
    EXPECT_EQ(asset(host).usedTimes, 1);
}

// ---- edits and remarks -------------------------------------------------------------

TEST_F(FixedDepositServiceTest, EditingAnActiveDepositMovesItToTheEndWithNewRecords)
{
    const qint64 host = b.account(QStringLiteral("银行卡"));
    // Principals of 100000, 200000 and 300000 bring the host to 600000.
    for (int i = 0; i < 3; ++i) {
        FixedDepositDraft d = draft(host, 100000 * (i + 1));
        d.updateAssetBalance = true;
        d.recordAdjust = true;
        create(d);
    }
    const QString oldAdjust = *items(host)[0].adjustRecordId;
    FixedDepositDraft edited = draft(host, 150000);
    edited.updateAssetBalance = true;
    edited.recordAdjust = true;
    // The edit takes the deposit out of position 0 and appends it, so the answer is 2 and the
    // others move down by one. An index held from before an edit may therefore name another
    // deposit.
    EXPECT_EQ(run(FixedDepositService::updateDepositCommand(host, edited, 0)).toLongLong(), 2);
    const auto list = items(host);
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].moneyMinor, 200000);
    EXPECT_EQ(list[2].moneyMinor, 150000);
    // The old booking is undone and a new one made, so the record id changes. The balance follows:
    // 600000 - 100000 + 150000 = 650000.
    EXPECT_NE(*list[2].adjustRecordId, oldAdjust);
    EXPECT_FALSE(record(oldAdjust));
    EXPECT_EQ(balance(host), 650000);
}

TEST_F(FixedDepositServiceTest, SettledDepositTakesOnlyARemarkAndPassesItToItsRecords)
{
    const qint64 source = b.account(QStringLiteral("活期"), 1000000);
    const qint64 host = b.account(QStringLiteral("定期户"));
    FixedDepositDraft d = draft(host, 100000);
    d.fromAssetId = source;
    create(d);
    // The run is at the exact maturity, one year after the deposit time, which already counts as
    // due.
    ASSERT_EQ(settle(localMs(2027, 1, 5, 10, 0)), 1);
    FixedDepositDraft same = d;
    // The first draft left the maturity to be computed. The stored one is copied so that the
    // remark is the sole difference from the settled deposit.
    same.dueDate = items(host).front().dueDate;
    // 24000 with six decimals equals 24 with three. Rates must be compared by value, or this
    // remark edit would be refused as a change of terms.
    same.annualRate = DecimalValue(24000, 6); // the same rate written longer
    same.remark = QStringLiteral("续存");
    // A settled deposit keeps its place, so the index stays 0, unlike an active one that moves to
    // the end.
    EXPECT_EQ(run(FixedDepositService::updateDepositCommand(host, same, 0)).toLongLong(), 0);
    const FixedDepositItem item = items(host).front();
    EXPECT_EQ(item.remark, QStringLiteral("续存"));
    // The transfer takes the bare remark, while the income record puts its fixed text in front.
    EXPECT_EQ(record(item.transferRecordId)->remark, QStringLiteral("续存"));
    EXPECT_EQ(record(item.incomeRecordId)->remark, QStringLiteral("定期存款收益：续存"));

    FixedDepositDraft bigger = same;
    bigger.principal = Money::minor(200000);
    EXPECT_FAILURE(run(FixedDepositService::updateDepositCommand(host, bigger, 0)), validation,
                   "已结束的定期存款仅支持修改备注");
}

TEST_F(FixedDepositServiceTest, RemarkOnAnAdjustedDepositRewritesTheAdjustmentText)
{
    const qint64 host = b.account(QStringLiteral("银行卡"));
    FixedDepositDraft d = draft(host, 100000);
    d.updateAssetBalance = true;
    d.recordAdjust = true;
    create(d);
    run(FixedDepositService::updateDepositRemarkCommand(host, 0, QStringLiteral(" 备用金 ")));
    // The deposit keeps the remark as typed, spaces included; the trimming applies to the record's
    // text.
    EXPECT_EQ(items(host).front().remark, QStringLiteral(" 备用金 "));
    EXPECT_EQ(record(items(host).front().adjustRecordId)->remark, QStringLiteral("定期存款本金入账：备用金"));
    // The list has one deposit, so index 3 names none.
    EXPECT_FAILURE(run(FixedDepositService::updateDepositRemarkCommand(host, 3, QString())), validation,
                   "定期存款条目不存在");
}

TEST_F(FixedDepositServiceTest, RemarkLengthLimitIsTwoThousandCharacters)
{
    const qint64 host = b.account(QStringLiteral("银行卡"));
    FixedDepositDraft ok = draft(host, 100000);
    // The limit is inclusive: 2000 characters pass and 2001 fail, both on create and on a remark
    // edit.
    ok.remark = QString(2000, QLatin1Char('a'));
    create(ok);
    FixedDepositDraft tooLong = ok;
    tooLong.remark = QString(2001, QLatin1Char('a'));
    EXPECT_FAILURE(create(tooLong), validation, "备注过长");
    EXPECT_FAILURE(run(FixedDepositService::updateDepositRemarkCommand(host, 0, tooLong.remark)), validation,
                   "备注过长");
}

TEST_F(FixedDepositServiceTest, HiddenHostRefusesWritesButLetsItsDepositsGo)
{
    const qint64 host = b.account(QStringLiteral("银行卡"));
    FixedDepositDraft d = draft(host, 100000);
    d.updateAssetBalance = true;
    create(d);
    // The deposit is made first, because a hidden account takes no new ones.
    b.accountStatus(host, ledger::kAccountHidden);
    EXPECT_FAILURE(create(d), validation, "隐藏或已归档账户不支持此操作");
    EXPECT_FAILURE(run(FixedDepositService::updateDepositCommand(host, d, 0)), validation,
                   "隐藏或已归档账户不支持此操作");
    EXPECT_FAILURE(run(FixedDepositService::updateDepositRemarkCommand(host, 0, QStringLiteral("x"))), validation,
                   "隐藏或已归档账户不支持此操作");
    // Deleting still works on the hidden host and takes back the principal, from 100000 to 0.
    run(FixedDepositService::deleteDepositCommand(host, 0));
    EXPECT_TRUE(items(host).isEmpty());
    EXPECT_EQ(balance(host), 0);
}

TEST_F(FixedDepositServiceTest, DeletingReversesTheTransferAndItsFeeRecord)
{
    const qint64 source = b.account(QStringLiteral("活期"), 1000000);
    const qint64 host = b.account(QStringLiteral("定期户"));
    FixedDepositDraft d = draft(host, 100000);
    d.fromAssetId = source;
    create(d);
    const QString transferId = *items(host).front().transferRecordId;
    // A fee record linked to the deposit's transfer, as the record editor makes them.
    const QString feeId = b.expense(source, 500, depositDate);
    // Turns a plain expense into a fee record whose relation text names the transfer. The delete
    // has to find it through that text, as the deposit itself stores no link to it.
    conn->execute(QStringLiteral("UPDATE record SET type = 12, rel_info = ?1 WHERE record_id = ?2"),
                  {QStringLiteral("{\"ltfeei\":{\"tfobid\":\"%1\"}}").arg(transferId), feeId});
    conn->execute(QStringLiteral("UPDATE asset SET balance_minor = balance_minor WHERE id = ?1"), {source});
    // Read after the expense was made, so the delete must return both the principal of 100000 and
    // the fee of 500.
    const qint64 sourceBefore = balance(source);
    run(FixedDepositService::deleteDepositCommand(host, 0));
    EXPECT_FALSE(record(transferId));
    EXPECT_FALSE(record(feeId));
    EXPECT_EQ(balance(source), sourceBefore + 100000 + 500);
    EXPECT_EQ(balance(host), 0);
}

TEST_F(FixedDepositServiceTest, RecordsGoToTheCurrentBookElseTheFirstBySort)
{
    const qint64 second = b.book(QStringLiteral("旅行"));
    const qint64 host = b.account(QStringLiteral("银行卡"));
    FixedDepositDraft d = draft(host, 100000);
    d.updateAssetBalance = true;
    d.recordAdjust = true;
    db::writePreference(*conn, db::prefs::currentBookId, QString::number(second));
    create(d);
    EXPECT_EQ(record(items(host)[0].adjustRecordId)->accountBookId, second);
    // No book has id 999. A stored preference that points nowhere falls back to the default book
    // instead of failing the create.
    db::writePreference(*conn, db::prefs::currentBookId, QStringLiteral("999"));
    create(d);
    EXPECT_EQ(record(items(host)[1].adjustRecordId)->accountBookId, ledger::kDefaultBookId);
}

TEST_F(FixedDepositServiceTest, JournalReplaysTheSameDraftAndRefusesAChangedOne)
{
    const qint64 host = b.account(QStringLiteral("银行卡"));
    FixedDepositDraft d = draft(host, 100000);
    const QString id = QStringLiteral("7d1c5a38-0b7c-4c1e-9a43-3f7a86d3b001");
    EXPECT_EQ(create(d, id), 0);
    // The repeat answers with the first run's index and adds nothing, so the list still has one
    // deposit.
    EXPECT_EQ(create(d, id), 0);
    EXPECT_EQ(items(host).size(), 1);
    FixedDepositDraft changed = d;
    // Even a changed remark makes it a different submission. The same id must then be refused, not
    // answered with the old result.
    changed.remark = QStringLiteral("改");
    EXPECT_FAILURE(create(changed, id), conflict, "同一提交标识的内容发生变化");
}

TEST_F(FixedDepositServiceTest, CreateStoresTheCodecsTextOfTheLongerListWithOrWithoutTheListMemo)
{
    // The column after a create always holds encode(decode(old) + new),
    // whether the list was decoded (a text of an older writer, a list
    // changed behind the memo) or extended as text (a list the memo knows).
    const qint64 host = b.account(QStringLiteral("银行卡"));
    // Decodes to two deposits but is not what the codec would write: it has loose spacing, an
    // unknown key and numbers held as strings. Extending it as text would keep those differences,
    // so the first create has to decode it.
    const QString older = QStringLiteral(
        R"([ {"money":"100.5","annual_rate":"0.02750","extra":"dropped","remark":"旧"} , {"money_minor":7,"status":"1"} ])");
    conn->execute(QStringLiteral("UPDATE asset SET fixed_deposit_info = ?1 WHERE id = ?2"), {older, host});
    auto memo = std::make_shared<DepositListMemo>();
    // All creates share one memo. The quotes, comma and bracket in the remark would break a list
    // extended as text if they were not escaped.
    const auto createWithMemo = [&](qint64 principal) {
        FixedDepositDraft d = draft(host, principal);
        d.remark = QStringLiteral("备注 \"引号\" ,]");
        return run(FixedDepositService::createDepositCommand(d, memo)).toLongLong();
    };
    const auto expectLongerList = [&](const std::optional<QString>& old, qint64 index) {
        const std::optional<QString> now = asset(host).fixedDepositInfo;
        // Builds the expected list from the old text plus the last stored deposit, then compares
        // the column with the codec's own output. The principal must be 100000 plus the index,
        // which ties the appended deposit to this very call: index 2 goes with 100002.
        QList<FixedDepositItem> longer = decodeFixedDepositList(old);
        ASSERT_EQ(index, longer.size());
        longer.push_back(decodeFixedDepositList(now).last());
        EXPECT_EQ(now, encodeFixedDepositList(longer));
        EXPECT_EQ(longer.last().moneyMinor, 100000 + index);
    };

    std::optional<QString> old = asset(host).fixedDepositInfo;
    expectLongerList(old, createWithMemo(100002)); // decoded: not the codec's text
    ASSERT_TRUE(memo->countOf(host, asset(host).fixedDepositInfo->toUtf8()).has_value());
    old = asset(host).fixedDepositInfo;
    expectLongerList(old, createWithMemo(100003)); // extended as text

    // Another writer changes the list: the memo no longer matches.
    run(FixedDepositService::deleteDepositCommand(host, 0));
    old = asset(host).fixedDepositInfo;
    EXPECT_FALSE(memo->countOf(host, old->toUtf8()).has_value());
    expectLongerList(old, createWithMemo(100003));

    // A list broken behind the memo still fails the create, and nothing is written.
    conn->execute(QStringLiteral("UPDATE asset SET fixed_deposit_info = '[{' WHERE id = ?1"), {host});
    EXPECT_FAILURE(createWithMemo(100004), corruptData, "定期存款数据格式损坏");
    EXPECT_EQ(asset(host).fixedDepositInfo, QStringLiteral("[{"));

    // An emptied column starts a new list.
    conn->execute(QStringLiteral("UPDATE asset SET fixed_deposit_info = NULL WHERE id = ?1"), {host});
    expectLongerList(std::nullopt, createWithMemo(100000));
}

// ---- settlement --------------------------------------------------------------------

TEST_F(FixedDepositServiceTest, SettlementFallsAtTheMaturityTimeOfDayAndRunsOnce)
{
    const qint64 host = b.account(QStringLiteral("银行卡"), 1000);
    create(draft(host, 100000));
    const qint64 due = items(host).front().dueDate;
    EXPECT_EQ(due, localMs(2027, 1, 5, 10, 0));
    // A minute early settles nothing, the maturity itself settles the deposit, and a later run
    // finds it already settled.
    EXPECT_EQ(settle(due - 60000), 0);
    EXPECT_EQ(settle(due), 1);
    EXPECT_EQ(settle(due + 1), 0);
    const auto interest = records();
    ASSERT_EQ(interest.size(), 1);
    EXPECT_EQ(interest[0].type, 17);
    EXPECT_EQ(interest[0].subType, 1);
    // The record carries the maturity and not the time of the run, so a late settlement still
    // lands on the right day.
    EXPECT_EQ(interest[0].recordTime, due);
    EXPECT_EQ(interest[0].moneyMinor, 2400);
    // Deposit and host share a currency, so no conversion snapshot is written.
    EXPECT_FALSE(interest[0].extraInfo.has_value());
    EXPECT_EQ(interest[0].remark, QStringLiteral("定期存款收益"));
    EXPECT_EQ(balance(host), 1000 + 2400);
    const FixedDepositItem item = items(host).front();
    EXPECT_EQ(item.status, 1);
    EXPECT_EQ(item.incomeRecordId, interest[0].recordId);
}

TEST_F(FixedDepositServiceTest, RememberedListsAreReadAgainWhenADepositFallsDueOrTheListChanges)
{
    // With the memo of earlier runs: a list it knows is skipped while its
    // earliest maturity lies ahead, but a maturity reached, a list changed
    // by another writer or a list broken since all count as before.
    const qint64 host = b.account(QStringLiteral("银行卡"), 1000);
    create(draft(host, 100000)); // due 2027-01-05 10:00
    DepositDueMemo memo;
    const auto settleWith = [&](qint64 now) {
        return FixedDepositService::settleDueDepositsIn(*conn, now, std::nullopt, &memo).settled;
    };
    const qint64 due = localMs(2027, 1, 5, 10, 0);
    // The first run reads the list and remembers its earliest maturity; the second may then skip
    // it.
    EXPECT_EQ(settleWith(due - 1), 0);
    EXPECT_TRUE(memo.firstDueOf(host, asset(host).fixedDepositInfo->toUtf8()).has_value());
    EXPECT_EQ(settleWith(due - 1), 0);

    // Another writer adds a deposit that is due already.
    FixedDepositDraft early = draft(host, 50000);
    // One year from January 2025 is January 2026, long before the run. The remembered maturity
    // belongs to the old text, so the changed list must be read again.
    early.depositDate = localMs(2025, 1, 5, 10, 0);
    create(early);
    EXPECT_EQ(settleWith(due - 1), 1);
    EXPECT_EQ(items(host)[1].status, 1);
    EXPECT_EQ(items(host)[0].status, 0);

    // The first deposit reaches its maturity with the list unchanged.
    EXPECT_EQ(settleWith(due - 1), 0);
    EXPECT_EQ(settleWith(due), 1);
    EXPECT_EQ(items(host)[0].status, 1);

    // A list broken since it was remembered fails the run as always.
    conn->execute(QStringLiteral("UPDATE asset SET fixed_deposit_info = '[{' WHERE id = ?1"), {host});
    EXPECT_FAILURE(conn->transaction([&] { return settleWith(due + 1); }), corruptData, "定期存款数据格式损坏");
}

TEST_F(FixedDepositServiceTest, SettlementOfOneHostLeavesTheOthersAlone)
{
    const qint64 first = b.account(QStringLiteral("一"));
    const qint64 second = b.account(QStringLiteral("二"));
    create(draft(first, 100000));
    create(draft(second, 100000));
    // Both deposits are due by then, so the host argument alone keeps the first one active.
    // Without a host the run covers all accounts.
    const qint64 later = localMs(2028, 1, 1);
    EXPECT_EQ(settle(later, second), 1);
    EXPECT_EQ(items(first).front().status, 0);
    EXPECT_EQ(items(second).front().status, 1);
}

TEST_F(FixedDepositServiceTest, ZeroIncomePostsAZeroRecordWithoutTouchingTheHost)
{
    const qint64 host = b.account(QStringLiteral("银行卡"), 1000);
    FixedDepositDraft d = draft(host, 100000);
    // The record is still posted, so the deposit counts as settled and links to it, but neither
    // the balance nor the usage count moves.
    d.expectedIncomeMinor = 0;
    create(d);
    const qint64 usedBefore = asset(host).usedTimes;
    EXPECT_EQ(settle(localMs(2028, 1, 1)), 1);
    ASSERT_EQ(records().size(), 1);
    EXPECT_EQ(records().front().moneyMinor, 0);
    EXPECT_EQ(balance(host), 1000);
    EXPECT_EQ(asset(host).usedTimes, usedBefore);
}

TEST_F(FixedDepositServiceTest, ThreeDueDepositsInOneHostSettleInArrayOrder)
{
    const qint64 host = b.account(QStringLiteral("银行卡"));
    for (qint64 principal : {100000, 200000, 300000})
        create(draft(host, principal));
    const qint64 usedBefore = asset(host).usedTimes;
    EXPECT_EQ(settle(localMs(2028, 1, 1)), 3);
    // Row order shows the order of posting, which must match the list. Incomes of 2400, 4800 and
    // 7200 sum to 14400, and the host counts one use for each record.
    const auto rows = records(QStringLiteral("ORDER BY rowid"));
    ASSERT_EQ(rows.size(), 3);
    const auto list = items(host);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rows[size_t(i)].recordId, *list[i].incomeRecordId);
    EXPECT_EQ(balance(host), 2400 + 4800 + 7200);
    EXPECT_EQ(asset(host).usedTimes, usedBefore + 3);
}

TEST_F(FixedDepositServiceTest, ForeignDepositWaitsForItsRateThenSettlesWithASnapshot)
{
    b.currency(QStringLiteral("USD"), QStringLiteral("0.125")); // 1 USD = 8 CNY
    const qint64 host = b.account(QStringLiteral("人民币卡"));
    create(draft(host, 100000, QStringLiteral("USD")));
    // Without a rate the income cannot be converted to CNY. The run settles nothing and raises no
    // error, and the deposit stays active for a later run.
    conn->execute(QStringLiteral("DELETE FROM currency WHERE code = 'USD'"));
    const qint64 later = localMs(2028, 1, 1);
    EXPECT_EQ(settle(later), 0);
    EXPECT_EQ(items(host).front().status, 0);
    b.currency(QStringLiteral("USD"), QStringLiteral("0.125")); // 1 USD = 8 CNY
    EXPECT_EQ(settle(later), 1);
    const auto interest = records().front();
    // 24.00 USD at 8 CNY, so 2400 becomes 19200. The snapshot keeps the 2400, and the record is
    // dated at maturity despite the wait.
    EXPECT_EQ(interest.moneyMinor, 2400 * 8);
    EXPECT_EQ(interest.recordTime, items(host).front().dueDate);
    const auto snapshot = ledger::RecordExtra::parse(interest.extraInfo).currency();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->sourceCurrency, QStringLiteral("USD"));
    EXPECT_EQ(snapshot->sourceMinor, 2400);
    EXPECT_EQ(balance(host), 2400 * 8);
}

TEST_F(FixedDepositServiceTest, BrokenListFailsTheRunAndLeavesEveryDepositActive)
{
    const qint64 good = b.account(QStringLiteral("好"));
    const qint64 broken = b.account(QStringLiteral("坏"));
    create(draft(good, 100000));
    conn->execute(QStringLiteral("UPDATE asset SET fixed_deposit_info = '[{' WHERE id = ?1"), {broken});
    // The failure leaves through the transaction, which rolls back whatever the run had written
    // for the good host.
    EXPECT_FAILURE(conn->transaction([&] { return settle(localMs(2028, 1, 1)); }), corruptData, "定期存款数据格式损坏");
    EXPECT_EQ(items(good).front().status, 0);
    EXPECT_TRUE(records().empty());
}

TEST_F(FixedDepositServiceTest, ADepositWhoseIncomeNoRecordCanHoldStaysActiveAndTheOthersSettle)
{
    // A list written by an import or a sync: the middle deposit's income
    // does not fit 64 bits. It is rolled back alone and reported.
    const qint64 host = b.account(QStringLiteral("银行卡"), 1000);
    const qint64 other = b.account(QStringLiteral("存折"), 0);
    for (qint64 principal : {100000, 200000, 300000})
        create(draft(host, principal));
    create(draft(other, 100000));
    QList<FixedDepositItem> list = items(host);
    // 10 to the power 20 exceeds the largest signed 64-bit value, about 9.2 times 10 to the power
    // 18. Create refuses such an income, so the list is written to the column directly.
    list[1].expectedIncomeMinor = BigInt("100000000000000000000");
    conn->execute(QStringLiteral("UPDATE asset SET fixed_deposit_info = ?1 WHERE id = ?2"),
                  {*encodeFixedDepositList(list), host});
    const qint64 usedBefore = asset(host).usedTimes;

    const DepositSettlement result = conn->transaction(
        [&] { return FixedDepositService::settleDueDepositsIn(*conn, localMs(2028, 1, 1), std::nullopt); });
    // Two deposits of the first host and one of the other. The failure in the middle stops neither
    // the rest of its list nor the other account.
    EXPECT_EQ(result.settled, 3);
    ASSERT_EQ(result.failed.size(), 1u);
    EXPECT_EQ(result.failed.front().hostId, host);
    EXPECT_EQ(result.failed.front().hostName, QStringLiteral("银行卡"));
    // The index is zero-based, while the notice counts from one and so names the second deposit.
    EXPECT_EQ(result.failed.front().index, 1);
    EXPECT_FALSE(result.failed.front().message.isEmpty());
    EXPECT_EQ(depositSettleFailureNotice(result),
              QStringLiteral("定期存款未能到期结算（银行卡 第 2 笔）：") + result.failed.front().message);

    const auto settled = items(host);
    EXPECT_EQ(settled[0].status, 1);
    EXPECT_EQ(settled[1].status, 0);
    EXPECT_FALSE(settled[1].incomeRecordId);
    EXPECT_EQ(settled[2].status, 1);
    EXPECT_EQ(items(other).front().status, 1);
    // The incomes of the first and third deposit are added; the 4800 the middle one would have
    // earned before the change is absent.
    EXPECT_EQ(balance(host), 1000 + 2400 + 7200);
    EXPECT_EQ(asset(host).usedTimes, usedBefore + 2);
    EXPECT_EQ(records().size(), 3u);

    // The next run tries it again and reports it again; nothing else moves.
    const DepositSettlement again = FixedDepositService::settleDueDepositsIn(*conn, localMs(2028, 1, 2), std::nullopt);
    // The settled deposits are not posted twice, and the failed one stays active, so it is
    // reported on each run until its data changes.
    EXPECT_EQ(again.settled, 0);
    EXPECT_EQ(again.failed.size(), 1u);
    EXPECT_EQ(records().size(), 3u);
    EXPECT_EQ(depositSettleFailureNotice(DepositSettlement{}), QString());
}

TEST_F(FixedDepositServiceTest, CreateRefusesValuesTheEditorsFieldsCannotHoldAndWritesNothing)
{
    const qint64 host = b.account(QStringLiteral("银行卡"), 1000);
    const qint64 source = b.account(QStringLiteral("现金"), 500000);
    create(draft(host, 100000));
    struct Case {
        const char* name;
        std::function<void(FixedDepositDraft&)> change;
        QString message;
    };
    // Rates are fractions: 99999999 with four decimals is 9999.9999, or 999999.99 %. The second,
    // 10.00000001, exceeds the limit of 10 by the last digit, so a check that rounds first would
    // let it through.
    const std::vector<Case> cases{
        {"rate of 999999.99 %", [](auto& d) { d.annualRate = DecimalValue(99999999, 4); },
         QStringLiteral("年化利率不能超过 1000%")},
        {"rate just above 1000 %", [](auto& d) { d.annualRate = DecimalValue(1000000001, 8); },
         QStringLiteral("年化利率不能超过 1000%")},
        {"term of 99999999 years", [](auto& d) { d.periodCount = 99999999; }, QStringLiteral("存期不能超过 150 年")},
        {"term of 1801 months",
         [](auto& d) {
             // Unit 1 counts months, and 150 years are 1800 of them, so this is one too many.
             d.periodUnit = 1;
             d.periodCount = 1801;
         },
         QStringLiteral("存期不能超过 150 年")},
        {"remark ends in half an emoji", [](auto& d) { d.remark = withHalfEmoji(QStringLiteral("三年期")); },
         QStringLiteral("备注包含无效字符")},
        {"deposit in year 1", [](auto& d) { d.depositDate = yearOneMs(); },
         QStringLiteral("存入日期须在 2000-01-01 至 2100-12-31 之间")},
        {"deposit beyond any date", [](auto& d) { d.depositDate = kBeyondAnyDateMs; },
         QStringLiteral("存入日期须在 2000-01-01 至 2100-12-31 之间")},
        {"maturity in year 10000", [](auto& d) { d.dueDate = yearTenThousandMs(); },
         QStringLiteral("到期日期须在 2000-01-01 至 2150-12-31 之间")},
        {"computed maturity after 2150",
         [](auto& d) {
             // Deposit date and term are each within bounds, but 2100 plus 51 years is 2151. The
             // limit must be checked on the computed maturity too.
             d.depositDate = localMs(2100, 6, 1);
             d.periodCount = 51;
         },
         QStringLiteral("到期日期须在 2000-01-01 至 2150-12-31 之间")},
        {"income beyond 64 bits", [](auto& d) { d.expectedIncomeMinor = BigInt("100000000000000000000"); },
         QStringLiteral("预期收益不能超过 88888888888.00")},
        {"income above the amount field", [](auto& d) { d.expectedIncomeMinor = 8888888888801; },
         QStringLiteral("预期收益不能超过 88888888888.00")},
    };
    const QString listBefore = *asset(host).fixedDepositInfo;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixedDepositDraft d = draft(host, 100000);
        // With a source, a create that failed halfway would show in the source's balance or as a
        // transfer record, both checked after the loop.
        d.fromAssetId = source;
        c.change(d);
        expectFailure([&] { create(d); }, FailureCode::validation, c.message);
        // The edit must check the same limits before it undoes the old deposit, or a refusal could
        // lose it.
        expectFailure([&] { run(FixedDepositService::updateDepositCommand(host, d, 0)); }, FailureCode::validation,
                      c.message);
    }
    expectFailure([&] { run(FixedDepositService::updateDepositRemarkCommand(host, 0, withHalfEmoji(QString()))); },
                  FailureCode::validation, QStringLiteral("备注包含无效字符"));
    EXPECT_EQ(*asset(host).fixedDepositInfo, listBefore);
    EXPECT_EQ(balance(source), 500000);
    EXPECT_TRUE(records().empty());

    // The bounds themselves are accepted.
    FixedDepositDraft edge = draft(host, 100000);
    // A rate of 10 is exactly 1000 %, and 150 years from 2000-01-01 09:00 end at 2150-01-01 09:00,
    // inside the last allowed year. The host already has one deposit, so this one gets index 1.
    edge.annualRate = DecimalValue(10, 0);
    edge.depositDate = localMs(2000, 1, 1, 9);
    edge.periodCount = 150;
    edge.expectedIncomeMinor = 8888888888800;
    edge.remark = withWholeEmoji(QStringLiteral("长期"));
    EXPECT_EQ(create(edge), 1);
    EXPECT_EQ(items(host)[1].dueDate, localMs(2150, 1, 1, 9));
}

// ---- the awaited forms over one database ---------------------------------------------

TEST(FixedDepositServiceAsyncTest, TwoRunsStartedTogetherSettleEachDepositOnce)
{
    ScopedTimeZone zone{"Asia/Shanghai"};
    TempDir dir;
    qint64 now = localMs(2028, 1, 1);
    db::DatabaseOptions options;
    // The clock holds a reference to now, which is declared before the database and so outlives
    // it.
    options.clock = [&now] { return now; };
    auto database = std::make_shared<db::AppDatabase>(dir.file(QStringLiteral("ledger.db")), options);
    FixedDepositService service(database);
    const qint64 host = buildLedger(database, [](LedgerBuilder& b) { return b.account(QStringLiteral("银行卡")); });
    for (int i = 0; i < 3; ++i) {
        FixedDepositDraft d;
        d.hostAssetId = host;
        d.principal = Money::minor(100000);
        d.annualRate = DecimalValue(24, 3);
        d.depositDate = localMs(2026, 1, 5, 10, 0);
        d.expectedIncomeMinor = 2400;
        // The three drafts are identical, so they need different ids; under one id the later two
        // would be replays of the first.
        await(service.createDeposit(QStringLiteral("create-%1").arg(i), d));
    }
    // Both runs are started before either is awaited. The first must settle all three deposits and
    // the second must see them as settled, or interest would be posted twice.
    auto first = service.settleDueDeposits();
    auto second = service.settleDueDeposits();
    const int firstCount = await(std::move(first)).settled;
    const int secondCount = await(std::move(second)).settled;
    EXPECT_EQ(firstCount, 3);
    EXPECT_EQ(secondCount, 0);
    // Counts the income records in the ledger, since the two returned counts alone would not
    // reveal a duplicate posting.
    const int interest = await(database->read([](db::Connection& c) {
        return int(c.select(QStringLiteral("SELECT record_id FROM record WHERE type = 17")).size());
    }));
    EXPECT_EQ(interest, 3);
    await(database->close());
}

} // namespace
} // namespace zm::test
