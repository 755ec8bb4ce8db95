// The periodic service on a real ledger file: the rule writes (refusals in
// order, edits, pause, resume, delete, replays) and the catch-up (throttle,
// record times, transfers with fees, skipped rules, ends, balances and use
// counts, serialised runs). Local time is pinned to a zone with daylight
// saving.
#include "data/periodic/periodic_service.h"

#include "data/db/preference_keys.h"
#include "data/db/preferences.h"
#include "data/db/tables/record_period_table.h"
#include "domain/ledger/record_relations.h"
#include "domain/periodic/periodic_records.h"
#include "support/failure_expect.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"
#include "support/unpickable_inputs.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::periodic;
namespace {

// Gives each test a new ledger file with one cash account and one expense category. Time is passed
// to every call, so a test moves the clock by choosing nowMs.
class PeriodicServiceTest : public ::testing::Test {
public:
    // Members are built in this order and depend on it: the zone is set before any local date is
    // worked out, the connection needs the directory, the builder needs the connection, and the
    // account and category need the builder. Destruction runs the other way, so the file closes
    // before its directory goes.
    ScopedTimeZone zone{"Europe/Berlin"};
    TempDir dir;
    std::unique_ptr<db::Connection> conn = openLedgerFile(dir.file(QStringLiteral("ledger.db")));
    LedgerBuilder b{*conn};
    int seq = 0;
    qint64 cash = b.account(QStringLiteral("现金"), 100000);
    qint64 food = b.firstCategory(ledger::kDefaultBookId, catalog::CategoryType::expense);

    // Runs one write command at the given time and returns its result text. Without an id each
    // call gets a new one and so is never a replay. The number also advances when an id is given,
    // because the argument of value_or is evaluated either way; gaps are harmless. Two tests
    // search the journal for this prefix.
    QString run(const Command& command, qint64 nowMs, std::optional<QString> id = std::nullopt)
    {
        return runCommandIn(*conn, nowMs, id.value_or(QStringLiteral("periodic-test-%1").arg(++seq)), command);
    }
    // Saves a new rule, or edits the one given by id, and returns the rule's id, which the command
    // gives as text.
    qint64 save(const PeriodicDraft& d, qint64 nowMs, std::optional<qint64> id = std::nullopt)
    {
        return run(PeriodicService::saveCommand(d, id), nowMs).toLongLong();
    }
    // Forced by default, so the ten-minute throttle does not get in the way of tests that run the
    // catch-up several times.
    CatchUpResult catchUp(qint64 nowMs, bool force = true) { return PeriodicService::catchUpIn(*conn, nowMs, force); }

    // A daily expense of `minor` on cash from `start`.
    PeriodicDraft daily(qint64 minor, qint64 start)
    {
        PeriodicDraft d;
        d.amount = Money::minor(minor);
        d.catId = food;
        d.assetId = cash;
        d.periodType = int(PeriodType::daily);
        d.periodStartDate = start;
        return d;
    }
    // Starts from the daily draft and replaces what a transfer needs otherwise: no category,
    // marked by -1, and two accounts.
    PeriodicDraft transfer(qint64 from, qint64 to, qint64 minor, qint64 start)
    {
        PeriodicDraft d = daily(minor, start);
        d.recordType = int(PeriodRecordType::transfer);
        d.catId = -1;
        d.assetId = from;
        d.assetId2 = to;
        return d;
    }

