// The savings holders over a ledger file: the detail view (linked records
// that are gone, historical accounts, none once the plan is deleted, a
// check-in placed over the slots made when the screen opened, rows placed
// as the schedule merge places them), the
// accounts each plan's deposits used, the list's card texts and masks, and
// the release of the per-plan members once no screen shows the plan.
#include "data/savings/savings_service.h"
#include "features/framework/screen_inputs.h"
#include "features/savings/savings_list_notifier.h"
#include "features/savings/savings_providers.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::savings;
namespace {

// Gives each test its own ledger file in a temporary directory and a provider container reading
// from it. Tests change the ledger through run and look at the result through valueOf.
class SavingsHoldersTest : public ::testing::Test {
protected:
    SavingsHoldersTest()
    {
        // The database goes in before any provider is listened to, so that the first load already
        // finds it.
        fw::ScreenInputs::injectDatabase(&container, database);
        container.setState(initialStartupSyncPendingProvider, true);
    }
    ~SavingsHoldersTest() override
    {
        // Providers may still be loading when a test ends. Waiting for the container to settle
        // first keeps the database from being closed under a running read.
        waitUntil([&] { return container.isIdle(); });
        await(database->close());
    }

    // Runs one command against the ledger with a fresh UUID and returns the command's result text.
    // For a saved plan that text is the new plan's id, which the tests parse with toLongLong.
    QString run(const Command& command)
    {
        return buildLedger(database, [command](LedgerBuilder& b) {
            return runCommandIn(b.connection(), b.now(), QUuid::createUuid().toString(QUuid::WithoutBraces), command);
        });
    }
    // Listens to the provider, polls its snapshot until it holds data of type T, then stops
    // listening. The provider is therefore held for the length of the call only; a test that needs
    // it to live on must keep a listener of its own.
    template <typename T>
    T valueOf(const fw::Provider<T>& p)
    {
        const quint64 handle = container.listen(p.def, [] {});
        std::optional<T> out;
        waitUntil(
            [&] {
                const auto s = container.snapshot(p, true);
                // The type is compared exactly because QVariant::value gives a default-constructed
                // T when it cannot convert, which would pass for a real result.
                if (s.status == fw::ProviderStatus::data && s.hasValue
                    && s.value.metaType() == QMetaType::fromType<T>()) {
                    out = s.value.template value<T>();
                    return true;
                }
                return false;
            },
            15000);
        container.unlisten(handle);
        // ASSERT macros return void and cannot be used in a function that returns a value. The
        // failure is recorded here and a default value goes back, so callers still have to check
        // what they got.
        if (!out) {
            ADD_FAILURE() << "the provider delivered no value within the wait";
            return T{};
        }
        return *out;
    }

    // The order of these members matters: the database file is opened inside dir, so dir comes
    // first, and destruction runs in reverse, letting the container and the database go before the
    // directory and the zone.
    ScopedTimeZone zone{"Europe/Berlin"};
    TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("savings.sqlite")));
    fw::ProviderContainer container;
};

