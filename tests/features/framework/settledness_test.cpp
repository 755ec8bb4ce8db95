/*
 * Checks when a Settledness probe counts as settled: not while work is pending, and after the last
 * work ends only once the event loop has turned, with one settled() signal for the whole quiet
 * spell. The first half feeds the probe by hand through PendingHold and PendingCount, with the
 * same two parameterised tests run for every listed source. The second half lets a provider, an
 * action and a database do the counting, using a Gate to hold a coroutine at a known point. Tests
 * read the counts straight after starting work and turn the loop before they expect a signal.
 */
#include "features/framework/settledness.h"

#include "data/db/database.h"
#include "features/framework/async_action.h"
#include "features/framework/provider_container.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <coroutine>
#include <memory>
#include <utility>

namespace zm::test {
using namespace zm::fw;

namespace {

// Runs the event loop's queued events and zero-time timers `turns` times.
void turnLoop(int turns = 3)
{
    for (int i = 0; i < turns; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// A probe with a count of its settled() signals.
struct Probe {
    Settledness probe{nullptr};
    int settledSignals = 0;
    Probe()
    {
        // The lambda keeps a pointer to this Probe; the connection ends with the sender, which is
        // a member, so it cannot outlive the counter it writes to.
        QObject::connect(&probe, &Settledness::settled, [this] { ++settledSignals; });
    }
};

// How a source of each kind reports: its own count followed by the probe
// (the database's, the kit's) or a hold on the probe's count for it.
enum class Reporting { ownCount, followedCount };

// One row of the parameter table; the name becomes the suffix of the generated test's name.
struct SourceCase {
    const char* name;
    SettleSource source;
    Reporting reporting;
};

class SettlednessSourceTest : public ::testing::TestWithParam<SourceCase> {};

// Starts one piece of work of the case's source on the probe; the hold ends it.
PendingHold startWork(Probe& p, const SourceCase& c, std::shared_ptr<PendingCount>& followed)
{
    if (c.reporting == Reporting::ownCount)
        return PendingHold(p.probe.count(c.source));
    // The caller owns the followed count and passes the same pointer each time: the first call
    // creates and follows it, later calls only add a hold. A fresh count per call would leave the
    // restart test comparing two counts instead of one that drops and rises again.
    if (!followed) {
        followed = std::make_shared<PendingCount>();
        p.probe.follow(c.source, followed);
    }
    return PendingHold(followed);
}

TEST_P(SettlednessSourceTest, WorkAloneKeepsItUnsettledAndItsEndSettlesOnce)
{
    const SourceCase c = GetParam();
    Probe p;
    std::shared_ptr<PendingCount> followed;
    PendingHold work = startWork(p, c, followed);
    EXPECT_FALSE(p.probe.isSettled());
    EXPECT_EQ(p.probe.pendingOf(c.source), 1);
    EXPECT_EQ(p.probe.pending(), 1);
    turnLoop();
    EXPECT_FALSE(p.probe.isSettled()) << "nothing ended: " << qPrintable(p.probe.describePending());
    EXPECT_EQ(p.settledSignals, 0);

    work.release();
    EXPECT_FALSE(p.probe.isSettled()) << "settled only after a turn of the loop";
    EXPECT_EQ(p.settledSignals, 0);
    turnLoop();
    EXPECT_TRUE(p.probe.isSettled());
    EXPECT_EQ(p.settledSignals, 1);
    turnLoop();
    EXPECT_EQ(p.settledSignals, 1) << "a quiet loop emits nothing more";
}

TEST_P(SettlednessSourceTest, WorkThatEndsAndRestartsWithinATurnDoesNotSettle)
{
    const SourceCase c = GetParam();
    Probe p;
    std::shared_ptr<PendingCount> followed;
    PendingHold first = startWork(p, c, followed);
    // The count goes 1, 0, 1 before the loop runs, so the check on the next turn has to find the
    // new work and stay silent. The one signal expected at the end belongs to the second hold
    // alone.
    first.release();
    PendingHold second = startWork(p, c, followed);
    turnLoop();
    EXPECT_FALSE(p.probe.isSettled());
    EXPECT_EQ(p.settledSignals, 0);
    second.release();
    turnLoop();
    EXPECT_EQ(p.settledSignals, 1);
}

// GoogleTest accepts only letters, digits and underscores in these suffixes, and each must be
// unique within the suite.
INSTANTIATE_TEST_SUITE_P(
    EachSource, SettlednessSourceTest,
    ::testing::Values(SourceCase{"pendingProvider", SettleSource::provider, Reporting::followedCount},
                      SourceCase{"queuedWatch", SettleSource::watch, Reporting::followedCount},
                      SourceCase{"busyAction", SettleSource::action, Reporting::ownCount},
                      SourceCase{"queuedWrite", SettleSource::write, Reporting::followedCount},
                      SourceCase{"queuedRead", SettleSource::read, Reporting::followedCount},
                      SourceCase{"runningTransition", SettleSource::transition, Reporting::followedCount},
                      SourceCase{"pendingPolish", SettleSource::polish, Reporting::ownCount}),
    [](const ::testing::TestParamInfo<SourceCase>& info) { return std::string(info.param.name); });

TEST(Settledness, OverlappingSourcesSettleOnceAfterTheLast)
{
    Probe p;
    auto writes = std::make_shared<PendingCount>();
    p.probe.follow(SettleSource::write, writes);
    PendingHold write(writes);
    PendingHold transition(p.probe.count(SettleSource::transition));
    EXPECT_EQ(p.probe.pending(), 2);
    EXPECT_EQ(p.probe.describePending(), QStringLiteral("write 1, transition 1"));

    write.release();
    turnLoop();
    EXPECT_FALSE(p.probe.isSettled());
    EXPECT_EQ(p.settledSignals, 0);
    transition.release();
    turnLoop();
    EXPECT_TRUE(p.probe.isSettled());
    EXPECT_EQ(p.settledSignals, 1);
    EXPECT_TRUE(p.probe.describePending().isEmpty());
}

TEST(Settledness, ACountThatGoesWhilePendingCountsZero)
{
    Probe p;
    auto watches = std::make_shared<PendingCount>();
    p.probe.follow(SettleSource::watch, watches);
    // Set directly, with no hold that could lower it again: dropping the only shared pointer is
    // the sole way these 3 go away. The test therefore also shows that following a count does not
    // keep it alive.
    watches->set(3);
    EXPECT_EQ(p.probe.pendingOf(SettleSource::watch), 3);
    watches.reset();
    turnLoop();
    EXPECT_EQ(p.probe.pending(), 0);
    EXPECT_EQ(p.settledSignals, 1);
}

TEST(Settledness, FollowingTheSameCountTwiceCountsItOnce)
{
    Probe p;
    auto writes = std::make_shared<PendingCount>();
    p.probe.follow(SettleSource::write, writes);
    p.probe.follow(SettleSource::write, writes);
    PendingHold write(writes);
    EXPECT_EQ(p.probe.pending(), 1);
}

TEST(Settledness, TheNewestProbeIsCurrentUntilItGoes)
{
    auto outer = std::make_unique<Settledness>(nullptr);
    EXPECT_EQ(Settledness::current(), outer.get());
    {
        Settledness inner(nullptr);
        EXPECT_EQ(Settledness::current(), &inner);
    }
    EXPECT_EQ(Settledness::current(), outer.get());
    // Probes that go out of order leave the newest one alive current.
    auto later = std::make_unique<Settledness>(nullptr);
    // The older probe goes first here, so its end must not reset current() to null or to itself
    // while the later one lives.
    outer.reset();
    EXPECT_EQ(Settledness::current(), later.get());
    later.reset();
    EXPECT_EQ(Settledness::current(), nullptr);
}

// ---- the real sources ----------------------------------------------------------

// A step that ends when the test opens it.
class Gate {
public:
    // Never ready, so awaiting it always suspends and leaves the handle in the gate. There is room
    // for one waiter: a second wait before open() would overwrite the first handle, which would
    // then never be resumed.
    struct Opened {
        Gate* gate;
        bool await_ready() const { return false; }
        void await_suspend(std::coroutine_handle<> waiting) { gate->m_waiting = waiting; }
        void await_resume() const {}
    };
    QCoro::Task<> wait()
    {
        Opened opened{this};
        co_await opened;
    }
    void open()
    {
        // The handle is taken out before resuming, so a body that waits on the gate again stores a
        // new handle that is not wiped afterwards. Opening a gate nobody waits on does nothing.
        if (auto waiting = std::exchange(m_waiting, {}))
            waiting.resume();
    }

private:
    std::coroutine_handle<> m_waiting;
};

// The provider is built from a plain function that receives only a Ref, so the gate reaches it
// through this global. It must be set before the computation starts and stay valid until that has
// passed the gate.
Gate* g_providerGate = nullptr;

QCoro::Task<int> gatedValue(Ref ref)
{
    co_await g_providerGate->wait();
    // Checked after the suspension, because the ref may have gone stale while the computation
    // waited.
    ref.throwIfStale();
    co_return 7;
}

const Provider<int> gatedProvider = futureProvider<int>(QStringLiteral("settlednessGated"), &gatedValue);

TEST(SettlednessSources, AProviderComputationIsPendingUntilItPublishes)
{
    Probe p;
    ProviderContainer container;
    p.probe.follow(SettleSource::provider, container.pendingWork());
    Gate gate;
    g_providerGate = &gate;
    container.snapshot(gatedProvider);
    turnLoop();
    EXPECT_GE(p.probe.pendingOf(SettleSource::provider), 1);
    EXPECT_FALSE(p.probe.isSettled());
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return p.probe.isSettled(); }));
    EXPECT_EQ(container.snapshot(gatedProvider).value.toInt(), 7);
    EXPECT_EQ(p.settledSignals, 1);
    g_providerGate = nullptr;
}

TEST(SettlednessSources, ABusyActionIsPendingUntilItsBodyEnds)
{
    // The action is never handed this probe, yet its work is expected on it, so the probe has to
    // exist before the action runs.
    Probe p;
    AsyncAction action;
    Gate gate;
    // The lambda is no coroutine itself; it only returns the gate's task, so the gate, not the
    // closure, must outlive the wait.
    std::function<QCoro::Task<>()> body = [&gate]() -> QCoro::Task<> { return gate.wait(); };
    QCoro::Task<bool> running = action.run(std::move(body));
    EXPECT_TRUE(action.busy());
    EXPECT_EQ(p.probe.pendingOf(SettleSource::action), 1);
    turnLoop();
    EXPECT_FALSE(p.probe.isSettled());
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return p.probe.isSettled(); }));
    EXPECT_FALSE(action.busy());
    EXPECT_EQ(p.settledSignals, 1);
}