    // Reads the row afresh each time; the rule must exist, since front() on an empty result is
    // undefined.
    db::RecordPeriod rule(qint64 id)
    {
        return conn->selectRows(db::RecordPeriodsTable(), QStringLiteral("WHERE id = ?1"), {id}).front();
    }
    db::Asset asset(qint64 id)
    {
        return conn->selectRows(db::AssetsTable(), QStringLiteral("WHERE id = ?1"), {id}).front();
    }
    qint64 balance(qint64 id) { return qint64(asset(id).balanceMinor); }
    // The second sort key puts a transfer (type 2) before its fee (type 12) if both had the same
    // time.
    std::vector<db::LedgerRecord> recordsOf(qint64 ruleId)
    {
        return conn->selectRows(db::RecordsTable(), QStringLiteral("WHERE period_id = ?1 ORDER BY record_time, type"),
                                {ruleId});
    }
    // For queries with a single number as their result; it stays 0 if no row comes back.
    qint64 count(const QString& sql, const db::SqlArgs& args = {})
    {
        qint64 n = 0;
        conn->forEachRow(sql, args, [&](const db::RowCursor& row) { n = row.integer(0); });
        return n;
    }
    // Tag ids in the order their rows were inserted.
    QStringList tagsOf(const QString& recordId)
    {
        QStringList out;
        conn->forEachRow(QStringLiteral("SELECT tag_id FROM tag_record WHERE record_id = ?1 ORDER BY rowid"),
                         {recordId}, [&](const db::RowCursor& row) { out << row.text(0); });
        return out;
    }
    void exec(const QString& sql, const db::SqlArgs& args = {}) { conn->execute(sql, args); }
};

// ---- catch-up -----------------------------------------------------------------

TEST_F(PeriodicServiceTest, throttleCountsOnlyUnforcedRunsWithinTenMinutes)
{
    const qint64 t0 = localMs(2024, 5, 2, 9);
    const auto stamp = [&] { return db::readPreference(*conn, db::prefs::periodicLastCheck); };

    // No active rule: an unforced run still stamps the time; a forced one does not.
    EXPECT_FALSE(catchUp(t0 - 1000, true).throttled);
    // The forced run left no stamp, so it cannot hold back the unforced one that follows.
    EXPECT_EQ(stamp(), std::nullopt);
    EXPECT_FALSE(catchUp(t0, false).throttled);
    EXPECT_EQ(stamp(), QString::number(t0));

    save(daily(500, localMs(2024, 5, 2)), t0);
    // One second short of ten minutes after the stamp: 599000 ms, still throttled although a rule
    // is now due.
    const CatchUpResult early = catchUp(t0 + 9 * 60000 + 59000, false);
    EXPECT_TRUE(early.throttled);
    EXPECT_EQ(early.generatedCount(), 0);
    EXPECT_EQ(early.skippedCount(), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM record WHERE period_id <> -1")), 0);
    // A throttled run must not move the stamp; otherwise frequent checks would keep pushing the
    // next real run away.
    EXPECT_EQ(stamp(), QString::number(t0));

    // Exactly 600000 ms later the run is due, so the limit itself is no longer throttled.
    const CatchUpResult due = catchUp(t0 + 600000, false);
    EXPECT_FALSE(due.throttled);
    EXPECT_EQ(due.generatedCount(), 1);
    EXPECT_EQ(stamp(), QString::number(t0 + 600000));

    // A stamp five minutes ahead of the clock throttles as well.
    db::writePreference(*conn, db::prefs::periodicLastCheck, QString::number(t0 + 2 * 600000 + 300000));
    // The stamp lies 300000 ms in the future, so the elapsed time is negative. This counts as
    // within the ten minutes.
    EXPECT_TRUE(catchUp(t0 + 2 * 600000, false).throttled);
}

TEST_F(PeriodicServiceTest, dailyExpenseCatchesUpEachMissedDateAcrossDaylightSaving)
{
    // The rule starts on 28 March and makes that day's record at once, which leaves the 29th, 30th
    // and 31st for the run below.
    const qint64 id = save(daily(1250, localMs(2024, 3, 28)), localMs(2024, 3, 28, 8));
    ASSERT_EQ(catchUp(localMs(2024, 3, 28, 8)).generatedCount(), 1);
    const qint64 balanceBefore = balance(cash);
    const qint64 usedBefore = asset(cash).usedTimes;

    // Three days later (the clocks went forward on 31 March).
    const qint64 now = localMs(2024, 3, 31, 16, 45, 12, 7);
    const CatchUpResult result = catchUp(now);
    ASSERT_EQ(result.generatedCount(), 3);
    const auto records = recordsOf(id);
    ASSERT_EQ(records.size(), 4u);
    // Missed dates are stamped at local noon, and today's record at the time of the run. Noon is
    // taken in local time, so adding fixed 24-hour steps would go wrong across the clock change.
    const std::vector<qint64> times{localMs(2024, 3, 29, 12), localMs(2024, 3, 30, 12), now};
    for (int i = 0; i < 3; ++i) {
        // Index 0 is the record of 28 March, hence the offset of one. The ids must also come back
        // in date order.
        EXPECT_EQ(records[i + 1].recordTime, times[i]);
        EXPECT_EQ(records[i + 1].recordId, result.generatedIds[i]);
        EXPECT_EQ(qint64(records[i + 1].moneyMinor), 1250);
        EXPECT_EQ(records[i + 1].recordCatId, food);
        // The creation date is the time of the run even for past dates; only the record time is
        // moved back.
        EXPECT_EQ(records[i + 1].createDate, now);
    }
    EXPECT_EQ(rule(id).periodAddTimes, 4);
    // Stores the local start of the last date made, not the time of the run, so the later run on
    // the same day finds nothing due.
    EXPECT_EQ(rule(id).lastAddDate, localMs(2024, 3, 31));
    EXPECT_EQ(balance(cash), balanceBefore - 3 * 1250);
    // Each record counts as one use of the account: three records, three uses.
    EXPECT_EQ(asset(cash).usedTimes, usedBefore + 3);

    // The same day again makes nothing.
    EXPECT_EQ(catchUp(now + 3600000).generatedCount(), 0);
}

TEST_F(PeriodicServiceTest, fixedTimeStampsTodayEvenBeforeThatTime)
{
    PeriodicDraft d = daily(300, localMs(2024, 6, 3));
    d.recordTimeEnabled = true;
    d.recordTime = QStringLiteral("7:30");
    const qint64 id = save(d, localMs(2024, 6, 3, 5));
    // The hour is stored with two digits, whatever form the draft had.
    EXPECT_EQ(rule(id).time, QStringLiteral("07:30"));
    catchUp(localMs(2024, 6, 3, 6));
    ASSERT_EQ(recordsOf(id).size(), 1u);
    // The run is at 06:00 but the record says 07:30: a fixed time is used as it is, even if it is
    // still ahead.
    EXPECT_EQ(recordsOf(id).front().recordTime, localMs(2024, 6, 3, 7, 30));
}

TEST_F(PeriodicServiceTest, transferWithFeeWritesLinkedFeeRecordOneMillisecondLater)
{
    const qint64 bank = b.account(QStringLiteral("银行卡"), 0);
    const QString tag = b.tag(QStringLiteral("房租"));
    const QString group = b.tagGroup(QStringLiteral("固定"));
    PeriodicDraft d = transfer(cash, bank, 50000, localMs(2024, 6, 1));
    d.fee = Money::minor(100);
    // One tag given by name, the same one by id, and a name that does not exist.
    d.tags = {QStringLiteral("房租"), tag, QStringLiteral("不存在")};
    const qint64 id = save(d, localMs(2024, 6, 1, 9));
    // Written by SQL because a save refuses tag groups. The catch-up has to leave the group out by
    // itself, as the tag checks below show.
    exec(QStringLiteral("UPDATE record_period SET tags = ?1 WHERE id = ?2"), {tag + "," + group, id});
    const qint64 cashUsed = asset(cash).usedTimes;
    const qint64 bankUsed = asset(bank).usedTimes;

    const qint64 now = localMs(2024, 6, 1, 18, 5);
    const CatchUpResult result = catchUp(now);
    // The transfer and its fee are two records but one occurrence, and only the transfer's id is
    // reported.
    ASSERT_EQ(result.generatedCount(), 1);
    const auto records = recordsOf(id);
    ASSERT_EQ(records.size(), 2u);
    const db::LedgerRecord& moved = records[0];
    const db::LedgerRecord& fee = records[1];
    EXPECT_EQ(result.generatedIds, QStringList{moved.recordId});
    EXPECT_EQ(moved.type, 2);
    EXPECT_EQ(moved.recordTime, now);
    EXPECT_EQ(moved.fromAssetId, cash);
    EXPECT_EQ(moved.toAssetId, bank);
    EXPECT_EQ(fee.type, 12);
    EXPECT_EQ(fee.subType, 0);
    EXPECT_EQ(qint64(fee.moneyMinor), 100);
    EXPECT_EQ(fee.assetId, cash);
    // One millisecond later, so the fee sorts after its transfer.
    EXPECT_EQ(fee.recordTime, now + 1);
    // The fee record points to its transfer by id.
    EXPECT_EQ(ledger::relationsOfRelInfo(fee.relInfo, ledger::BadSideData::refuse).transferFee()->tfobid,
              moved.recordId);
    EXPECT_EQ(ledger::relationsOfRelInfo(moved.relInfo, ledger::BadSideData::refuse).transferFee()->tfobid, QString());
    EXPECT_EQ(tagsOf(moved.recordId), QStringList{tag});
    EXPECT_EQ(tagsOf(fee.recordId), QStringList{tag});
    // Cash pays both the transfer and the fee, so it is used twice; the bank only receives.
    EXPECT_EQ(asset(cash).usedTimes, cashUsed + 2);
    EXPECT_EQ(asset(bank).usedTimes, bankUsed + 1);
    EXPECT_EQ(balance(bank), 50000);
    // 100000 - 50000 - 100 leaves 49900. The fee comes on top of the amount and does not reduce
    // what the bank gets.
    EXPECT_EQ(balance(cash), 100000 - 50000 - 100);
}

TEST_F(PeriodicServiceTest, transferAtLastMillisecondOfDayKeepsBothRecordsOnThatDay)
{
    const qint64 bank = b.account(QStringLiteral("银行卡"), 0);
    PeriodicDraft d = transfer(cash, bank, 1000, localMs(2024, 6, 1));
    d.fee = Money::minor(100);
    d.feeFromTarget = true;
    const qint64 id = save(d, localMs(2024, 6, 1, 9));
    // On the day's last millisecond a fee one later would fall on the next day. The pair is moved
    // back instead: transfer at .998, fee at .999.
    catchUp(localMs(2024, 6, 1, 23, 59, 59, 999));
    const auto records = recordsOf(id);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].recordTime, localMs(2024, 6, 1, 23, 59, 59, 998));
    EXPECT_EQ(records[1].recordTime, localMs(2024, 6, 1, 23, 59, 59, 999));
    // With feeFromTarget set, the receiving account pays the fee.
    EXPECT_EQ(records[1].assetId, bank);
}

