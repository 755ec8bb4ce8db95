// The helpers areas build their live state with, on a real file: a family
// over a query object's watch follows the rows through a write and is
// released with its query once nothing watches it; the keyless form hands
// out one shared value; a computation sees its previous value.
#include "features/framework/live_providers.h"
#include "features/framework/screen_inputs.h"
#include "support/ledger_builder.h"
#include "support/test_support.h"

#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>

namespace zm::fw::live_providers_test {

// Serves both as the database's clock and as the time of the expense, so nothing here depends on
// the real time.
constexpr qint64 kNow = test::kBuilderNow;

// Made from a member function that takes a key: liveAsset(id) is the provider of that one asset,
// and its value is empty when there is no such asset.
const StreamFamily<qint64, std::optional<db::Asset>> liveAsset =
    liveFamily(QStringLiteral("t.liveAsset"), &ledger::LedgerQueries::watchAsset);
const Provider<Shared<ledger::LedgerQueries::Assets>> liveAssets = liveProvider<Shared<ledger::LedgerQueries::Assets>>(
    QStringLiteral("t.liveAssets"), &ledger::LedgerQueries::watchAssets);

// The balance of account 1 and, from the second computation on, the one
// before it.
struct BalanceStep {
    qint64 balance = 0;
    std::optional<qint64> before;
    friend bool operator==(const BalanceStep&, const BalanceStep&) = default;
};

// Watching the asset makes every new value of it start this computation again. The value published
// by the run before is then still readable through previous, which is how the step learns the old
// balance.
QCoro::Task<BalanceStep> computeBalanceStep(Ref ref, qint64 id)
{
    const std::optional<db::Asset> asset = co_await ref.watch(liveAsset(id));
    BalanceStep step;
    // A missing asset gives -1, to tell it from an account whose balance is 0.
    step.balance = asset ? qint64(asset->balanceMinor) : -1;
    // Empty on the first computation, so before stays unset there.
    if (const std::optional<BalanceStep> last = ref.previous<BalanceStep>())
        step.before = last->balance;
    co_return step;
}
const FutureFamily<qint64, BalanceStep> balanceSteps{QStringLiteral("t.balanceStep"), &computeBalanceStep,
                                                     ProviderLifetime::autoDispose};

class LiveProvidersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The file lies in the fixture's temporary folder, so each test starts with a new
        // database.
        database =
            db::openDatabaseFile(dir.file(QStringLiteral("live.sqlite")), db::DatabaseOptions{[] { return kNow; }, {}});
        account = test::buildLedger(database,
                                    [](test::LedgerBuilder& b) { return b.account(QStringLiteral("现金"), 10000); });
        container = std::make_unique<ProviderContainer>();
        // The live providers find their query object through the injected database, so this has to
        // come before a test listens to one of them.
        ScreenInputs::injectDatabase(container.get(), database);
    }
    void TearDown() override
    {
        // Order matters: pending work gets up to two seconds to end, then the container goes and
        // with it the live queries, and only then is the database they read from closed.
        test::waitUntil([&] { return container->isIdle(); }, 2000);
        container.reset();
        test::await(database->close());
        database.reset();
    }
    template <typename T>
    std::optional<T> valueOf(const Provider<T>& p)
    {
        // The status is checked first because a provider that is computing again can still carry
        // its last value; such a value is not returned as current.
        const ProviderSnapshot s = container->snapshot(p, false);
        if (s.status != ProviderStatus::data)
            return std::nullopt;
        return s.value.value<T>();
    }

    // Declared first, so destroyed last, after the database that has its file in this folder.
    test::TempDir dir;
    std::shared_ptr<db::AppDatabase> database;
    qint64 account = 0;
    std::unique_ptr<ProviderContainer> container;
};

