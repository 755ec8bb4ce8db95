// The reminder service on a real ledger file: its four journalled writes,
// the full resync that follows each of them, the chain that runs syncs in
// call order, the quota, and the daily reminders that still reach the host
// when one record's side data is damaged.
#include "data/reminder/reminder_service.h"

#include "data/db/preferences.h"
#include "support/failure_expect.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"

#include <QCoro/QCoroTimer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::reminder;
namespace {

// Logs the start and end of every hand-over; the first one waits a moment.
class SlowScheduler : public InMemoryReminderScheduler {
public:
    QStringList log;
    int delayFirstMs = 0;
    // The list is taken by value so that it lives in the coroutine frame and survives the sleep
    // below.
    QCoro::Task<> syncReminders(std::vector<ScheduledReminder> reminders) override
    {
        // The number is kept in a local because another call may raise the counter while this one
        // sleeps; the end entry must carry the number of its own start.
        const int n = ++m_calls;
        log << QStringLiteral("start%1:%2").arg(n).arg(reminders.size());
        // Only the first call sleeps, so a second sync that did not queue behind it would overtake
        // it and show up in the log.
        if (n == 1 && delayFirstMs > 0) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(delayFirstMs));
        }
        co_await InMemoryReminderScheduler::syncReminders(std::move(reminders));
        // This is reached only when the base hand-over completes; one that throws leaves a start
        // without an end.
        log << QStringLiteral("end%1").arg(n);
    }

private:
    int m_calls = 0;
};

// The order of the members is part of the setup: the time zone must be in force before the clock
// value is computed, the folder must exist before the file is opened, and the service needs both
// the database and the scheduler.
class ReminderServiceTest : public ::testing::Test {
public:
    ScopedTimeZone zone{"Asia/Shanghai"};
    TempDir dir;
    qint64 now = localMs(2026, 1, 15, 12);
    // The clock lambda reads the member on each call, so the time stays fixed unless a test
    // changes now.
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("ledger.sqlite")),
                                                                     db::DatabaseOptions{[this] { return now; }, {}});
    std::shared_ptr<SlowScheduler> scheduler = std::make_shared<SlowScheduler>();
    ReminderService service{database, scheduler};
    int seq = 0;

    // The database is closed in the destructor body, while the folder and the other members still
    // exist.
    ~ReminderServiceTest() override { await(database->close()); }

    // Each command needs an id of its own, because a repeated id is answered from the journal
    // instead of being run again.
    QString nextId() { return QStringLiteral("reminder-test-%1").arg(++seq); }
    // Gives the first column of the last row: 0 when there is no row and -1 for NULL, so a NULL
    // can be told apart from a real zero.
    qint64 scalar(const QString& sql)
    {
        return await(database->run([sql](db::Connection& c) {
            qint64 v = 0;
            c.forEachRow(sql, {}, [&v](const db::RowCursor& row) { v = row.isNull(0) ? -1 : row.integer(0); });
            return v;
        }));
    }
    void exec(const QString& sql, db::SqlArgs args = {})
    {
        await(database->run([sql, args](db::Connection& c) { c.execute(sql, args); }));
    }
    void saveSettings(const DueReminderSettings& s) { await(service.saveDueReminderSettings(nextId(), s)); }
    // A card with an issued statement of 800.00 due on 20 January.
    qint64 cardInDebt()
    {
        // Amounts are in minor units, so 80000 is 800.00. The expense of 20 December falls after
        // the bill day of 10 December and lands on the statement of 10 January, which is due on 20
        // January, five days after the fixture's clock.
        return buildLedger(database, [](LedgerBuilder& b) {
            const qint64 card = b.creditCard(QStringLiteral("信用卡"), {.billDay = 10, .repaymentDay = 20});
            b.expense(card, 80000, localMs(2025, 12, 20, 12));
            return card;
        });
    }
    // Reminders computed from due dates have the kind once, those the user created have the kind
    // daily.
    int onceCount() const
    {
        return static_cast<int>(std::count_if(scheduler->pending().begin(), scheduler->pending().end(),
                                              [](const ScheduledReminder& r) { return r.kind == "once"; }));
    }
};

TEST_F(ReminderServiceTest, DuplicateMinuteIsRefusedButAReminderKeepsItsOwn)
{
    const qint64 first = await(service.createReminder(nextId(), 8, 0, QStringLiteral("早饭")));
    EXPECT_FAILURE(await(service.createReminder(nextId(), 8, 0, std::nullopt)), validation, "不能重复创建提醒时间");
    // The id stands between hour and minute in this call, so 8, first, 0 means 08:00 for the first
    // reminder. Keeping its own minute must not count as a duplicate.
    await(service.updateReminder(nextId(), 8, first, 0, QStringLiteral("  早饭  ")));
    EXPECT_FAILURE(await(service.updateReminder(nextId(), 9, 999, 0, std::nullopt)), validation, "提醒不存在");
    EXPECT_FAILURE(await(service.createReminder(nextId(), 24, 0, std::nullopt)), validation, "提醒时间无效");
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM reminder_event")), 1);
    // Refused commands leave no journal row.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM zm_write_command")), 2);
}

