// The desktop-widget summary on a real ledger file: the book it shows, the
// period and today, the remaining budget with its scope and carry-over, the
// placeholder without books, and the lock that defers a push.
#include "data/automation/widget_snapshot_service.h"

#include "data/db/preference_keys.h"
#include "data/db/preferences.h"
#include "support/failure_expect.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::automation;
namespace {

// Each test gets its own ledger file in a temporary directory, opened with a fixed clock, and a
// service wired to that database, an in-memory bridge and a lock callback. Tests write through
// `buildLedger`, `exec` or `setPreference`, then read the result with `snapshot()` or push it to
// the bridge. Members are initialised in the order they are declared: the zone must be set before
// `now` is computed, the directory must exist before the file is opened, and the service takes the
// database and bridge above it.
class WidgetSnapshotServiceTest : public ::testing::Test {
public:
    ScopedTimeZone zone{"Asia/Shanghai"};
    TempDir dir;
    qint64 now = localMs(2025, 3, 10, 15, 30);
    std::shared_ptr<db::AppDatabase> database = openFile(true);
    std::shared_ptr<InMemoryAppWidgetBridge> bridge = std::make_shared<InMemoryAppWidgetBridge>();
    bool locked = false;
    WidgetSnapshotService service{database, bridge, [this]() -> QCoro::Task<bool> { co_return locked; }};

    // The destructor body runs before any member is destroyed, so the file is closed while its
    // directory and the clock it reads still exist.
    ~WidgetSnapshotServiceTest() override { await(database->close()); }

    std::shared_ptr<db::AppDatabase> openFile(bool seeded)
    {
        db::DatabaseOptions options;
        // The clock reads `now` through `this` on each call, so it follows the fixture's value
        // instead of a copy taken at opening.
        options.clock = [this] { return now; };
        if (!seeded)
            options.seed = [](db::Connection&, qint64) {};
        return db::openDatabaseFile(dir.file(QStringLiteral("widget.db")), options);
    }

