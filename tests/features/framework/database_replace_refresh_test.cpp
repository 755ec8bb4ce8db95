// The refresh after a database replacement: with providers of every area
// running over a file, the file's contents change under them (written by a
// connection of its own, as a restore or a pulled snapshot would), the
// replacement is announced and the refresh runs; each provider then reads
// the new contents and the screen states are back at their first values.
// Also its deduplication per replace generation, the refresh without a
// database, the service steps that fail alone, and the family members it
// drops.
#include "features/framework/database_replace_refresh.h"

#include "data/automation/app_widget_bridge.h"
#include "data/reminder/reminder_scheduler.h"
#include "features/framework/backup_sync.h"
#include "features/installment/installment_providers.h"
#include "features/reminder/reminder_providers.h"
#include "data/savings/savings_service.h"
#include "features/account/account_providers.h"
#include "features/debt/debt_providers.h"
#include "features/reimburse/reimburse_providers.h"
#include "features/framework/app_providers.h"
#include "features/framework/budget_reads.h"
#include "features/framework/screen_inputs.h"
#include "features/framework/settledness.h"
#include "features/report/asset_trend_providers.h"
#include "features/savings/savings_providers.h"
#include "features/stats/stats_state.h"
#include "features/stats/tag_stats_providers.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace zm::test {
namespace {

class AfterReplaceTest : public ::testing::Test {
protected:
    AfterReplaceTest()
    {
        fw::ScreenInputs::injectDatabase(&container, database);
        // As in the running application, the database provider exists.
        await(container.read(databaseProvider));
    }
    ~AfterReplaceTest() override
    {
        for (quint64 h : handles)
            container.unlisten(h);
        waitUntil([&] { return container.isIdle(); });
        await(database->close());
    }

    // Keeps `p` running, as a screen that follows it would.
    template <typename T>
    T running(const fw::Provider<T>& p)
    {
        handles.push_back(container.listen(p.def, [] {}));
        return await(container.read(p));
    }
    template <typename T>
    T readAgain(const fw::Provider<T>& p)
    {
        waitUntil([&] { return container.isIdle(); });
        return await(container.read(p));
    }