TEST_F(ReminderServiceTest, EmptyTipStoresEmptyTextAndNotifiesWithTheDefaultTitle)
{
    const qint64 id = await(service.createReminder(nextId(), 21, 30, QStringLiteral("   ")));
    // A length of 0 means that the blanks were trimmed to an empty text. Had NULL been stored, the
    // helper would give -1.
    EXPECT_EQ(scalar(QStringLiteral("SELECT length(reminder_tip) FROM reminder_event")), 0);
    ASSERT_EQ(scheduler->pending().size(), 1u);
    const ScheduledReminder& r = scheduler->pending().front();
    EXPECT_EQ(r.id, id);
    EXPECT_EQ(r.kind, "daily");
    EXPECT_EQ(r.title, "是时候来记账啦！");
    EXPECT_EQ(r.body, "每天 21:30 · 点击记一笔");
    EXPECT_EQ(r.route, "/record/new");
    // The time is stored as the minute of the day: 21 * 60 + 30 = 1290.
    EXPECT_EQ(scalar(QStringLiteral("SELECT reminder_time FROM reminder_event")), 21 * 60 + 30);
}

TEST_F(ReminderServiceTest, ReplayedCreateReturnsTheFirstIdAndStillResyncs)
{
    const QString cmd = nextId();
    const qint64 id = await(service.createReminder(cmd, 7, 0, std::nullopt));
    // The same command id is sent again. A second run would be refused as a duplicate minute, so
    // getting the first id back shows that the stored result was replayed.
    EXPECT_EQ(await(service.createReminder(cmd, 7, 0, std::nullopt)), id);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM reminder_event")), 1);
    EXPECT_EQ(scheduler->syncCount(), 2);
    // Deleting twice (an absent id the second time) succeeds and resyncs.
    await(service.deleteReminder(nextId(), id));
    await(service.deleteReminder(nextId(), id));
    // Two creates and two deletes make four syncs: neither a replay nor a delete without effect
    // skips the hand-over.
    EXPECT_EQ(scheduler->syncCount(), 4);
    EXPECT_TRUE(scheduler->pending().empty());
}

TEST_F(ReminderServiceTest, SettingsAreValidatedStoredAndDriveTheDueReminders)
{
    cardInDebt();
    await(service.createReminder(nextId(), 20, 0, std::nullopt));
    await(service.resyncAll());
    // The default advance of 3 days gives one reminder on 17 January and one on the due day
    // itself, next to the daily one.
    EXPECT_EQ(scheduler->pending().size(), 3u); // daily, 17 and 20 January
    // Index 1 is the reminder of 17 January, as the daily one comes first; from the 17th to the
    // 20th are the 3 days in the text.
    EXPECT_EQ(scheduler->pending()[1].body, "距离还款日（01-20）还有 3 天，待还 ¥800.00");

    // Minutes of the day run from 0 to 1439, so 1440 is the first value out of range. The advance
    // of 2 days lies between allowed values, which rules out a plain range check.
    EXPECT_FAILURE(await(service.saveDueReminderSettings(nextId(), DueReminderSettings{.remindMinuteOfDay = 1440})),
                   validation, "到期提醒时间无效");
    EXPECT_FAILURE(await(service.saveDueReminderSettings(nextId(), DueReminderSettings{.advanceDaysMode = 2})),
                   validation, "提前提醒天数仅支持到期当天、提前 1 天或提前 3 天");
    // With the three sources off, the card still in debt yields no reminder and only the daily one
    // is left.
    saveSettings(
        DueReminderSettings{.creditRepayEnabled = false, .fixedDepositEnabled = false, .debtDueEnabled = false});
    ASSERT_EQ(scheduler->pending().size(), 1u);
    EXPECT_EQ(scheduler->pending()[0].kind, "daily");
    const QString stored = await(database->read(
        [](db::Connection& c) { return db::readPreference(c, db::prefs::dueReminderSettings).value_or(QString()); }));
    // The comparison is on the exact text, so the order of the keys counts too. Fields not set
    // above show their defaults, 540 being 09:00, and neither refused save has left its value
    // behind.
    EXPECT_EQ(stored,
              R"({"creditRepayEnabled":false,"fixedDepositEnabled":false,"debtDueEnabled":false,)"
              R"("periodicEnabled":false,"remindMinuteOfDay":540,"advanceDaysMode":3})");
}

TEST_F(ReminderServiceTest, SeventyDailyRemindersFillTheQuotaBeforeAnyDueOne)
{
    cardInDebt();
    // The rows go straight into the table, past the service, so nothing is synced until the
    // explicit call below. The times step down from 1439 to 749 and are all distinct.
    await(database->write([](db::Connection& c) {
        for (int i = 0; i < 70; ++i)
            c.execute(QStringLiteral("INSERT INTO reminder_event (reminder_time, reminder_tip) VALUES (?1, '')"),
                      {1439 - i * 10});
    }));
    await(service.resyncAll());
    // Of the 70 reminders 64 are handed over, and the two due reminders of the card find no place
    // left.
    ASSERT_EQ(scheduler->pending().size(), 64u);
    EXPECT_EQ(onceCount(), 0);
    // The row inserted last has the earliest time, 1439 - 690 = 749 or 12:29, and comes first: the
    // list is ordered by time, not by insertion.
    EXPECT_EQ(scheduler->pending().front().hour * 60 + scheduler->pending().front().minute, 1439 - 69 * 10);
}