TEST_F(LiveProvidersTest, AFamilyFollowsItsQueryAndIsReleasedWithIt)
{
    // This listener is the one thing that keeps the autoDispose member, and through it the asset's
    // query, alive.
    const quint64 handle = container->listen(balanceSteps(account).def, [] {});
    ASSERT_TRUE(test::waitUntil([&] { return valueOf(balanceSteps(account)).has_value(); }));
    EXPECT_EQ(*valueOf(balanceSteps(account)), (BalanceStep{10000, std::nullopt}));

    const qint64 id = account;
    test::buildLedger(database, [id](test::LedgerBuilder& b) { b.expense(id, 1200, kNow); });
    // The expense of 1200 takes 10000 to 8800, and the balance before it arrives as the previous
    // value. Comparing the whole step waits for both.
    ASSERT_TRUE(test::waitUntil([&] { return valueOf(balanceSteps(account)) == BalanceStep{8800, 10000}; }));

    // The query object is the one overDatabase provider of its type.
    EXPECT_TRUE(container->exists(overDatabase<ledger::LedgerQueries>().id()));
    container->unlisten(handle);
    // The release goes in a chain: without its listener the balance step goes, which takes the
    // last watcher from the asset's provider.
    ASSERT_TRUE(test::waitUntil([&] {
        return container->isIdle() && !container->exists(liveAsset(account).id())
            && !container->exists(balanceSteps(account).id());
    }));
}

TEST_F(LiveProvidersTest, TheKeylessFormSharesOneValueAmongItsReaders)
{
    const quint64 handle = container->listen(liveAssets.def, [] {});
    ASSERT_TRUE(test::waitUntil([&] { return valueOf(liveAssets).has_value(); }));
    const Shared<ledger::LedgerQueries::Assets> first = *valueOf(liveAssets);
    const Shared<ledger::LedgerQueries::Assets> second = *valueOf(liveAssets);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first->front().id, account);
    EXPECT_EQ(&first.get(), &second.get()); // one object, not copies
    EXPECT_TRUE(first == second);

    test::buildLedger(database, [](test::LedgerBuilder& b) { b.account(QStringLiteral("银行卡")); });
    // The value is tested before it is used, since valueOf is empty while the provider has none to
    // show.
    ASSERT_TRUE(test::waitUntil([&] { return valueOf(liveAssets) && valueOf(liveAssets)->size() == 2; }));
    EXPECT_FALSE(*valueOf(liveAssets) == first);
    EXPECT_EQ(first.size(), 1u); // a value handed out never changes
    container->unlisten(handle);
}

TEST(SharedValue, ADefaultMadeOneHoldsAnEmptyValue)
{
    // The empty value can be read like any other; a reader needs no check for a missing one.
    const Shared<std::vector<int>> none;
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.size(), 0u);
    const Shared<std::vector<int>> some(std::vector<int>{1, 2});
    EXPECT_EQ(*some, (std::vector<int>{1, 2}));
    EXPECT_FALSE(none == some);
}

// Records the thread it is destroyed on.
struct FreedOn {
    std::shared_ptr<std::vector<QThread*>> threads;
    ~FreedOn()
    {
        // An item without a list records nothing. The list needs no lock: one thread frees the
        // whole vector, and the test reads the list only after the pool is done.
        if (threads)
            threads->push_back(QThread::currentThread());
    }
};

TEST(SharedValue, ALargeValueIsFreedOnAPoolThreadAndASmallOneInPlace)
{
    struct Case {
        std::size_t size;
        bool offLoop;
    };
    // The limit itself already counts as large: big - 1 items are freed in place, big items on the
    // pool.
    const std::size_t big = Shared<std::vector<FreedOn>>::kReleasedOffLoopFrom;
    for (const Case& c : {Case{1, false}, Case{big - 1, false}, Case{big, true}, Case{big * 4, true}}) {
        auto threads = std::make_shared<std::vector<QThread*>>();
        {
            std::vector<FreedOn> items(c.size);
            for (FreedOn& item : items)
                item.threads = threads;
            // Moving the vector hands over its buffer, so no item is copied or destroyed here.
            // Copied items would leave extra entries in the list.
            const Shared<std::vector<FreedOn>> first(std::move(items));
            const Shared<std::vector<FreedOn>> second = first;
            EXPECT_EQ(second.size(), c.size);
        } // both copies gone: the value is freed once
        QThreadPool::globalInstance()->waitForDone();
        // Exactly one entry per item shows that two handles lead to one release. It also keeps the
        // checks below from passing on an empty list, for which all_of is true.
        ASSERT_EQ(threads->size(), c.size) << c.size;
        const bool allOffLoop =
            std::all_of(threads->begin(), threads->end(), [](QThread* t) { return t != QThread::currentThread(); });
        const bool allHere =
            std::all_of(threads->begin(), threads->end(), [](QThread* t) { return t == QThread::currentThread(); });
        EXPECT_TRUE(c.offLoop ? allOffLoop : allHere) << c.size;
    }
}

} // namespace zm::fw::live_providers_test