TEST(SettlednessSources, DatabaseUnitsAndWatchRunsArePendingUntilTheirResultIsBack)
{
    TempDir dir;
    Probe p;
    auto database = db::openDatabaseFile(QDir(dir.path()).filePath(QStringLiteral("settle.sqlite")));
    p.probe.followDatabase(database);
    await(database->write([](db::Connection& c) {
        c.execute(QStringLiteral("CREATE TABLE settle_probe (x INTEGER)"));
        return true;
    }));
    // Declared before the watch, whose callback writes to it by reference: locals are destroyed in
    // reverse order, so the watch goes first.
    int delivered = 0;
    auto watch = database->watch([](db::Connection& c) { return c.select(QStringLiteral("SELECT 1"), {}).size(); },
                                 [&delivered](qsizetype) { ++delivered; }, nullptr, {QStringLiteral("settle_probe")});
    EXPECT_EQ(p.probe.pendingOf(SettleSource::watch), 1);
    ASSERT_TRUE(waitUntil([&] { return p.probe.isSettled(); }));
    EXPECT_EQ(delivered, 1);
    // Creating the table and the first watch run may already have signalled, so the write below is
    // measured against this baseline rather than against zero.
    const int settledBefore = p.settledSignals;

    QCoro::Task<bool> write = database->write([](db::Connection& c) {
        c.execute(QStringLiteral("INSERT INTO settle_probe (x) VALUES (1)"));
        return true;
    });
    EXPECT_EQ(p.probe.pendingOf(SettleSource::write), 1);
    EXPECT_FALSE(p.probe.isSettled());
    ASSERT_TRUE(waitUntil([&] { return p.probe.isSettled(); }));
    EXPECT_EQ(delivered, 2) << "the re-run after the write was pending too";
    // The count may not rest at zero across a turn between the write's end and the re-run it
    // triggers, or there would be two signals: delivered goes from 1 to 2 while the signal count
    // rises by just one.
    EXPECT_EQ(p.settledSignals, settledBefore + 1) << "the write and its watch re-run settle once";
    await(database->close());
}

} // namespace
} // namespace zm::test