    void exec(const QString& sql, db::SqlArgs args = {})
    {
        // The statement and its arguments are captured by value, so the write does not depend on
        // the caller's references.
        await(database->write([sql, args](db::Connection& c) {
            c.execute(sql, args);
            return 0;
        }));
    }
    void setPreference(const db::PreferenceKey& key, const QString& value)
    {
        await(database->write([key, value](db::Connection& c) {
            db::writePreference(c, key, value);
            return 0;
        }));
    }
    // Computes afresh on each call, so a test can change the ledger or a preference and compare a
    // second snapshot with the first.
    WidgetSnapshotPayload snapshot() { return await(service.computeCurrentSnapshot()); }
};

TEST_F(WidgetSnapshotServiceTest, PeriodTodayAndBudgetFollowTheirScopes)
{
    // In minor units the March expenses are 3000 + 2000 = 5000, income is 10000 and the balance
    // 10000 - 5000 = 5000. The 28 February record lies outside the period and would make the
    // expense 149.00 if it slipped in.
    buildLedger(database, [&](LedgerBuilder& b) {
        const qint64 cash = b.account(QStringLiteral("现金"), 100000);
        b.expense(cash, 3000, localMs(2025, 3, 10, 9)); // today
        b.expense(cash, 2000, localMs(2025, 3, 2, 9), {.excludeBudget = true});
        b.income(cash, 10000, localMs(2025, 3, 5, 9));
        b.expense(cash, 9900, localMs(2025, 2, 28, 9)); // last month
        b.totalBudget(ledger::kDefaultBookId, QStringLiteral("2025-3"), 10000);
    });
    // A balance adjustment and a reimbursement receipt never count.
    exec(QStringLiteral("INSERT INTO record (record_id, type, money_minor, record_time, account_book_id, create_date) "
                        "VALUES ('adj', ?1, 7000, ?2, 1, ?2), ('rcpt', ?3, 6000, ?2, 1, ?2)"),
         {ledger::recordTypeCode(ledger::RecordType::balanceAdjustment), localMs(2025, 3, 10, 10),
          ledger::recordTypeCode(ledger::RecordType::reimbursementReceipt)});

    // Both inserted rows are dated today at 10:00, inside the month as well, so only their type
    // can keep them out of the totals.
    const WidgetSnapshotPayload p = snapshot();
    EXPECT_EQ(p.bookName, QStringLiteral("日常账本"));
    EXPECT_EQ(p.periodLabel, QStringLiteral("2025年3月"));
    EXPECT_EQ(p.expenseFormatted(), QStringLiteral("50.00"));
    EXPECT_EQ(p.incomeFormatted(), QStringLiteral("100.00"));
    EXPECT_EQ(p.balanceFormatted(), QStringLiteral("50.00"));
    EXPECT_EQ(p.todayExpenseFormatted(), QStringLiteral("30.00"));
    // The budget counts 30.00: the record excluded from the budget is left out.
    EXPECT_EQ(p.budgetRemainingFormatted(), QStringLiteral("70.00"));
    // The update time comes from the fixed clock, which is why it can be compared exactly.
    EXPECT_EQ(p.updatedAtMs, now);
    EXPECT_EQ(p.currencySymbol, QStringLiteral("¥"));
}

TEST_F(WidgetSnapshotServiceTest, RemainingBudgetCases)
{
    using Records = std::function<void(LedgerBuilder&, qint64 cash, qint64 book)>;
    struct Case {
        const char* name;
        // `nullopt` skips the `totalBudget` call while 0 stores a budget of zero. Both must end in
        // no remaining amount, not in 0.00.
        std::optional<qint64> budget;
        Records records;
        std::optional<QString> remaining;
    };
    const std::vector<Case> cases = {
        {"no total budget", std::nullopt, [](LedgerBuilder&, qint64, qint64) {}, std::nullopt},
        {"zero budget", 0, [](LedgerBuilder&, qint64, qint64) {}, std::nullopt},
        {"overspent", 10000,
         [](LedgerBuilder& b, qint64 cash, qint64 book) {
             // Overspending is shown as a negative amount: 10000 - 13000 = -3000, so -30.00.
             b.expense(cash, 13000, localMs(2025, 3, 3), {.bookId = book});
         },
         QStringLiteral("-30.00")},
        {"net refund above the spending", 10000,
         [](LedgerBuilder& b, qint64 cash, qint64 book) {
             // The expense belongs to February and only its refund of 4000 falls in March. March
             // spending would be -4000, yet the remainder stays at the full 100.00 and does not
             // grow to 140.00.
             const QString old = b.expense(cash, 5000, localMs(2025, 2, 20), {.bookId = book});
             b.refund(old, cash, 4000, localMs(2025, 3, 4));
         },
         QStringLiteral("100.00")},
    };
    int n = 0;
    for (const Case& c : cases) {
        ++n;
        // The cases share one database, so each gets a new book and makes it current. Records of
        // earlier cases then stay out of the sums, and `n` keeps the book and account names
        // distinct.
        buildLedger(database, [&](LedgerBuilder& b) {
            const qint64 book = b.book(QStringLiteral("账本%1").arg(n));
            const qint64 cash = b.account(QStringLiteral("卡%1").arg(n), 100000);
            b.makeCurrent(book);
            if (c.budget)
                b.totalBudget(book, QStringLiteral("2025-3"), *c.budget);
            c.records(b, cash, book);
        });
        const WidgetSnapshotPayload p = snapshot();
        // Checking the name first shows that the snapshot really moved to this case's book,
        // without which the budget comparison would mean nothing.
        EXPECT_EQ(p.bookName, QStringLiteral("账本%1").arg(n)) << c.name;
        EXPECT_EQ(p.budgetRemainingFormatted(), c.remaining) << c.name;
    }
}

TEST_F(WidgetSnapshotServiceTest, BookChoiceAndPeriodLabel)
{
    // Start day 15 on 10 March: 15 February to 14 March, "2月账期".
    const qint64 second = buildLedger(database, [](LedgerBuilder& b) {
        const qint64 id = b.book(QStringLiteral("旅行"), 15);
        const qint64 cash = b.account(QStringLiteral("现金"));
        b.expense(cash, 1000, localMs(2025, 2, 15), {.bookId = id});
        // One minute before 15 February, so just outside the period. Counting it would give 30.00
        // instead of the expected 10.00.
        b.expense(cash, 2000, localMs(2025, 2, 14, 23, 59), {.bookId = id});
        b.makeCurrent(id);
        return id;
    });
    WidgetSnapshotPayload p = snapshot();
    EXPECT_EQ(p.bookName, QStringLiteral("旅行"));
    EXPECT_EQ(p.periodLabel, QStringLiteral("2月账期"));
    EXPECT_EQ(p.expenseFormatted(), QStringLiteral("10.00"));

    // A current book id that is not a number reads as book 1; without book 1
    // the book with the smallest id is shown.
    setPreference(db::prefs::currentBookId, QStringLiteral("abc"));
    EXPECT_EQ(snapshot().bookName, QStringLiteral("日常账本"));
    // The preference still holds "abc" here, so the lookup of book 1 now fails and the travel book
    // created above is shown.
    exec(QStringLiteral("DELETE FROM account_book WHERE id = 1"));
    EXPECT_EQ(snapshot().bookName, QStringLiteral("旅行"));
    (void)second;
}

TEST_F(WidgetSnapshotServiceTest, YearlyBudgetCountsTheYearAndAnEmptyMonthIsCarriedOver)
{
    buildLedger(database, [](LedgerBuilder& b) {
        const qint64 cash = b.account(QStringLiteral("现金"), 100000);
        b.budgetMode(ledger::kDefaultBookId, ledger::BudgetMode::yearly);
        // A yearly budget is stored under the bare year, a monthly one under year and month
        // without a leading zero, as in "2025-3".
        b.totalBudget(ledger::kDefaultBookId, QStringLiteral("2025"), 50000);
        b.expense(cash, 10000, localMs(2025, 1, 5));
        b.expense(cash, 5000, localMs(2025, 3, 1));
    });
    // The January expense counts although the shown period is March: 50000 - (10000 + 5000) =
    // 35000.
    EXPECT_EQ(snapshot().budgetRemainingFormatted(), QStringLiteral("350.00"));

    // Back in monthly mode March is empty: the February budget marked
    // auto-copy is carried in.
    buildLedger(database, [](LedgerBuilder& b) {
        b.budgetMode(ledger::kDefaultBookId, ledger::BudgetMode::monthly);
        b.totalBudget(ledger::kDefaultBookId, QStringLiteral("2025-2"), 20000, /*autoCopy=*/true);
    });
    // Only the March expense counts against the carried amount: 20000 - 5000 = 15000.
    EXPECT_EQ(snapshot().budgetRemainingFormatted(), QStringLiteral("150.00"));
    // Computing the snapshot is not a pure read: the carried-over budget is stored as a row of its
    // own for March, and exactly one such row must exist.
    const int rows = await(database->read([](db::Connection& c) {
        return int(c.select(QStringLiteral("SELECT id FROM budget WHERE section = '2025-3'")).size());
    }));
    EXPECT_EQ(rows, 1);
}

TEST_F(WidgetSnapshotServiceTest, HiddenAmountsAndTheNoBookPlaceholder)
{
    setPreference(db::prefs::appSettings, QStringLiteral("{\"hideAssetMoney\":true}"));
    const WidgetSnapshotPayload hidden = snapshot();
    for (const QString& text : {hidden.expenseFormatted(), hidden.incomeFormatted(), hidden.balanceFormatted(),
                                hidden.todayExpenseFormatted()})
        EXPECT_EQ(text, kHiddenWidgetAmount);
    // The remaining budget is absent here, not replaced by the hidden-amount text as the other
    // four are.
    EXPECT_EQ(hidden.budgetRemainingFormatted(), std::nullopt);

    // Two rows share the key KEY_DRAFT and the third has another key and no draft. The expected
    // placeholder below carries the count 2, so the third row is not counted.
    exec(QStringLiteral("INSERT INTO auto_map (key, draft) VALUES ('KEY_DRAFT', '{}'), ('KEY_DRAFT', '{}'), "
                        "('咖啡', NULL)"));
    exec(QStringLiteral("DELETE FROM account_book"));
    const WidgetSnapshotPayload empty = snapshot();
    // The amounts stay hidden in the placeholder too, since the setting stored above is still in
    // force.
    EXPECT_EQ(empty, WidgetSnapshotPayload::empty(true, now, 2));
    EXPECT_EQ(empty.bookName, QStringLiteral("日常账本"));
    EXPECT_EQ(empty.periodLabel, QStringLiteral("本期"));

    // An unclosed brace cannot be parsed. The snapshot must fail instead of falling back to
    // default settings, and it does so even though no book is left.
    setPreference(db::prefs::appSettings, QStringLiteral("{"));
    expectFailure([&] { snapshot(); }, FailureCode::corruptData, QStringLiteral("应用设置格式损坏"));
}

TEST_F(WidgetSnapshotServiceTest, TheLockDefersThePushUntilAFlush)
{
    locked = true;
    // The sync still returns a payload while locked, with its amounts hidden although no setting
    // asks for it. Nothing reaches the bridge, the counts stay empty and the push is remembered as
    // deferred.
    const WidgetSync whileLocked = await(service.syncToPlatform());
    EXPECT_TRUE(whileLocked.counts.empty());
    EXPECT_EQ(whileLocked.payload.expenseFormatted(), kHiddenWidgetAmount);
    EXPECT_TRUE(bridge->pushedPayloads().empty());
    EXPECT_TRUE(service.syncDeferred());
    EXPECT_FALSE(await(service.flushDeferredSyncIfNeeded())); // still locked

    locked = false;
    // The lock is asked again at each flush, so flipping `locked` is enough. This flush pushes
    // once and uses up the deferral, which is why the next one returns false.
    EXPECT_TRUE(await(service.flushDeferredSyncIfNeeded()));
    EXPECT_EQ(bridge->pushedPayloads().size(), 1u);
    EXPECT_FALSE(await(service.flushDeferredSyncIfNeeded()));

    // Without the lock a sync pushes at once and needs no flush; the payload it returns is the one
    // the bridge received last.
    const WidgetSync pushed = await(service.syncToPlatform());
    EXPECT_EQ(pushed.counts.size(), 4u);
    EXPECT_EQ(bridge->pushedPayloads().back(), pushed.payload);
}

TEST(AppWidgetBridgeTest, TheDesktopBridgeIsUnsupportedAndNeverPins)
{
    const auto bridge = createAppWidgetBridge();
    EXPECT_EQ(bridge->capability().state(), settings::CapabilityState::unsupported);
    EXPECT_EQ(bridge->capability().message(), kDesktopWidgetsUnsupportedMessage);
    EXPECT_FALSE(bridge->requestPinWidget(DesktopWidgetKind::monthBar));
    const WidgetCounts counts = bridge->getActiveWidgetCounts();
    // An unsupported bridge still lists the four widget kinds, each with a count of 0, so callers
    // find an entry for every kind.
    ASSERT_EQ(counts.size(), 4u);
    for (const auto& [kind, count] : counts)
        EXPECT_EQ(count, 0);
}

TEST(WidgetSnapshotPayloadTest, PeriodLabels)
{
    ScopedTimeZone zone{"Asia/Shanghai"};
    // With start day 1 the label names the calendar month and year. With another start day it
    // names the month in which the period begins: 10 March with day 15 began on 15 February.
    EXPECT_EQ(widgetPeriodLabel(ledger::BillingPeriod::containing(localMs(2025, 3, 10), 1), 1),
              QStringLiteral("2025年3月"));
    EXPECT_EQ(widgetPeriodLabel(ledger::BillingPeriod::containing(localMs(2025, 3, 10), 15), 15),
              QStringLiteral("2月账期"));
    // The period crosses the year: 3 January with start day 5 belongs to the one begun on 5
    // December, and the label gives that month without a year.
    EXPECT_EQ(widgetPeriodLabel(ledger::BillingPeriod::containing(localMs(2025, 1, 3), 5), 5),
              QStringLiteral("12月账期"));
}

} // namespace
} // namespace zm::test