    ScopedTimeZone zone{"Asia/Shanghai"};
    TempDir dir;
    QString path = dir.file(QStringLiteral("replaced.sqlite"));
    std::shared_ptr<db::AppDatabase> database =
        db::openDatabaseFile(path, db::DatabaseOptions{[] { return kBuilderNow; }, {}});
    fw::ProviderContainer container;
    std::vector<quint64> handles;
};

TEST_F(AfterReplaceTest, ReplacingTheFileUnderRunningProvidersOfEveryAreaReadsEachAgain)
{
    buildLedger(database, [](LedgerBuilder& b) { return b.account(QStringLiteral("现金"), 1000); });
    EXPECT_EQ(running(assetsProvider).size(), 1u);
    EXPECT_TRUE(running(savings::activeSavingsPlansProvider).empty());
    EXPECT_TRUE(running(debt::scopedDebtsProvider).empty());
    EXPECT_EQ(running(report::trendAccountsProvider).size(), 1u);
    EXPECT_TRUE(running(stats::tagRecordCountsProvider).empty());

    // The user moved the screens' states away from their first values.
    BudgetOffset::set(container, 3);
    container.setState(periodOffsetProvider, qint64(-2));
    account::StatementYears::setFundYear(container, 2001);
    container.setState(stats::statsHubOffsetProvider, qint64(-4));
    container.setState(report::trendSelectedYearProvider, std::optional<int>(2002));

    // Another file's contents arrive behind the database object's back.
    {
        auto other = openLedgerFile(path);
        LedgerBuilder b(*other);
        const qint64 cash = 1;
        const qint64 bank = b.account(QStringLiteral("银行卡"), 50000);
        const QString tag = b.tag(QStringLiteral("出差"));
        b.expense(bank, 1200, kBuilderNow, {.tagIds = {tag}});
        debt::DebtDraft loan;
        loan.name = QStringLiteral("小王");
        loan.principal = Money::minor(5000);
        loan.startDateMs = kBuilderNow;
        b.debt(loan);
        savings::SavingsPlanDraft plan;
        plan.name = QStringLiteral("旅行");
        plan.planType = 3;
        plan.cycleType = -1;
        plan.customPlanMoneyMinor = 100000;
        plan.fromAssetId = cash;
        plan.toAssetId = bank;
        runCommandIn(*other, kBuilderNow, QStringLiteral("replaced-plan"),
                     savings::SavingsService::savePlanCommand(plan, std::nullopt));
    }
    database->notifyDatabaseReplaced(true);
    await(fw::invalidateAllAfterDatabaseReplace(&container));

    EXPECT_EQ(readAgain(assetsProvider).size(), 3u); // cash, the card, the loan
    EXPECT_EQ(readAgain(savings::activeSavingsPlansProvider).size(), 1u);
    EXPECT_EQ(readAgain(debt::scopedDebtsProvider).size(), 1u);
    EXPECT_EQ(readAgain(report::trendAccountsProvider).size(), 3u);
    EXPECT_EQ(readAgain(stats::tagRecordCountsProvider).size(), 1u);
    const int year = QDate::currentDate().year();
    EXPECT_EQ(readAgain(budgetOffsetProvider), 0);
    EXPECT_EQ(readAgain(periodOffsetProvider), 0);
    EXPECT_EQ(readAgain(account::fundSelectedYearProvider), year);
    EXPECT_EQ(readAgain(stats::statsHubOffsetProvider), 0);
    EXPECT_EQ(readAgain(report::trendSelectedYearProvider), std::optional<int>(year));
}

// Starts the refresh and notes when it ended (in `order`, under `name`).
QCoro::Task<> refreshNoting(fw::ProviderContainer* c, std::optional<qint64> generation, QStringList* order,
                            QString name)
{
    co_await fw::invalidateAllAfterDatabaseReplace(c, generation);
    order->append(name);
}

std::shared_ptr<fw::DatabaseReplaceRefreshMemo> memoOf(fw::ProviderContainer& c)
{
    return await(c.read(fw::databaseReplaceRefreshMemoProvider));
}

TEST_F(AfterReplaceTest, TheRootAndAScreenAskingForOneReplacementMakeOneRefresh)
{
    database->notifyDatabaseReplaced(true);
    const qint64 g = database->databaseReplaceGeneration();
    ASSERT_EQ(g, 1);
    QStringList order;
    QCoro::Task<> root = refreshNoting(&container, g, &order, QStringLiteral("root"));
    QCoro::Task<> screen = refreshNoting(&container, std::nullopt, &order, QStringLiteral("screen"));
    // The root's refresh waits for the reminder service, the screen for it.
    EXPECT_TRUE(order.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return order.size() == 2; }));
    // The screen's request ends when the root's refresh does (its waiter is
    // resumed as that refresh ends, before the root's own caller goes on).
    EXPECT_EQ(QSet<QString>(order.begin(), order.end()), (QSet<QString>{"root", "screen"}));
    EXPECT_EQ(memoOf(container)->refreshes, 1);
    EXPECT_EQ(memoOf(container)->lastGeneration, 1);
    EXPECT_EQ(memoOf(container)->inFlight, nullptr);

    // Later requests at or below the generation return at once.
    container.setState(periodOffsetProvider, qint64(-2));
    for (const std::optional<qint64> asked : {std::optional<qint64>(), std::optional<qint64>(1)}) {
        QCoro::Task<> late = refreshNoting(&container, asked, &order, QStringLiteral("late"));
        EXPECT_EQ(order.size(), 3) << (asked ? *asked : -1);
        order.removeLast();
    }
    EXPECT_EQ(memoOf(container)->refreshes, 1);
    EXPECT_EQ(await(container.read(periodOffsetProvider)), -2);
}

TEST_F(AfterReplaceTest, AGivenGenerationWinsOverTheDatabases)
{
    database->notifyDatabaseReplaced(true); // the database is at 1
    await(fw::invalidateAllAfterDatabaseReplace(&container, 5));
    EXPECT_EQ(memoOf(container)->lastGeneration, 5);
    database->notifyDatabaseReplaced(true); // 2: still handled
    await(fw::invalidateAllAfterDatabaseReplace(&container));
    EXPECT_EQ(memoOf(container)->refreshes, 1);
}

TEST_F(AfterReplaceTest, GenerationZeroAlwaysRefreshesAndLeavesTheMemo)
{
    ASSERT_EQ(database->databaseReplaceGeneration(), 0);
    await(fw::invalidateAllAfterDatabaseReplace(&container));
    await(fw::invalidateAllAfterDatabaseReplace(&container, 0));
    EXPECT_EQ(memoOf(container)->refreshes, 2);
    EXPECT_EQ(memoOf(container)->lastGeneration, 0);
}

TEST(DatabaseReplaceRefresh, WithoutADatabaseTheResetsRunAndTheServiceStepsDoNot)
{
    fw::ProviderContainer container;
    container.setState(periodOffsetProvider, qint64(-3));
    container.setState(installment::installmentAllBooksProvider, true);
    const qint64 images = fw::attachmentImageGeneration();
    await(fw::invalidateAllAfterDatabaseReplace(&container));
    EXPECT_EQ(await(container.read(periodOffsetProvider)), 0);
    EXPECT_FALSE(await(container.read(installment::installmentAllBooksProvider)));
    EXPECT_GT(fw::attachmentImageGeneration(), images);
    EXPECT_FALSE(container.exists(databaseProvider.id()));
    EXPECT_FALSE(container.exists(reminder::reminderServiceProvider.id()));
    EXPECT_FALSE(container.exists(widgetSnapshotServiceProvider.id()));
    EXPECT_EQ(memoOf(container)->refreshes, 1);
}