TEST_F(ReminderServiceTest, QuickSyncsRunOneAfterAnotherAndTheLastWins)
{
    scheduler->delayFirstMs = 50;
    // The task is kept and not awaited yet, so that the second sync is requested while this one is
    // still under way.
    auto first = service.resyncAll();
    await(database->write([](db::Connection& c) {
        c.execute(QStringLiteral("INSERT INTO reminder_event (reminder_time, reminder_tip) VALUES (600, 'x')"));
    }));
    auto second = service.resyncAll();
    // Awaiting the second task first is deliberate: it can finish only after the first, whatever
    // order the caller waits in.
    await(std::move(second));
    await(std::move(first));
    // The counts show what each sync read: none before the insert, one after it. Overlapping syncs
    // would put start2 ahead of end1, and the older empty list could then replace the newer one.
    EXPECT_EQ(scheduler->log, (QStringList{"start1:0", "end1", "start2:1", "end2"}));
    EXPECT_EQ(scheduler->pending().size(), 1u);
}

TEST_F(ReminderServiceTest, RefusedHandOverFailsTheCallButKeepsTheRowAndTheChain)
{
    // The failure is armed for one hand-over, so the retry below goes through.
    scheduler->failNextSync = QString();
    const QString cmd = nextId();
    EXPECT_FAILURE(await(service.createReminder(cmd, 9, 0, std::nullopt)), storageUnavailable,
                   "同步系统提醒失败，请稍后重试");
    // The row was written before the hand-over was tried and is not rolled back. A caller must
    // therefore retry with the same command id, since a new one would meet its own row as a
    // duplicate minute.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM reminder_event")), 1);
    // The retry replays the stored result and syncs.
    await(service.createReminder(cmd, 9, 0, std::nullopt));
    EXPECT_EQ(scheduler->pending().size(), 1u);
}

TEST_F(ReminderServiceTest, DamagedSideDataLeavesTheOtherRemindersAndCountsIntact)
{
    const qint64 card = cardInDebt();
    await(service.createReminder(nextId(), 20, 0, std::nullopt));
    // A lone brace is no valid JSON. Both columns are damaged on the card's record, yet the daily
    // and the two due reminders are still expected.
    exec(QStringLiteral("UPDATE record SET extra_info = '{', rel_info = '{' WHERE asset_id = ?1"), {card});
    await(service.resyncAll());
    EXPECT_EQ(scheduler->pending().size(), 3u);
    EXPECT_EQ(await(service.getDueReminderCounts()).creditAccountCount, 1);

    // Link lists of the wrong type still stop the due computation: the daily
    // reminder goes over alone and the error reaches the caller.
    exec(QStringLiteral(R"(UPDATE record SET rel_info = '{"lrefundi":{"rfbinfo":5}}' WHERE asset_id = ?1)"), {card});
    EXPECT_FAILURE(await(service.resyncAll()), corruptData, "账单关联信息格式损坏");
    // The list shrinks from three to one, which shows that a hand-over took place even though the
    // call failed.
    ASSERT_EQ(scheduler->pending().size(), 1u);
    EXPECT_EQ(scheduler->pending()[0].kind, "daily");
}

TEST_F(ReminderServiceTest, CardsNotInDebtLoadNoRecords)
{
    buildLedger(database, [](LedgerBuilder& b) {
        // The card starts with 1000.00 and spends 800.00, so it never gets into debt, unlike the
        // one from the shared helper.
        const qint64 card = b.creditCard(QStringLiteral("信用卡"), {.billDay = 10, .repaymentDay = 20}, 100000);
        b.expense(card, 80000, localMs(2025, 12, 20, 12));
    });
    const DueReminderInputs in =
        await(database->read([](db::Connection& c) { return loadDueReminderInputs(c, true, true); }));
    // The expense exists but is not loaded, as no card needs it. The assets are still read in
    // full, whatever their state.
    EXPECT_TRUE(in.records.empty());
    EXPECT_EQ(in.assets.size(), static_cast<size_t>(scalar(QStringLiteral("SELECT COUNT(*) FROM asset"))));
}

TEST_F(ReminderServiceTest, CountsFollowTheTables)
{
    // The vector is declared before the subscription, so it is destroyed after it and the callback
    // does not write into a dead object.
    std::vector<DueReminderCounts> seen;
    auto sub = service.watchDueReminderCounts([&seen](DueReminderCounts c) { seen.push_back(c); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 1; }, 5000));
    EXPECT_EQ(seen.back().creditAccountCount, 0);
    cardInDebt();
    // The wait looks at the newest value and not at the number of emissions, because building the
    // ledger may trigger more than one. No service write is involved, so the change comes from the
    // tables alone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen.back().creditAccountCount == 1; }, 5000));
}

} // namespace
} // namespace zm::test