TEST_F(PeriodicServiceTest, unusableTargetsSkipTheRuleAndLeaveItActive)
{
    b.currency(QStringLiteral("USD"), QStringLiteral("0.14"));
    const qint64 dollars = b.account(QStringLiteral("美元"), 0, {.currency = QStringLiteral("USD")});
    const qint64 card = b.account(QStringLiteral("储蓄卡"), 0);
    const qint64 start = localMs(2024, 6, 1);
    // The rules are saved while everything they use is still valid, and broken afterwards, since a
    // save would refuse some of these targets itself.
    const qint64 cross = save(transfer(cash, dollars, 1000, start), start);
    // The lambda is called on the spot, so the changed draft needs no name outside this argument.
    const qint64 archived = save(
        [&] {
            auto d = daily(200, start);
            d.assetId = card;
            return d;
        }(),
        start);
    const qint64 badSide = save(daily(300, start), start);
    const qint64 healthy = save(daily(400, start), start);
    exec(QStringLiteral("UPDATE currency SET rate_to_anchor = '0' WHERE code = 'USD'"));
    b.accountStatus(card, ledger::kAccountSettled);
    // Valid JSON but not an object, which is enough for the rule to be skipped.
    exec(QStringLiteral("UPDATE record_period SET exi = '[1]' WHERE id = ?1"), {badSide});

    const qint64 now = localMs(2024, 6, 3, 10);
    const CatchUpResult result = catchUp(now);
    EXPECT_EQ(result.skippedCount(), 3);
    const std::vector<std::pair<qint64, QString>> skipped{
        {cross, QStringLiteral("外币汇率未配置或无效")},
        {archived, QStringLiteral("关联账户已隐藏或归档")},
        {badSide, QStringLiteral("周期记账附加信息格式损坏")},
    };
    for (const auto& [id, reason] : skipped) {
        SCOPED_TRACE(reason.toStdString());
        // Searches the list, so the test does not depend on the order in which rules are skipped.
        EXPECT_NE(std::find(result.skipped.begin(), result.skipped.end(), SkippedPeriodRule{id, reason}),
                  result.skipped.end());
        EXPECT_EQ(rule(id).state, 0);
        // The last added date must stay unset. If a skipped run moved it, the missed dates would
        // be lost once the cause is gone.
        EXPECT_EQ(rule(id).lastAddDate, -1);
        EXPECT_TRUE(recordsOf(id).empty());
    }
    // One rule failing does not stop the others: the healthy one makes 1, 2 and 3 June.
    EXPECT_EQ(recordsOf(healthy).size(), 3u);

    // Restored, the archived account's rule makes every missed date.
    b.accountStatus(card, ledger::kAccountActive);
    const CatchUpResult later = catchUp(now + 60000);
    EXPECT_EQ(recordsOf(archived).size(), 3u);
    // The other two rules are still broken and are reported again on each run.
    EXPECT_EQ(later.skippedCount(), 2);
}