// Refuses every sync of the reminders.
class RefusingReminderScheduler : public reminder::InMemoryReminderScheduler {
public:
    int calls = 0;
    QCoro::Task<> syncReminders(std::vector<reminder::ScheduledReminder>) override
    {
        ++calls;
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("提醒同步失败"));
        co_return;
    }
};

TEST_F(AfterReplaceTest, AFailingReminderResyncDoesNotStopTheWidgetStep)
{
    auto refusing = std::make_shared<RefusingReminderScheduler>();
    container.setState(reminder::reminderSchedulerProvider, reminder::ReminderSchedulerPtr(refusing));
    const std::shared_ptr<automation::AppWidgetBridge> bridge = await(container.read(appWidgetBridgeProvider));
    auto* memory = dynamic_cast<automation::InMemoryAppWidgetBridge*>(bridge.get());
    ASSERT_NE(memory, nullptr);
    const size_t pushed = memory->pushedPayloads().size();
    await(fw::invalidateAllAfterDatabaseReplace(&container));
    EXPECT_GE(refusing->calls, 1);
    EXPECT_EQ(memory->pushedPayloads().size(), pushed + 1);
}

TEST_F(AfterReplaceTest, AfterwardsTheYearsAreThisYearsAndEveryAllBooksSwitchIsOff)
{
    account::StatementYears::setCreditYear(container, 2001);
    account::StatementYears::setFundYear(container, 2002);
    container.setState(report::trendSelectedYearProvider, std::optional<int>(2003));
    container.setState(installment::installmentAllBooksProvider, true);
    container.setState(debt::debtAllBooksScopeProvider, true);
    container.setState(reimburse::reimburseScopeAllBooksProvider, true);
    await(fw::invalidateAllAfterDatabaseReplace(&container));
    const int year = QDate::currentDate().year();
    EXPECT_EQ(readAgain(account::creditSelectedYearProvider), year);
    EXPECT_EQ(readAgain(account::fundSelectedYearProvider), year);
    EXPECT_EQ(readAgain(report::trendSelectedYearProvider), std::optional<int>(year));
    EXPECT_FALSE(readAgain(installment::installmentAllBooksProvider));
    EXPECT_FALSE(readAgain(debt::debtAllBooksScopeProvider));
    EXPECT_FALSE(readAgain(reimburse::reimburseScopeAllBooksProvider));
}

TEST_F(AfterReplaceTest, InvalidatingTheRecordFamilyDropsEveryMember)
{
    QStringList ids;
    buildLedger(database, [&](LedgerBuilder& b) {
        const qint64 cash = b.account(QStringLiteral("现金"), 1000);
        ids << b.expense(cash, 100, kBuilderNow) << b.expense(cash, 200, kBuilderNow);
    });
    std::map<QString, int> computations;
    for (const QString& id : ids) {
        ASSERT_TRUE(running(recordProvider(id)).has_value());
        handles.push_back(container.listen(recordProvider(id).def, [&computations, id] { ++computations[id]; }));
    }
    waitUntil([&] { return container.isIdle(); });
    computations.clear();
    await(fw::invalidateAllAfterDatabaseReplace(&container));
    ASSERT_TRUE(waitUntil([&] { return container.isIdle(); }));
    for (const QString& id : ids)
        EXPECT_GE(computations[id], 1) << id.toStdString();
}

TEST_F(AfterReplaceTest, TheTableRunsToItsEndAtOnceAndTheProbeCountsTheRefreshUntilItEnds)
{
    fw::Settledness probe(nullptr);
    // A screen that takes 12 ms to follow the shown period: the table still
    // runs to its last line before anything else on the loop.
    container.setState(periodOffsetProvider, qint64(-1));
    handles.push_back(container.listen(periodOffsetProvider.def, [] { QThread::msleep(12); }));
    const std::shared_ptr<fw::DatabaseReplaceRefreshMemo> memo = memoOf(container);
    int tablesWhenTheLoopTurned = -1;
    QTimer::singleShot(0, [&] { tablesWhenTheLoopTurned = memo->tablesRun; });
    int mostPending = 0;
    QObject::connect(&probe, &fw::Settledness::pendingChanged,
                     [&] { mostPending = std::max(mostPending, probe.pendingOf(fw::SettleSource::action)); });
    QCoro::Task<> refresh = fw::invalidateAllAfterDatabaseReplace(&container);
    EXPECT_EQ(memo->tablesRun, 1) << "the table ran before the refresh first waited";
    EXPECT_EQ(mostPending, 1) << "the refresh counts as pending work";
    await(std::move(refresh));
    EXPECT_EQ(tablesWhenTheLoopTurned, 1);
    EXPECT_EQ(probe.pendingOf(fw::SettleSource::action), 0);
    EXPECT_EQ(readAgain(periodOffsetProvider), 0);
}

} // namespace
} // namespace zm::test
