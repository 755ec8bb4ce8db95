// Family members that are released when their last watcher goes: their
// disposal steps run (a live query on a real file stops), nothing of them
// stays in the container, a write afterwards runs no query for them, and a
// new watcher computes them afresh. Members of an ordinary family stay.
#include "features/framework/provider_container.h"
#include "support/ledger_builder.h"
#include "support/test_support.h"

#include "data/db/database.h"

#include <QCoro/QCoroTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace zm::fw::auto_dispose_test {

constexpr qint64 kNow = test::kBuilderNow;
constexpr int kMembers = 50;

std::shared_ptr<db::AppDatabase> g_database;
std::atomic<int> g_releasedQueryRuns{0}; // query runs of the auto-dispose members
std::atomic<int> g_keptQueryRuns{0}; // query runs of the ordinary members
int g_subscriptions = 0;
int g_disposals = 0;

// The number of records of a book, live: the query runs now and after every
// write to the record table until the disposal step ends the subscription.
QCoro::Task<> subscribeRecordCount(Ref ref, qint64 bookId, std::atomic<int>* runs)
{
    ++g_subscriptions;
    auto subscription = std::make_shared<std::unique_ptr<db::Subscription>>(g_database->watch(
        [bookId, runs](db::Connection& c) {
            runs->fetch_add(1);
            return c.select(QStringLiteral("SELECT COUNT(*) AS n FROM record WHERE account_book_id = ?1"), {bookId})
                .front()
                .intValue(u"n")
                .value_or(-1);
        },
        [ref](qint64 n) { ref.emitValue(n); }, [ref](std::exception_ptr e) { ref.emitError(e); }));
    ref.onDispose([subscription] {
        ++g_disposals;
        subscription->reset();
    });
    co_return;
}
QCoro::Task<> releasedRecordCount(Ref ref, qint64 bookId)
{
    return subscribeRecordCount(std::move(ref), bookId, &g_releasedQueryRuns);
}
QCoro::Task<> keptRecordCount(Ref ref, qint64 bookId)
{
    return subscribeRecordCount(std::move(ref), bookId, &g_keptQueryRuns);
}

const StreamFamily<qint64, qint64> releasedCounts{QStringLiteral("t.releasedCount"), &releasedRecordCount,
                                                  ProviderLifetime::autoDispose};
const StreamFamily<qint64, qint64> keptCounts{QStringLiteral("t.keptCount"), &keptRecordCount};

class ProviderAutoDisposeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_releasedQueryRuns = 0;
        g_keptQueryRuns = 0;
        g_subscriptions = 0;
        g_disposals = 0;
        g_database = db::openDatabaseFile(dir.file(QStringLiteral("dispose.sqlite")),
                                          db::DatabaseOptions{[] { return kNow; }, {}});
        account =
            test::buildLedger(g_database, [](test::LedgerBuilder& b) { return b.account(QStringLiteral("现金")); });
        container = std::make_unique<ProviderContainer>();
    }
    void TearDown() override
    {
        test::waitUntil([&] { return container->isIdle(); }, 2000);
        container.reset();
        g_database.reset();
    }

    std::optional<qint64> valueOf(const Provider<qint64>& p)
    {
        const ProviderSnapshot s = container->snapshot(p, false);
        if (s.status != ProviderStatus::data)
            return std::nullopt;
        return s.value.value<qint64>();
    }
    void addRecordInBook1()
    {
        const qint64 cash = account;
        test::buildLedger(g_database, [cash](test::LedgerBuilder& b) { b.expense(cash, 1200, kNow); });
    }

    test::TempDir dir;
    qint64 account = 0;
    std::unique_ptr<ProviderContainer> container;
};