TEST_F(SavingsHoldersTest, DetailViewFollowsRowsRecordsAndDeletion)
{
    const auto accounts = buildLedger(database, [](LedgerBuilder& b) {
        return std::pair(b.account(QStringLiteral("现金"), 100000), b.account(QStringLiteral("银行卡")));
    });
    SavingsPlanDraft d;
    d.name = QStringLiteral("旅行");
    d.planType = 2;
    d.cycleType = 2;
    // Cycle 2 is weekly, so 1 to 20 January gives slots on the 1st, the 8th and the 15th.
    d.startDate = localMs(2024, 1, 1);
    d.endDate = localMs(2024, 1, 20);
    d.startMoneyMinor = 1000;
    d.fromAssetId = accounts.first;
    d.toAssetId = accounts.second;
    const qint64 id = run(SavingsService::savePlanCommand(d, std::nullopt)).toLongLong();
    // The 8th is a slot day, so this deposit fills the second slot. The one on the 10th matches no
    // slot and has to turn up among the extra records.
    run(SavingsService::checkInCommand(id, localMs(2024, 1, 8, 9, 0), QString(), BigInt(1000), std::nullopt));
    run(SavingsService::checkInCommand(id, localMs(2024, 1, 10, 9, 0), QString(), BigInt(500), std::nullopt));

    auto view = valueOf(savingsDetailViewProvider(id));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->currencySymbol, QStringLiteral("¥"));
    ASSERT_EQ(view->schedule.scheduleSlots.size(), 3u);
    EXPECT_TRUE(view->schedule.scheduleSlots[1].record);
    EXPECT_EQ(view->schedule.extraRecords.size(), 1);
    EXPECT_TRUE(view->hasLinkedRecords);
    EXPECT_EQ(view->liveTransferIds.size(), 2);
    EXPECT_EQ(view->historicalAssetIds, (QSet<qint64>{accounts.first, accounts.second}));
    ASSERT_TRUE(view->fromAsset);
    EXPECT_EQ(view->fromAsset->id, accounts.first);

    // A linked record deleted by hand still counts as linked but is not live.
    const QString recordId = *view->schedule.scheduleSlots[1].record->recordId;
    // The row is deleted with plain SQL instead of a savings command, so the deposit goes on
    // naming a record that no longer exists.
    await(database->write([recordId](db::Connection& c) {
        return c.execute(QStringLiteral("DELETE FROM record WHERE record_id = ?1"), {recordId});
    }));
    // The view catches up with a write some time later, so the test polls for the one remaining
    // live transfer instead of reading once.
    waitUntil([&] {
        const auto s = container.snapshot(savingsDetailViewProvider(id), true);
        const auto v = s.value.value<std::optional<SavingsPlanDetailView>>();
        return v && v->liveTransferIds.size() == 1;
    });
    view = valueOf(savingsDetailViewProvider(id));
    EXPECT_TRUE(view->hasLinkedRecords);

    const auto historical = valueOf(savings::savingsHistoricalAssetIdsByPlanProvider);
    EXPECT_EQ(historical.value(id), (QSet<qint64>{accounts.first, accounts.second}));

    run(SavingsService::deletePlanCommand(false, id));
    waitUntil([&] {
        const auto s = container.snapshot(savingsDetailViewProvider(id), true);
        // The status is checked as well, because a snapshot without a value also converts to an
        // empty view. A deleted plan must arrive as data holding no view.
        return s.status == fw::ProviderStatus::data && !s.value.value<std::optional<SavingsPlanDetailView>>();
    });
    // An id that was not saved gives an empty view too. The empty view counts as a delivered value
    // in valueOf, so a provider that stays silent would still fail the test.
    EXPECT_FALSE(valueOf(savingsDetailViewProvider(99)));
}

TEST_F(SavingsHoldersTest, ACheckInKeepsThePlannedSlotsAndPlacesTheNewDeposit)
{
    const auto accounts = buildLedger(database, [](LedgerBuilder& b) {
        return std::pair(b.account(QStringLiteral("现金"), 100000), b.account(QStringLiteral("银行卡")));
    });
    SavingsPlanDraft d;
    d.name = QStringLiteral("百年");
    d.planType = 2;
    d.cycleType = 1;
    // The longest daily plan the date pickers allow: from their first day.
    d.startDate = localMs(2000, 1, 1);
    // Both end days are slots, so n periods span n - 1 days. Counting in calendar days matters in
    // Berlin, where the days of the clock changes are not 24 hours long.
    d.endDate = LocalCalendarDate(2000, 1, 1).plusDays(kMaxSavingsPeriods - 1).startOfDayMs();
    d.startMoneyMinor = 100;
    d.fromAssetId = accounts.first;
    d.toAssetId = accounts.second;
    const qint64 id = run(SavingsService::savePlanCommand(d, std::nullopt)).toLongLong();
    // Held until the end of the test. valueOf drops its own listener after each read, and without
    // this one the view could be released in between and its slots made anew.
    const quint64 handle = container.listen(savingsDetailViewProvider(id).def, [] {});
    const auto before = valueOf(savingsDetailViewProvider(id));
    ASSERT_TRUE(before);
    ASSERT_EQ(before->schedule.scheduleSlots.size(), size_t(kMaxSavingsPeriods));

    // The plan starts on 1 January, so the 3rd is the slot at index 2. The evening hour shows that
    // a deposit is matched by its day, not by the exact instant of the slot.
    run(SavingsService::checkInCommand(id, localMs(2000, 1, 3, 21, 0), QString(), BigInt(100), std::nullopt));
    std::optional<SavingsPlanDetailView> after;
    // The predicate assigns after on each pass, so the view that ended the wait is the one
    // examined below.
    waitUntil([&] {
        after = valueOf(savingsDetailViewProvider(id));
        return after && after->schedule.scheduleSlots[2].record.has_value();
    });
    ASSERT_TRUE(after);
    // The slots are the ones made when the screen opened; only the match is new.
    EXPECT_EQ(after->schedule.scheduleSlots.planned(), before->schedule.scheduleSlots.planned());
    EXPECT_FALSE(after->schedule.scheduleSlots[1].record.has_value());
    EXPECT_EQ(after->schedule.scheduleSlots[2].record->recordDate, localMs(2000, 1, 3, 21, 0));
    // Both views share the planned slots, yet the earlier one must not gain the deposit: matches
    // have to be kept apart from what is shared.
    EXPECT_FALSE(before->schedule.scheduleSlots[2].record.has_value());
    container.unlisten(handle);
}

