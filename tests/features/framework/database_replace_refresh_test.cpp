// The refresh after a database replacement, as the framework runs it: its
// deduplication per replace generation, the refresh without a database, the
// re-synchronisations that fail alone, and the resets that run to their end
// at once while the settledness probe counts the refresh and what the resets
// set off follows on later turns. The application's
// own list of steps is tested in tests/app/after_replace_list_test.cpp.
#include "features/framework/database_replace_refresh.h"

#include "core/failure.h"
#include "features/framework/after_replace.h"
#include "features/framework/app_providers.h"
#include "features/framework/screen_inputs.h"
#include "features/framework/settledness.h"
#include "support/local_time.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>

#include <QSet>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace zm::test {
namespace {

// What the steps below saw: the resyncs that ran, in order.
QStringList g_resyncs;

void resetShownPeriod(fw::ProviderContainer& c) { c.setState(periodOffsetProvider, qint64(0)); }
void failingReset(fw::ProviderContainer&)
{
    throw Failure(FailureCode::storageUnavailable, QStringLiteral("reset failed"));
}
void resetCalendarMonth(fw::ProviderContainer& c) { c.setState(calendarMonthOffsetProvider, qint64(0)); }
QCoro::Task<> failingResync(QPointer<fw::ProviderContainer>)
{
    g_resyncs << QStringLiteral("failing");
    throw Failure(FailureCode::storageUnavailable, QStringLiteral("同步失败"));
    co_return;
}
QCoro::Task<> noteResync(QPointer<fw::ProviderContainer>)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    g_resyncs << QStringLiteral("noted");
}

// Two resets around one that fails, then two resyncs, the first failing.
const fw::AfterReplaceStep kTestSteps[] = {
    {"shown period", &resetShownPeriod, nullptr},     {"failing", &failingReset, nullptr},
    {"calendar month", &resetCalendarMonth, nullptr}, {"failing resync", nullptr, &failingResync},
    {"noted resync", nullptr, &noteResync},
};

class AfterReplaceTest : public ::testing::Test {
protected:
    AfterReplaceTest()
    {
        fw::setAfterReplaceSteps(kTestSteps);
        g_resyncs.clear();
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

TEST(DatabaseReplaceRefresh, WithoutADatabaseTheResetsRunAndTheResyncsDoNot)
{
    fw::setAfterReplaceSteps(kTestSteps);
    g_resyncs.clear();
    fw::ProviderContainer container;
    container.setState(periodOffsetProvider, qint64(-3));
    container.setState(calendarMonthOffsetProvider, qint64(-1));
    await(fw::invalidateAllAfterDatabaseReplace(&container));
    EXPECT_EQ(await(container.read(periodOffsetProvider)), 0);
    EXPECT_EQ(await(container.read(calendarMonthOffsetProvider)), 0) << "the reset after a failing one ran";
    EXPECT_TRUE(g_resyncs.isEmpty());
    EXPECT_FALSE(container.exists(databaseProvider.id()));
    EXPECT_EQ(memoOf(container)->refreshes, 1);
}

TEST_F(AfterReplaceTest, AFailingResyncDoesNotStopTheNext)
{
    await(fw::invalidateAllAfterDatabaseReplace(&container));
    EXPECT_EQ(g_resyncs, (QStringList{QStringLiteral("failing"), QStringLiteral("noted")}));
}

TEST_F(AfterReplaceTest, TheTableRunsToItsEndAtOnceAndTheProbeCountsTheRefreshUntilItEnds)
{
    fw::Settledness probe(nullptr);
    probe.follow(fw::SettleSource::provider, container.pendingWork());
    // A screen that takes 12 ms to follow the shown period: the table still
    // runs to its last line before anything else on the loop, and the screen
    // follows on a later turn, counted as the container's pending work.
    container.setState(periodOffsetProvider, qint64(-1));
    int followed = 0;
    handles.push_back(container.listen(periodOffsetProvider.def, [&] {
        QThread::msleep(12);
        ++followed;
    }));
    const std::shared_ptr<fw::DatabaseReplaceRefreshMemo> memo = memoOf(container);
    int tablesWhenTheLoopTurned = -1;
    QTimer::singleShot(0, [&] { tablesWhenTheLoopTurned = memo->tablesRun; });
    int mostPending = 0;
    QObject::connect(&probe, &fw::Settledness::pendingChanged,
                     [&] { mostPending = std::max(mostPending, probe.pendingOf(fw::SettleSource::action)); });
    QCoro::Task<> refresh = fw::invalidateAllAfterDatabaseReplace(&container);
    EXPECT_EQ(memo->tablesRun, 1) << "the table ran before the refresh first waited";
    EXPECT_EQ(mostPending, 1) << "the refresh counts as pending work";
    EXPECT_EQ(followed, 0) << "the screen follows on a later turn";
    EXPECT_GE(probe.pendingOf(fw::SettleSource::provider), 1);
    await(std::move(refresh));
    EXPECT_EQ(tablesWhenTheLoopTurned, 1);
    EXPECT_EQ(probe.pendingOf(fw::SettleSource::action), 0);
    EXPECT_EQ(readAgain(periodOffsetProvider), 0);
    EXPECT_EQ(followed, 1) << "called once for its change";
    EXPECT_EQ(probe.pendingOf(fw::SettleSource::provider), 0);
}

} // namespace
} // namespace zm::test