TEST_F(PeriodicServiceTest, rulesEndWhenTheirCountIsReachedOrTheyHaveNoDates)
{
    PeriodicDraft d = daily(100, localMs(2024, 6, 1));
    // A small end value is a number of occurrences and not a date: this rule ends after three
    // records.
    d.periodEndDate = 3;
    const qint64 counted = save(d, localMs(2024, 6, 1, 8));
    catchUp(localMs(2024, 6, 1, 8));
    ASSERT_EQ(rule(counted).periodAddTimes, 1);

    // A save is given a weekday here, so the empty list is put in by SQL afterwards.
    PeriodicDraft weekly = daily(100, localMs(2024, 6, 1));
    weekly.periodType = int(PeriodType::weekly);
    weekly.periodTypeDates = {QStringLiteral("1")};
    const qint64 empty = save(weekly, localMs(2024, 6, 1, 8));
    exec(QStringLiteral("UPDATE record_period SET period_type_date = '[]' WHERE id = ?1"), {empty});

    const CatchUpResult result = catchUp(localMs(2024, 6, 6, 8));
    // Five dates from 2 to 6 June are open, but one record exists and the limit is three, so only
    // two are made. The weekly rule adds none.
    EXPECT_EQ(result.generatedCount(), 2);
    EXPECT_EQ(recordsOf(counted).size(), 3u);
    // State 1 marks an ended rule, reached in the same run that makes the last record.
    EXPECT_EQ(rule(counted).state, 1);
    EXPECT_EQ(rule(counted).periodAddTimes, 3);
    EXPECT_TRUE(recordsOf(empty).empty());
    // A rule without any date can never produce a record, so it is ended instead of being tried on
    // every run.
    EXPECT_EQ(rule(empty).state, 1);
}