// Checks the detail view's placement against mergeSavingsSchedule, which serves as the reference,
// so no expected positions are written out by hand.
TEST(SavingsDetailScheduleTest, PlacesRowsAsTheMergeDoes)
{
    // Berlin moves its clocks on 31 March 2024, inside the plan's dates, which makes that day 23
    // hours long.
    ScopedTimeZone zone{"Europe/Berlin"};
    auto row = [](qint64 id, qint64 ms, qint64 amount) {
        db::MoneySavePlanRecord r;
        r.id = id;
        r.planId = 1;
        r.recordDate = ms;
        r.recordMoneyMinor = amount;
        return r;
    };
    auto plan = [](qint64 type, qint64 cycle) {
        db::MoneySavePlan p;
        p.id = 1;
        p.planType = type;
        p.cycleType = cycle;
        // Both ends count: daily gives eight slots, 29 March to 5 April, and weekly gives two, on
        // those very days.
        p.startDate = localMs(2024, 3, 29);
        p.endDate = localMs(2024, 4, 5);
        p.startMoneyMinor = 1000;
        p.incrementalMinor = 500;
        return p;
    };
    // Two deposits on one slot day (the later one by time is extra), one
    // across the spring change, one off the schedule, one before the start.
    const SavingsPlanRows rows{row(1, localMs(2024, 3, 30, 9, 0), 10),   row(2, localMs(2024, 3, 30, 8, 0), 20),
                               row(3, localMs(2024, 3, 31, 23, 30), 30), row(4, localMs(2024, 4, 9, 12, 0), 40),
                               row(5, localMs(2024, 3, 1), 50),          row(6, localMs(2024, 3, 30, 8, 0), 60)};
    struct Case {
        const char* name;
        db::MoneySavePlan plan;
    };
    // Types 1, 2 and 3 are incremental, fixed and free. The last case pairs a fixed plan with a
    // cycle that names no period.
    const Case cases[] = {{"fixed daily", plan(2, 1)},
                          {"incremental weekly", plan(1, 2)},
                          {"free", plan(3, -1)},
                          {"no usable cycle", plan(2, 4)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The merge reads date, id and amount through the three callbacks. Rows 1, 2 and 6 compete
        // for 30 March, and 2 and 6 even share the instant 08:00, so both sides have to settle a
        // tie in the same way.
        const auto merged = mergeSavingsSchedule(
            SavingsScheduleParams{c.plan.planType, c.plan.cycleType, c.plan.startDate, c.plan.endDate,
                                  c.plan.startMoneyMinor, c.plan.incrementalMinor},
            rows, [](const db::MoneySavePlanRecord& r) { return r.recordDate; },
            [](const db::MoneySavePlanRecord& r) { return r.id; },
            [](const db::MoneySavePlanRecord& r) { return r.recordMoneyMinor; });
        const SavingsPlanDetailView view = buildSavingsDetailView(c.plan, rows, {}, {}, {});
        const SavingsDetailSchedule& s = view.schedule;
        // The sizes are asserted first because the loop indexes both lists with one counter.
        ASSERT_EQ(s.scheduleSlots.size(), merged.scheduleSlots.size());
        for (size_t i = 0; i < merged.scheduleSlots.size(); ++i) {
            EXPECT_EQ(s.scheduleSlots[i].slot.date, merged.scheduleSlots[i].slot.date);
            EXPECT_EQ(s.scheduleSlots[i].slot.cumulativeMinor, merged.scheduleSlots[i].slot.cumulativeMinor);
            // -1 stands for a slot without a deposit. The rows have ids 1 to 6, so it cannot be
            // mistaken for one of them.
            EXPECT_EQ(s.scheduleSlots[i].record ? s.scheduleSlots[i].record->id : -1,
                      merged.scheduleSlots[i].record ? merged.scheduleSlots[i].record->id : -1);
        }
        ASSERT_EQ(size_t(s.extraRecords.size()), merged.extraRecords.size());
        for (size_t i = 0; i < merged.extraRecords.size(); ++i)
            EXPECT_EQ(s.extraRecords[qsizetype(i)].id, merged.extraRecords[i].id);
        // Free rows carry a running total, so they have to agree in order as well as in content.
        ASSERT_EQ(size_t(s.freeRows.size()), merged.freeRows.size());
        for (size_t i = 0; i < merged.freeRows.size(); ++i) {
            EXPECT_EQ(s.freeRows[qsizetype(i)].record.id, merged.freeRows[i].record.id);
            EXPECT_EQ(s.freeRows[qsizetype(i)].cumulativeMinor, merged.freeRows[i].cumulativeMinor);
        }
        // An earlier view's slots serve a later one of the same schedule only.
        const auto again = buildSavingsDetailView(c.plan, rows, {}, {}, {}, s.scheduleSlots.planned());
        EXPECT_EQ(again.schedule.scheduleSlots.planned(), s.scheduleSlots.planned());
        // Moving the end from 5 to 20 April changes the schedule. Slots handed in from the shorter
        // plan must then be turned down, or the longer plan would show the wrong periods.
        db::MoneySavePlan longer = c.plan;
        longer.endDate = localMs(2024, 4, 20);
        const auto other = buildSavingsDetailView(longer, rows, {}, {}, {}, s.scheduleSlots.planned());
        // planned() can be empty, and two empty results would compare equal. The comparison
        // therefore makes sense only where slots were planned at all.
        if (s.scheduleSlots.planned()) {
            EXPECT_NE(other.schedule.scheduleSlots.planned(), s.scheduleSlots.planned());
        }
    }
}

TEST_F(SavingsHoldersTest, CardTextsByKindAndCycle)
{
    struct Case {
        qint64 type, cycle;
        const char* expected;
    };
    // A free plan shows no cycle. Unknown numbers fall back to general words: cycle 4 reads as an
    // unknown cycle, and type 9 as a plain savings plan that still names its cycle.
    const Case cases[] = {
        {3, -1, "自由计划"},           {2, 3, "定额计划 · 每月"}, {1, 1, "递增计划 · 每日"},
        {2, 4, "定额计划 · 未知周期"}, {9, 5, "存钱计划 · 每年"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(SavingsListNotifier::kindAndCycle(c.type, c.cycle), QString::fromUtf8(c.expected));
    }
    db::MoneySavePlan plan;
    plan.id = 4;
    plan.name = QStringLiteral("旅行");
    plan.planType = 2;
    plan.cycleType = 1;
    plan.startDate = localMs(2024, 1, 1);
    plan.endDate = localMs(2024, 12, 30);
    // 1 of 3 minor units is a third: 33.33% in the text and 333 permille.
    plan.savedMoneyMinor = 1;
    plan.planMoneyMinor = 3;
    plan.autoPlan = true;
    plan.status = 1;
    // The day is passed in, so the text does not depend on the clock. From 1 to 10 January it
    // counts 10 days, both ends included.
    const SavingsPlanCardValue shown =
        SavingsListNotifier::planCard(plan, QStringLiteral("$"), false, LocalCalendarDate(2024, 1, 10));
    EXPECT_EQ(shown.subtitle, QStringLiteral("定额计划 · 每日  已存钱10天 已归档计划"));
    EXPECT_EQ(shown.amountLine, QStringLiteral("已存 $0.01 / 目标 $0.03"));
    EXPECT_EQ(shown.percentText, QStringLiteral("33.33%"));
    EXPECT_EQ(shown.permille, 333);
    EXPECT_FALSE(shown.autoBadge); // archived: no badge
    const SavingsPlanCardValue masked =
        SavingsListNotifier::planCard(plan, QStringLiteral("$"), true, LocalCalendarDate(2024, 1, 10));
    EXPECT_EQ(masked.amountLine, QStringLiteral("已存 *** / 目标 ***"));
    EXPECT_EQ(masked.percentText, QStringLiteral("***"));
    // The permille is masked too, since 333 would still give away how much of the target is saved.
    EXPECT_EQ(masked.permille, 0);
}

TEST_F(SavingsHoldersTest, SummaryLeavesOutAPlanWithoutARateAndNamesItsCurrency)
{
    // The account is in USD and the test stores no exchange rate for it.
    const qint64 usdAccount = buildLedger(database, [](LedgerBuilder& b) {
        return b.account(QStringLiteral("美元户"), 0, {.currency = QStringLiteral("USD")});
    });
    SavingsPlanDraft d;
    d.name = QStringLiteral("美元");
    d.planType = 3;
    d.cycleType = -1;
    d.customPlanMoneyMinor = 100000;
    d.toAssetId = usdAccount;
    const qint64 id = run(SavingsService::savePlanCommand(d, std::nullopt)).toLongLong();
    run(SavingsService::checkInCommand(id, localMs(2024, 1, 8, 9, 0), QString(), BigInt(1000), std::nullopt));
    const SavingsActiveSummary summary = valueOf(savingsActiveSummaryProvider);
    // The deposit of 1000 must not slip into the total as if it were in the summary's own
    // currency. It is left out, and the list below names the currency that was missing a rate.
    EXPECT_EQ(summary.totalMinor, BigInt(0));
    EXPECT_EQ(summary.missingRateCurrencies, QStringList{QStringLiteral("USD")});
}

TEST_F(SavingsHoldersTest, DetailsOpenedAndClosedLeaveNoMemberAlive)
{
    const auto accounts = buildLedger(database, [](LedgerBuilder& b) {
        return std::pair(b.account(QStringLiteral("现金"), 100000), b.account(QStringLiteral("银行卡")));
    });
    QList<qint64> plans;
    // Fifty plans with 366 daily slots each, 2024 being a leap year, opened one after another like
    // screens.
    for (int i = 0; i < 50; ++i) {
        SavingsPlanDraft d;
        d.name = QStringLiteral("计划%1").arg(i);
        d.planType = 2;
        d.cycleType = 1;
        d.startDate = localMs(2024, 1, 1);
        d.endDate = localMs(2024, 12, 31);
        d.startMoneyMinor = 100 + i;
        d.fromAssetId = accounts.first;
        d.toAssetId = accounts.second;
        plans << run(SavingsService::savePlanCommand(d, std::nullopt)).toLongLong();
    }
    // Spells out the id of the per-plan source by hand, so it has to follow any renaming of that
    // provider.
    auto sourceId = [](qint64 id) { return QStringLiteral("savingsDetailSource#%1").arg(id); };
    for (qint64 id : plans) {
        const quint64 handle = container.listen(savingsDetailViewProvider(id).def, [] {});
        ASSERT_TRUE(waitUntil([&] { return container.snapshot(savingsDetailViewProvider(id)).hasValue; }));
        // Finding the source while the plan is open proves that the id is right. With a wrong id,
        // the check at the end would pass without testing anything.
        ASSERT_TRUE(container.exists(sourceId(id)));
        container.unlisten(handle);
    }
    ASSERT_TRUE(waitUntil([&] { return container.isIdle(); }));
    // Release need not be finished when the last listener goes, so the test polls until neither
    // the view nor the source of any plan exists.
    EXPECT_TRUE(waitUntil([&] {
        for (qint64 id : plans) {
            if (container.exists(savingsDetailViewProvider(id).def->id) || container.exists(sourceId(id)))
                return false;
        }
        return true;
    }));
}

} // namespace
} // namespace zm::test