TEST_F(ProviderAutoDisposeTest, ReleasedMembersRunNoQueryAfterAWriteAndComeBackFresh)
{
    const quint64 kept = container->listen(keptCounts(1).def, [] {});
    std::vector<quint64> handles;
    for (qint64 book = 1; book <= kMembers; ++book)
        handles.push_back(container->listen(releasedCounts(book).def, [] {}));
    ASSERT_TRUE(test::waitUntil([&] {
        for (qint64 book = 1; book <= kMembers; ++book)
            if (!valueOf(releasedCounts(book)))
                return false;
        return bool(valueOf(keptCounts(1)));
    }));
    EXPECT_EQ(g_subscriptions, kMembers + 1);

    for (quint64 handle : handles)
        container->unlisten(handle);
    container->unlisten(kept);
    ASSERT_TRUE(test::waitUntil([&] { return container->isIdle(); }));
    int alive = 0;
    for (qint64 book = 1; book <= kMembers; ++book)
        alive += container->exists(releasedCounts(book).id()) ? 1 : 0;
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(g_disposals, kMembers);
    // The ordinary member stays without watchers, subscribed.
    EXPECT_TRUE(container->exists(keptCounts(1).id()));

    // A write re-runs the kept member's query and none of the released ones.
    const int releasedRuns = g_releasedQueryRuns;
    addRecordInBook1();
    ASSERT_TRUE(test::waitUntil([&] { return valueOf(keptCounts(1)) == 1; }));
    test::waitUntil([] { return false; }, 100); // time for any stray re-run to show
    EXPECT_EQ(g_releasedQueryRuns, releasedRuns);

    // Watched again, a member subscribes anew and reads the current rows.
    const quint64 again = container->listen(releasedCounts(1).def, [] {});
    ASSERT_TRUE(test::waitUntil([&] { return valueOf(releasedCounts(1)) == 1; }));
    EXPECT_EQ(g_subscriptions, kMembers + 2);
    EXPECT_EQ(g_releasedQueryRuns, releasedRuns + 1);
    container->unlisten(again);
}

int g_memberRuns = 0;
int g_memberDisposals = 0;
QCoro::Task<int> computeMember(Ref ref, qint64 key)
{
    const int run = ++g_memberRuns;
    ref.onDispose([] { ++g_memberDisposals; });
    // Key 9 is slow on its first run only.
    if (key == 9 && run == 1)
        co_await QCoro::sleepFor(std::chrono::milliseconds(80));
    ref.throwIfStale();
    co_return int(key) * 100 + run;
}
const FutureFamily<qint64, int> members{QStringLiteral("t.autoMember"), &computeMember, ProviderLifetime::autoDispose};

const Provider<qint64> selectedKey = stateProvider<qint64>(QStringLiteral("t.selectedKey"), 1);
QCoro::Task<int> computeSelected(Ref ref)
{
    const qint64 key = co_await ref.watch(selectedKey);
    const int value = co_await ref.watch(members(key));
    co_return value;
}
const Provider<int> selectedMember = futureProvider<int>(QStringLiteral("t.selectedMember"), &computeSelected);

class ProviderAutoDisposeRulesTest : public ::testing::Test {
protected:
    void SetUp() override { g_memberRuns = g_memberDisposals = 0; }
    void settle()
    {
        ASSERT_TRUE(test::waitUntil([&] { return container.isIdle(); }, 2000));
    }

    ProviderContainer container;
};

TEST_F(ProviderAutoDisposeRulesTest, AMemberLivesWhileADependentWatchesIt)
{
    const quint64 handle = container.listen(selectedMember.def, [] {});
    settle();
    EXPECT_TRUE(container.exists(members(1).id()));

    // The dependent moves to key 2: member 1 loses its only watcher.
    container.setState(selectedKey, qint64(2));
    settle();
    EXPECT_EQ(test::await(container.read(selectedMember)), 202);
    EXPECT_FALSE(container.exists(members(1).id()));
    EXPECT_TRUE(container.exists(members(2).id()));
    EXPECT_EQ(g_memberDisposals, 1);

    // With the dependent gone unwatched, the dependent stays (ordinary) and
    // keeps member 2 alive.
    container.unlisten(handle);
    settle();
    EXPECT_TRUE(container.exists(members(2).id()));
}

TEST_F(ProviderAutoDisposeRulesTest, ALoneReadGetsItsValueAndLeavesNothingBehind)
{
    EXPECT_EQ(test::await(container.read(members(3))), 301);
    settle();
    EXPECT_FALSE(container.exists(members(3).id()));
    EXPECT_EQ(g_memberDisposals, 1);
    // Read again: computed afresh.
    EXPECT_EQ(test::await(container.read(members(3))), 302);
}

TEST_F(ProviderAutoDisposeRulesTest, AComputationOfAReleasedMemberNeverPublishesIntoItsSuccessor)
{
    // Watched and let go while its first (slow) run is still waiting.
    const quint64 first = container.listen(members(9).def, [] {});
    container.unlisten(first);
    settle();
    EXPECT_FALSE(container.exists(members(9).id()));

    const quint64 second = container.listen(members(9).def, [] {});
    EXPECT_EQ(test::await(container.read(members(9))), 902);
    test::waitUntil([] { return false; }, 150); // the first run wakes and ends
    EXPECT_EQ(container.snapshot(members(9), false).value.toInt(), 902);
    container.unlisten(second);
    settle();
}

} // namespace zm::fw::auto_dispose_test