TEST_F(PeriodicServiceTest, concurrentRunsRunOneAfterTheOther)
{
    // Closes the fixture's own connection before the database opens the same file. From here on
    // the helpers that use conn must not be called.
    conn.reset();
    // The clock lambda holds a reference to this variable, so it is declared before the database
    // and outlives it.
    qint64 now = localMs(2024, 6, 3, 10);
    auto database =
        db::openDatabaseFile(dir.file(QStringLiteral("ledger.db")), db::DatabaseOptions{[&now] { return now; }, {}});
    const PeriodicDraft d = daily(100, localMs(2024, 6, 1));
    const qint64 id = buildLedger(database, [d](LedgerBuilder& lb) { return lb.periodic(d); });
    PeriodicService service{database};
    // Both runs are started before either is awaited, so the second is asked for while the first
    // may still be at work.
    auto first = service.runCatchUp(true);
    auto second = service.runCatchUp(false);
    const CatchUpResult a = await(std::move(first));
    const CatchUpResult b2 = await(std::move(second));
    EXPECT_EQ(a.generatedCount(), 3);
    // Only the first run was forced, and a forced run leaves no stamp, so the unforced second one
    // is not throttled.
    EXPECT_FALSE(b2.throttled);
    // It sees what the first run wrote, so 1 to 3 June are not made twice. Overlapping runs could
    // have given six records.
    EXPECT_EQ(b2.generatedCount(), 0);
    const qint64 made = buildLedger(database, [id](LedgerBuilder& lb) {
        qint64 n = 0;
        lb.connection().forEachRow(QStringLiteral("SELECT COUNT(*) FROM record WHERE period_id = ?1"), {id},
                                   [&](const db::RowCursor& row) { n = row.integer(0); });
        return n;
    });
    EXPECT_EQ(made, 3);
    await(database->close());
}

// ---- rule writes ----------------------------------------------------------------

TEST_F(PeriodicServiceTest, saveRefusesInvalidDraftsInOrder)
{
    // Both currencies start with a valid rate so the accounts can be created. Then one loses its
    // row and the other gets a zero rate, which gives two different refusals.
    b.currency(QStringLiteral("USD"), QStringLiteral("0.14"));
    b.currency(QStringLiteral("JPY"), QStringLiteral("20"));
    const qint64 dollars = b.account(QStringLiteral("美元"), 0, {.currency = QStringLiteral("USD")});
    const qint64 yen = b.account(QStringLiteral("日元"), 0, {.currency = QStringLiteral("JPY")});
    exec(QStringLiteral("DELETE FROM currency WHERE code = 'USD'"));
    exec(QStringLiteral("UPDATE currency SET rate_to_anchor = '0' WHERE code = 'JPY'"));
    const qint64 other = b.book(QStringLiteral("副账本"));
    const qint64 otherFood = b.firstCategory(other, catalog::CategoryType::expense);
    const qint64 income = b.firstCategory(ledger::kDefaultBookId, catalog::CategoryType::income);
    const QString group = b.tagGroup(QStringLiteral("分组"));
    const qint64 start = localMs(2024, 6, 10);

    struct Case {
        const char* name;
        std::function<void(PeriodicDraft&)> change;
        QString message;
    };
    // Each case changes a valid draft. Some limits are tested right at the edge: the amount is one
    // minor unit over 88888888888.00, and the remark has 2001 characters where a later test saves
    // 2000.
    const std::vector<Case> cases{
        {"type", [](PeriodicDraft& d) { d.recordType = 3; }, QStringLiteral("周期记账仅支持支出、收入和转账")},
        {"zero", [](PeriodicDraft& d) { d.amount = Money::minor(0); }, QStringLiteral("金额须大于 0")},
        {"too much", [](PeriodicDraft& d) { d.amount = Money::minor(8888888888801); },
         QStringLiteral("金额不能超过 88888888888.00")},
        {"negative fee", [](PeriodicDraft& d) { d.fee = Money::minor(-1); }, QStringLiteral("手续费不能为负数")},
        {"tag group", [&](PeriodicDraft& d) { d.tags = {group}; },
         QStringLiteral("不能直接绑定标签组，请选择具体标签")},
        {"remark", [](PeriodicDraft& d) { d.remark = QString(2001, QLatin1Char('x')); }, QStringLiteral("备注过长")},
        {"book", [](PeriodicDraft& d) { d.bookId = 99; }, QStringLiteral("账本不存在")},
        {"same accounts",
         [&](PeriodicDraft& d) {
             // Neither account exists, yet the message is about equal accounts: that check comes
             // before the accounts are looked up.
             d.recordType = 2;
             d.assetId = 9999;
             d.assetId2 = 9999;
         },
         QStringLiteral("转出和转入账户不能相同")},
        {"no target",
         [&](PeriodicDraft& d) {
             // The category of the daily draft is still set, but the missing target account is
             // what gets reported.
             d.recordType = 2;
             d.assetId2 = -1;
         },
         QStringLiteral("请选择转入账户")},
        {"other book category", [&](PeriodicDraft& d) { d.catId = otherFood; },
         QStringLiteral("请选择当前账本的对应分类")},
        {"wrong side category", [&](PeriodicDraft& d) { d.catId = income; },
         QStringLiteral("请选择当前账本的对应分类")},
        {"missing account", [](PeriodicDraft& d) { d.assetId = 9999; }, QStringLiteral("账户不存在")},
        {"missing rate row", [&](PeriodicDraft& d) { d.assetId = dollars; },
         QStringLiteral("请先配置币种 USD 的有效汇率")},
        {"zero rate", [&](PeriodicDraft& d) { d.assetId = yen; }, QStringLiteral("币种 JPY 的汇率无效")},
        {"period type", [](PeriodicDraft& d) { d.periodType = 4; }, QStringLiteral("未知的周期类型 4")},
        {"end before start", [&](PeriodicDraft& d) { d.periodEndDate = localMs(2024, 6, 9, 23); },
         QStringLiteral("截止日期不能早于开始日期")},
        {"end value", [](PeriodicDraft& d) { d.periodEndDate = 0; }, QStringLiteral("周期结束条件无效")},
        {"record time",
         [](PeriodicDraft& d) {
             // The time is checked only for its range here; the form HH:mm is correct, but there
             // is no hour 25.
             d.recordTimeEnabled = true;
             d.recordTime = QStringLiteral("25:00");
         },
         QStringLiteral("请设置有效的记账时间 (HH:mm)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new draft for each case, so no change carries over to the next.
        PeriodicDraft d = daily(100, start);
        c.change(d);
        expectFailure([&] { save(d, start); }, FailureCode::validation, c.message);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM record_period")), 0);
    // A refused save must not use up its command id, so the journal has no entry for any of the
    // ids run() handed out.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM zm_write_command WHERE command_id LIKE 'periodic-test-%'")),
              0);
}

TEST_F(PeriodicServiceTest, saveRefusesTextAndDatesNoFormProducesAndWritesNothing)
{
    const qint64 now = localMs(2024, 6, 10, 9);
    const QString startMessage = QStringLiteral("开始日期须在 2000-01-01 至 2100-12-31 之间");
    const QString endMessage = QStringLiteral("截止日期须在 2000-01-01 至 2100-12-31 之间");
    // An empty message means the draft must be saved, so accepted and refused drafts share one
    // table.
    struct Case {
        const char* name;
        std::function<void(PeriodicDraft&)> change;
        QString message; // empty: saved
    };
    const std::vector<Case> cases{
        {"remark ends in half an emoji", [](PeriodicDraft& d) { d.remark = withHalfEmoji(QStringLiteral("房租")); },
         QStringLiteral("备注包含无效字符")},
        {"remark with a lone low half", [](PeriodicDraft& d) { d.remark = withLoneLowSurrogate(QString()); },
         QStringLiteral("备注包含无效字符")},
        {"start in year 1", [](PeriodicDraft& d) { d.periodStartDate = yearOneMs(); }, startMessage},
        {"start in year 10000", [](PeriodicDraft& d) { d.periodStartDate = yearTenThousandMs(); }, startMessage},
        {"start beyond any date", [](PeriodicDraft& d) { d.periodStartDate = kBeyondAnyDateMs; }, startMessage},
        {"start before the pickers", [](PeriodicDraft& d) { d.periodStartDate = dayBeforePickersMs(); }, startMessage},
        {"end after the pickers", [](PeriodicDraft& d) { d.periodEndDate = dayAfterPickersMs(); }, endMessage},
        {"end beyond any date", [](PeriodicDraft& d) { d.periodEndDate = kBeyondAnyDateMs; }, endMessage},
        {"whole emoji and the pickers' bounds",
         [](PeriodicDraft& d) {
             // The accepted case: a whole emoji in the remark, and the first and last allowed day
             // as start and end.
             d.remark = withWholeEmoji(QStringLiteral("房租"));
             d.periodStartDate = localMs(2000, 1, 1);
             d.periodEndDate = localMs(2100, 12, 31, 23, 59);
         },
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PeriodicDraft d = daily(100, localMs(2024, 6, 10));
        c.change(d);
        if (c.message.isEmpty()) {
            const db::RecordPeriod row = rule(save(d, now));
            EXPECT_EQ(row.remark, withWholeEmoji(QStringLiteral("房租")));
            // The end was given as 23:59 and is stored as the start of that local day.
            EXPECT_EQ(row.periodEndDate, localMs(2100, 12, 31));
            // Clears the saved rule so that the row count of 0 would hold for any case placed
            // after this one. The journal entry stays.
            exec(QStringLiteral("DELETE FROM record_period"));
            continue;
        }
        expectFailure([&] { save(d, now); }, FailureCode::validation, c.message);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM record_period")), 0);
    }
    // Only the accepted draft left a journal entry; deleting its rule row did not remove it.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM zm_write_command WHERE command_id LIKE 'periodic-test-%'")),
              1);
}

TEST_F(PeriodicServiceTest, catchUpSkipsAStoredRuleThatStartsOutsideThePickersDays)
{
    const qint64 now = localMs(2024, 6, 10, 9);
    const qint64 id = save(daily(100, localMs(2024, 6, 10)), now);
    // Written by SQL, since a save refuses such a start. The catch-up checks stored rules again
    // and skips this one instead of walking the months from year 1.
    exec(QStringLiteral("UPDATE record_period SET period_start_date = ?1, period_type = 2, "
                        "period_type_date = '[\"1\"]' WHERE id = ?2"),
         {yearOneMs(), id});
    const CatchUpResult result = catchUp(now);
    EXPECT_EQ(result.generatedCount(), 0);
    // Fatal, because front() below needs an entry.
    ASSERT_EQ(result.skippedCount(), 1);
    EXPECT_EQ(result.skipped.front(),
              (SkippedPeriodRule{id, QStringLiteral("开始日期须在 2000-01-01 至 2100-12-31 之间")}));
    EXPECT_TRUE(recordsOf(id).empty());
    EXPECT_EQ(rule(id).lastAddDate, -1);
}

TEST_F(PeriodicServiceTest, saveAcceptsBoundaryDraftsAndStoresTheirColumns)
{
    const QString rent = b.tag(QStringLiteral("房租"));
    const qint64 start = localMs(2024, 6, 10, 15);
    PeriodicDraft d = daily(100, start);
    d.remark = QString(2000, QLatin1Char('x'));
    // The end at 01:00 is earlier than the start at 15:00, but both are compared as days, so it is
    // accepted. The refused case above ends on the day before.
    d.periodEndDate = localMs(2024, 6, 10, 1); // the start's own day
    // The tag by id, by name with blanks around it, and an unknown name: one id is stored, without
    // a duplicate and without an error.
    d.tags = {rent, QStringLiteral(" 房租 "), QStringLiteral("不存在")};
    // No account is allowed for an expense and is stored as -1.
    d.assetId = -1;
    const qint64 id = save(d, start);
    const db::RecordPeriod row = rule(id);
    EXPECT_EQ(row.assetId, -1);
    EXPECT_EQ(row.periodStartDate, localMs(2024, 6, 10));
    EXPECT_EQ(row.periodEndDate, localMs(2024, 6, 10));
    EXPECT_EQ(row.tags, rent);
    EXPECT_EQ(row.state, 0);
    // A new rule has no last added date, marked by -1, so the catch-up begins at its start date.
    EXPECT_EQ(row.lastAddDate, -1);
    EXPECT_EQ(row.createTime, start);
    EXPECT_EQ(row.feeMinor, 0);
    // Without a fixed time the column is null rather than a default time.
    EXPECT_EQ(row.time, std::nullopt);
}

TEST_F(PeriodicServiceTest, editsKeepOrResetProgressAndState)
{
    PeriodicDraft d = daily(100, localMs(2024, 3, 1));
    d.periodEndDate = 5;
    const qint64 id = save(d, localMs(2024, 3, 1, 9));
    // Puts the rule by SQL into the state it has after its fifth and last occurrence.
    exec(QStringLiteral("UPDATE record_period SET last_add_date = ?1, period_add_times = 5, state = 1 WHERE id = ?2"),
         {localMs(2024, 3, 10), id});

    // The new start, 5 March, is still before the last added date of 10 March, so the progress is
    // kept. Five of five stays ended.
    d.periodStartDate = localMs(2024, 3, 5);
    save(d, localMs(2024, 3, 12), id);
    EXPECT_EQ(rule(id).lastAddDate, localMs(2024, 3, 10));
    EXPECT_EQ(rule(id).state, 1);

    // A limit of ten leaves room after five occurrences, so the edit makes the rule active again
    // without losing its count.
    d.periodEndDate = 10;
    save(d, localMs(2024, 3, 12), id);
    EXPECT_EQ(rule(id).state, 0);
    EXPECT_EQ(rule(id).periodAddTimes, 5);

    // Now the start, 11 March, lies after the last added date, so that date no longer fits the
    // rule and is reset.
    d.periodStartDate = localMs(2024, 3, 11);
    save(d, localMs(2024, 3, 12), id);
    EXPECT_EQ(rule(id).lastAddDate, -1);

    // An edit may reopen an ended rule, but a paused one stays paused until it is resumed.
    run(PeriodicService::pauseCommand(id), localMs(2024, 3, 12));
    save(d, localMs(2024, 3, 12), id);
    EXPECT_EQ(rule(id).state, 2);
}

TEST_F(PeriodicServiceTest, expenseSavedOverTransferDropsTheFeeSide)
{
    const qint64 bank = b.account(QStringLiteral("银行卡"), 0);
    PeriodicDraft t = transfer(cash, bank, 1000, localMs(2024, 6, 1));
    t.fee = Money::minor(50);
    t.feeFromTarget = true;
    t.recordTimeEnabled = true;
    t.recordTime = QStringLiteral("08:15");
    const qint64 id = save(t, localMs(2024, 6, 1));
    // Adds a key the drafts know nothing of, and an image list, to see which of the two an edit
    // keeps.
    exec(QStringLiteral("UPDATE record_period SET exi = json_set(exi, '$.keep', 7), images = '[\"a\"]' WHERE id = ?1"),
         {id});
    EXPECT_EQ(rule(id).feeMinor, 50);

    PeriodicDraft e = daily(1000, localMs(2024, 6, 1));
    save(e, localMs(2024, 6, 1), id);
    const db::RecordPeriod row = rule(id);
    EXPECT_EQ(row.feeMinor, 0);
    // An expense has one account, so the second one must not stay behind from the transfer.
    EXPECT_EQ(row.assetId2, -1);
    EXPECT_EQ(row.catId, food);
    EXPECT_EQ(row.time, std::nullopt);
    EXPECT_EQ(row.images, std::nullopt);
    // The edit rewrites its own keys in the stored JSON: the fee data is gone, while the unknown
    // key and its value 7 are kept.
    EXPECT_EQ(row.exi, QStringLiteral("{\"rte\":false,\"keep\":7}"));
}

TEST_F(PeriodicServiceTest, resumeSkipsMissedDatesWithoutGenerating)
{
    const qint64 id = save(daily(100, localMs(2024, 6, 1)), localMs(2024, 6, 1));
    catchUp(localMs(2024, 6, 1, 9));
    run(PeriodicService::pauseCommand(id), localMs(2024, 6, 2));
    EXPECT_EQ(rule(id).state, 2);
    // Ten dates have passed since the only record, but a paused rule makes nothing.
    EXPECT_EQ(catchUp(localMs(2024, 6, 11, 9)).generatedCount(), 0);

    run(PeriodicService::resumeCommand(id), localMs(2024, 6, 11, 9));
    EXPECT_EQ(rule(id).state, 0);
    // Resuming moves the last added date to the day before, 10 June. The dates from 2 to 10 June
    // are passed over, and today is still open for the next run.
    EXPECT_EQ(rule(id).lastAddDate, localMs(2024, 6, 10));
    // The skipped dates do not count as occurrences, so a rule limited by number does not lose any
    // to a pause.
    EXPECT_EQ(rule(id).periodAddTimes, 1);
    EXPECT_EQ(recordsOf(id).size(), 1u);
    // Only 11 June is made.
    EXPECT_EQ(catchUp(localMs(2024, 6, 11, 10)).generatedCount(), 1);
}

TEST_F(PeriodicServiceTest, pauseDeleteAndReplays)
{
    const qint64 id = save(daily(100, localMs(2024, 6, 1)), localMs(2024, 6, 1));
    catchUp(localMs(2024, 6, 2, 9));
    run(PeriodicService::deleteCommand(id), localMs(2024, 6, 3), QStringLiteral("del-1"));
    // Deleting a rule that is already gone succeeds under a new command id as well.
    run(PeriodicService::deleteCommand(id), localMs(2024, 6, 3), QStringLiteral("del-2"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM record_period")), 0);
    // The records of 1 and 2 June belong to the ledger and stay when their rule is deleted.
    EXPECT_EQ(recordsOf(id).size(), 2u);
    // Unlike a delete, pause and resume need the rule to exist.
    EXPECT_FAILURE(run(PeriodicService::pauseCommand(id), localMs(2024, 6, 3)), conflict, "周期记账规则不存在或已删除");
    EXPECT_FAILURE(run(PeriodicService::resumeCommand(id), localMs(2024, 6, 3)), conflict,
                   "周期记账规则不存在或已删除");

    // Replays return the first result and write nothing, even after changes.
    const PeriodicDraft d = daily(700, localMs(2024, 6, 1));
    const QString first = run(PeriodicService::saveCommand(d, std::nullopt), localMs(2024, 6, 3), QStringLiteral("s"));
    // The same id and the same draft: the first rule's id comes back and the table still has one
    // row.
    const QString again = run(PeriodicService::saveCommand(d, std::nullopt), localMs(2024, 6, 3), QStringLiteral("s"));
    EXPECT_EQ(first, again);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM record_period")), 1);
    const qint64 rid = first.toLongLong();
    run(PeriodicService::pauseCommand(rid), localMs(2024, 6, 3), QStringLiteral("p"));
    run(PeriodicService::resumeCommand(rid), localMs(2024, 6, 3), QStringLiteral("r"));
    // The rule was resumed after p first ran. The replay returns the old result but does not pause
    // again, so the state stays 0.
    run(PeriodicService::pauseCommand(rid), localMs(2024, 6, 3), QStringLiteral("p"));
    EXPECT_EQ(rule(rid).state, 0);
    run(PeriodicService::deleteCommand(rid), localMs(2024, 6, 3), QStringLiteral("d"));
    // The rule no longer exists, and a new pause would be a conflict. The replay is answered from
    // the journal before the rule is looked up.
    EXPECT_EQ(run(PeriodicService::pauseCommand(rid), localMs(2024, 6, 3), QStringLiteral("p")), QString::number(rid));
    // Here the id is known but the draft differs (1 instead of 700), so it is refused instead of
    // returning the result of another save.
    EXPECT_FAILURE(run(PeriodicService::saveCommand(daily(1, localMs(2024, 6, 1)), std::nullopt), localMs(2024, 6, 3),
                       QStringLiteral("s")),
                   conflict, "同一提交标识的内容发生变化");
}

} // namespace
} // namespace zm::test
