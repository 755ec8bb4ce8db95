// The provider container: lazy computation, watch and select edges,
// invalidation, no retry after an error, families, streams, stale results,
// teardown with waits still pending, and deferred delivery.
#include "features/framework/provider_container.h"
#include "support/test_support.h"

#include <QCoro/QCoroTimer>
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>

using namespace zm;
using namespace zm::fw;

namespace {

// Two fields, so that a test can change b while a select on a sees no difference.
struct Pair {
    int a = 0;
    int b = 0;
    bool operator==(const Pair&) const = default;
};

// Plain functions do the computing and have no object to count in, so the counts are globals.
// SetUp sets them back to zero before each test, except g_outerRuns, which its own test resets.
int g_sourceRuns = 0;
int g_doubleRuns = 0;
int g_disposals = 0;
int g_selectRuns = 0;
int g_failRuns = 0;
int g_familyRuns = 0;
int g_slowRuns = 0;
int g_streamSubscriptions = 0;
int g_streamUnsubscriptions = 0;
// Set while the stream is subscribed and empty otherwise, so tests use it both to send a value and
// to see that a subscription exists.
std::function<void(int)> g_emit;
std::function<void()> g_emitFailure;

// The provider is only a description; the value lives in the container. A new container therefore
// starts at 1 again, whatever an earlier test has set.
const Provider<int> counterState = stateProvider<int>(QStringLiteral("t.counter"), 1);
const Provider<Pair> pairState = stateProvider<Pair>(QStringLiteral("t.pair"), Pair{1, 1});

QCoro::Task<int> computeSource(Ref)
{
    ++g_sourceRuns;
    co_return 7;
}
const Provider<int> sourceProvider = futureProvider<int>(QStringLiteral("t.source"), &computeSource);

QCoro::Task<int> computeDouble(Ref ref)
{
    ++g_doubleRuns;
    const int v = co_await ref.watch(counterState);
    // Registered by each run for itself: when a run is replaced, its own step is called once, so
    // the count equals the number of replaced runs.
    ref.onDispose([] { ++g_disposals; });
    co_return v * 2;
}
const Provider<int> doubleProvider = futureProvider<int>(QStringLiteral("t.double"), &computeDouble);

int selectA(const Pair& p) { return p.a; }

QCoro::Task<int> computeSelect(Ref ref)
{
    ++g_selectRuns;
    // The edge hangs on the selected value: going from {1, 1} to {1, 9} selects 1 both times and
    // starts nothing.
    const int a = co_await ref.watchSelect(pairState, &selectA);
    co_return a + 100;
}
const Provider<int> selectProvider = futureProvider<int>(QStringLiteral("t.select"), &computeSelect);

QCoro::Task<int> computeFail(Ref)
{
    ++g_failRuns;
    throw std::runtime_error("broken");
    // Never reached, but the keyword makes this function a coroutine. The exception is then stored
    // in the task and thrown where the task is awaited, not out of the call itself.
    co_return 0;
}
const Provider<int> failProvider = futureProvider<int>(QStringLiteral("t.fail"), &computeFail);

QCoro::Task<QString> computeMember(Ref, qint64 key)
{
    ++g_familyRuns;
    co_return QStringLiteral("member %1").arg(key);
}
const FutureFamily<qint64, QString> memberFamily{QStringLiteral("t.member"), &computeMember};

QCoro::Task<int> computeSlow(Ref ref)
{
    // Kept in a local because a later run raises the global while this one sleeps. The first run
    // sleeps 80 ms and later ones 5 ms, so a second run started at once finishes first.
    const int run = ++g_slowRuns;
    co_await QCoro::sleepFor(std::chrono::milliseconds(run == 1 ? 80 : 5));
    // Comes after the wait, since the run may have been replaced in the meantime; a replaced run
    // ends here without a result.
    ref.throwIfStale();
    co_return run;
}
const Provider<int> slowProvider = futureProvider<int>(QStringLiteral("t.slow"), &computeSlow);

QCoro::Task<> subscribeStream(Ref ref)
{
    ++g_streamSubscriptions;
    // The function keeps a copy of ref, so values can still be sent long after this coroutine has
    // ended.
    g_emit = [ref](int v) { ref.emitValue(v); };
    g_emitFailure = [ref] { ref.emitError(std::make_exception_ptr(std::runtime_error("stream failed"))); };
    // Clearing both functions drops the refs of the ended subscription and lets a test wait for
    // the next one to set them again.
    ref.onDispose([] {
        ++g_streamUnsubscriptions;
        g_emit = nullptr;
        g_emitFailure = nullptr;
    });
    co_return;
}
const Provider<int> streamSource = streamProvider<int>(QStringLiteral("t.stream"), &subscribeStream);

int g_streamWatcherRuns = 0;
QCoro::Task<int> computeStreamWatcher(Ref ref)
{
    ++g_streamWatcherRuns;
    const int v = co_await ref.watch(streamSource);
    co_return v + 1;
}
const Provider<int> streamWatcher = futureProvider<int>(QStringLiteral("t.streamWatcher"), &computeStreamWatcher);

const Provider<bool> healthyState = stateProvider<bool>(QStringLiteral("t.healthy"), false);

QCoro::Task<int> computeFallible(Ref ref)
{
    // The dependency is watched before the throw, so a failed run still has the edge that starts
    // it again when healthyState changes.
    const bool healthy = co_await ref.watch(healthyState);
    if (!healthy)
        throw std::runtime_error("not yet");
    co_return 3;
}
const Provider<int> fallibleProvider = futureProvider<int>(QStringLiteral("t.fallible"), &computeFallible);

int g_outerRuns = 0;
QCoro::Task<int> computeOuter(Ref ref)
{
    ++g_outerRuns;
    // An error of the dependency is thrown from this co_await, so the run fails with the same
    // error and the line after it is not reached.
    const int v = co_await ref.watch(fallibleProvider);
    co_return v * 10;
}
const Provider<int> outerProvider = futureProvider<int>(QStringLiteral("t.outer"), &computeOuter);

// A computation that creates many elements before its first suspension, so
// the container's table grows while the element that runs it is being made.
std::vector<Provider<int>> manyStates()
{
    std::vector<Provider<int>> out;
    // Each state needs an id of its own, since elements are looked up by id. All start at 1, so
    // their sum is 200.
    for (int i = 0; i < 200; ++i)
        out.push_back(stateProvider<int>(QStringLiteral("t.many.%1").arg(i), 1));
    return out;
}
const std::vector<Provider<int>> g_manyStates = manyStates();

QCoro::Task<int> computeWide(Ref ref)
{
    int sum = 0;
    for (const Provider<int>& p : g_manyStates)
        sum += co_await ref.watch(p);
    co_return sum;
}
const Provider<int> wideProvider = futureProvider<int>(QStringLiteral("t.wide"), &computeWide);

class ProviderContainerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_sourceRuns = g_doubleRuns = g_disposals = g_selectRuns = g_failRuns = g_familyRuns = g_slowRuns = 0;
        g_streamSubscriptions = g_streamUnsubscriptions = g_streamWatcherRuns = 0;
        g_emit = nullptr;
        g_emitFailure = nullptr;
        container = std::make_unique<ProviderContainer>();
    }
    void TearDown() override
    {
        // Lets coroutines that are still sleeping or queued finish before their container goes.
        // The result is ignored: after two seconds teardown goes on regardless.
        test::waitUntil([&] { return container->isIdle(); }, 2000);
        container.reset();
    }
    // Lets queued resumes and recomputations run.
    void settle()
    {
        test::waitUntil([&] { return container->isIdle(); }, 2000);
    }

    std::unique_ptr<ProviderContainer> container;
};

} // namespace

TEST_F(ProviderContainerTest, ComputesNothingBeforeTheFirstReadAndCachesTheValue)
{
    EXPECT_EQ(g_sourceRuns, 0);
    // Defining a provider, or asking whether it exists, makes no element; the first read does.
    EXPECT_FALSE(container->exists(sourceProvider.id()));
    EXPECT_EQ(test::await(container->read(sourceProvider)), 7);
    EXPECT_EQ(test::await(container->read(sourceProvider)), 7);
    EXPECT_EQ(g_sourceRuns, 1);
    EXPECT_TRUE(container->exists(sourceProvider.id()));
}

TEST_F(ProviderContainerTest, AWatchedChangeDisposesAndRecomputesTheDependent)
{
    EXPECT_EQ(test::await(container->read(doubleProvider)), 2);
    container->setState(counterState, 5);
    settle();
    // The change replaced one run, the first, and its disposal step ran. The second run gives 5 *
    // 2 = 10.
    EXPECT_EQ(g_disposals, 1);
    EXPECT_EQ(test::await(container->read(doubleProvider)), 10);
    EXPECT_EQ(g_doubleRuns, 2);
    // Setting the same value again is no change.
    container->setState(counterState, 5);
    settle();
    EXPECT_EQ(g_doubleRuns, 2);
}

TEST_F(ProviderContainerTest, ASelectEdgeRecomputesOnlyWhenTheSelectedFieldChanges)
{
    EXPECT_EQ(test::await(container->read(selectProvider)), 101);
    // Only b changes, so the selected 1 stays and the run count must stay at 1. The next change
    // takes a to 4 and the result to 104.
    container->setState(pairState, Pair{1, 9});
    settle();
    EXPECT_EQ(g_selectRuns, 1);
    container->setState(pairState, Pair{4, 9});
    settle();
    EXPECT_EQ(test::await(container->read(selectProvider)), 104);
    EXPECT_EQ(g_selectRuns, 2);
}

TEST_F(ProviderContainerTest, InvalidationRecomputesAtOnceWhenWatchedElseOnTheNextRead)
{
    EXPECT_EQ(test::await(container->read(sourceProvider)), 7);
    container->invalidate(sourceProvider);
    // Nothing watches the source, so invalidating removes its element and leaves the run count
    // alone until the next read.
    EXPECT_FALSE(container->exists(sourceProvider.id()));
    EXPECT_EQ(g_sourceRuns, 1);
    EXPECT_EQ(test::await(container->read(sourceProvider)), 7);
    EXPECT_EQ(g_sourceRuns, 2);

    // A dependency that something watches restarts it at once.
    EXPECT_EQ(test::await(container->read(doubleProvider)), 2);
    // doubleProvider watches the counter, so it runs again without being read: the second run and
    // the disposal of the first are both there after settling.
    container->invalidate(counterState);
    settle();
    EXPECT_EQ(g_doubleRuns, 2);
    EXPECT_EQ(g_disposals, 1);
}

TEST_F(ProviderContainerTest, AnErrorStaysUntilInvalidatedWithoutRetry)
{
    EXPECT_THROW(test::await(container->read(failProvider)), std::runtime_error);
    // The second read gets the stored error; the run count of 1 shows that it did not compute
    // again.
    EXPECT_THROW(test::await(container->read(failProvider)), std::runtime_error);
    EXPECT_EQ(g_failRuns, 1);
    EXPECT_EQ(container->snapshot(failProvider).status, ProviderStatus::error);
    // The snapshot carries a general text for the user, not the "broken" of the exception.
    EXPECT_EQ(container->snapshot(failProvider).errorMessage, QStringLiteral("操作未完成，请重试。"));
    container->invalidate(failProvider);
    EXPECT_THROW(test::await(container->read(failProvider)), std::runtime_error);
    EXPECT_EQ(g_failRuns, 2);
}

TEST_F(ProviderContainerTest, ADependentThatFailedWithItsDependencyRecomputesWhenThatOneRecovers)
{
    g_outerRuns = 0;
    EXPECT_THROW(test::await(container->read(outerProvider)), std::runtime_error);
    EXPECT_EQ(container->snapshot(outerProvider).status, ProviderStatus::error);
    // The dependency recovers (its own dependency changed): the dependent,
    // which saw only its error, computes again without being asked.
    container->setState(healthyState, true);
    // The change travels two steps: healthyState lets fallibleProvider give 3, and that lets
    // outerProvider give 3 * 10 = 30. Each recomputation is started by the edge its failed run
    // left behind.
    settle();
    EXPECT_EQ(container->snapshot(outerProvider).status, ProviderStatus::data);
    EXPECT_EQ(test::await(container->read(outerProvider)), 30);
    EXPECT_EQ(g_outerRuns, 2);
}

TEST_F(ProviderContainerTest, FamilyMembersAreKeyedByValue)
{
    EXPECT_EQ(test::await(container->read(memberFamily(1))), QStringLiteral("member 1"));
    EXPECT_EQ(test::await(container->read(memberFamily(2))), QStringLiteral("member 2"));
    EXPECT_EQ(test::await(container->read(memberFamily(1))), QStringLiteral("member 1"));
    // Three reads but two keys: the second read of member 1 finds the element of the first.
    EXPECT_EQ(g_familyRuns, 2);
    // A member's id is the family's name, a # and the key, so equal keys lead to the same element.
    EXPECT_TRUE(container->exists(QStringLiteral("t.member#2")));
    EXPECT_FALSE(container->exists(QStringLiteral("t.member#3")));
}

TEST_F(ProviderContainerTest, AStreamRecomputesItsWatcherOnEveryValueAndUnsubscribesOnDisposal)
{
    // Taking the snapshot starts the watcher, which in turn subscribes the stream. No value has
    // come yet, so it is loading.
    ProviderSnapshot first = container->snapshot(streamWatcher);
    EXPECT_EQ(first.status, ProviderStatus::loading);
    // The functions must be set before they are called, as calling an empty std::function throws.
    ASSERT_TRUE(test::waitUntil([] { return bool(g_emit); }));
    g_emit(1);
    EXPECT_EQ(test::await(container->read(streamWatcher)), 2);
    g_emit(5);
    settle();
    EXPECT_EQ(test::await(container->read(streamWatcher)), 6);
    // The first run was still waiting when 1 arrived and ended with it; the value 5 caused the
    // second. The stream itself was subscribed once for both.
    EXPECT_EQ(g_streamWatcherRuns, 2);
    EXPECT_EQ(g_streamSubscriptions, 1);

    container->invalidate(streamSource);
    // The disposal step has already run when invalidate returns, so the wait below can only be
    // ended by the new subscription.
    EXPECT_EQ(g_streamUnsubscriptions, 1);
    ASSERT_TRUE(test::waitUntil([] { return bool(g_emit); }));
    g_emit(8);
    EXPECT_EQ(test::await(container->read(streamWatcher)), 9);
    EXPECT_EQ(g_streamSubscriptions, 2);
}

TEST_F(ProviderContainerTest, AStreamDeliveringTheValueItShowsTellsNobody)
{
    ASSERT_EQ(container->snapshot(streamWatcher).status, ProviderStatus::loading);
    ASSERT_TRUE(test::waitUntil([] { return bool(g_emit); }));
    g_emit(3);
    EXPECT_EQ(test::await(container->read(streamWatcher)), 4);
    int told = 0;
    // Added after the value 3 has arrived. Listening does not report the value already there, so
    // told starts from 0.
    const quint64 handle = container->listen(streamSource.def, [&told] { ++told; });

    // The same value again: no listener call, no new computation.
    g_emit(3);
    settle();
    EXPECT_EQ(told, 0);
    EXPECT_EQ(g_streamWatcherRuns, 1);

    // Another value, then the first again: each one a change.
    g_emit(4);
    // Settling between the two values keeps them apart as two changes: two calls, and two more
    // runs on top of the first.
    settle();
    g_emit(3);
    settle();
    EXPECT_EQ(told, 2);
    EXPECT_EQ(test::await(container->read(streamWatcher)), 4);
    EXPECT_EQ(g_streamWatcherRuns, 3);

    // After a failure, the value it held before is news again.
    g_emitFailure();
    settle();
    EXPECT_EQ(container->snapshot(streamWatcher).status, ProviderStatus::error);
    g_emit(3);
    settle();
    // Two calls from before, one for the failure and one for the 3 after it. Equality with the
    // last value counts only while that value is being shown.
    EXPECT_EQ(told, 4);
    EXPECT_EQ(test::await(container->read(streamWatcher)), 4);
    container->unlisten(handle);
}

TEST_F(ProviderContainerTest, AResultOfAReplacedComputationIsDropped)
{
    ProviderSnapshot s = container->snapshot(slowProvider);
    EXPECT_EQ(s.status, ProviderStatus::loading);
    // Run 1 is now asleep for 80 ms without an element to publish to. The read below starts run 2,
    // which returns its own number.
    container->invalidate(slowProvider);
    EXPECT_EQ(test::await(container->read(slowProvider)), 2);
    // The first run finishes later and must not overwrite the newer value.
    test::waitUntil([] { return false; }, 120);
    EXPECT_EQ(test::await(container->read(slowProvider)), 2);
}

TEST_F(ProviderContainerTest, AWaitPendingAtTeardownEndsWithContainerDisposed)
{
    bool disposed = false;
    bool done = false;
    // The pointers are parameters and not captures: a coroutine copies its parameters into its
    // frame, while captures would stay in the lambda object.
    auto waiter = [](ProviderContainer* c, bool* disposedOut, bool* doneOut) -> QCoro::Task<> {
        try {
            co_await c->read(streamSource);
        } catch (const ContainerDisposed&) {
            *disposedOut = true;
        }
        *doneOut = true;
    };
    QCoro::Task<> task = waiter(container.get(), &disposed, &done);
    EXPECT_FALSE(done);
    container.reset();
    // No event loop turn lies between the reset and this check, so destroying the container itself
    // must have resumed the waiter to its end.
    EXPECT_TRUE(done);
    EXPECT_TRUE(disposed);
    EXPECT_EQ(g_streamUnsubscriptions, 1);
    // TearDown asks the container whether it is idle, so there has to be one.
    container = std::make_unique<ProviderContainer>();
}

TEST_F(ProviderContainerTest, ListeningToAComputationThatCreatesManyElementsKeepsItsOwnElement)
{
    int calls = 0;
    // The first run adds 200 elements while the entry for wideProvider is still being set up. A
    // reference into the table held across that run could be left dangling when the table grows.
    container->listen(wideProvider.def, [&] { ++calls; });
    settle();
    EXPECT_EQ(test::await(container->read(wideProvider)), 200);
    // One of the 200 states goes from 1 to 2, so the sum becomes 201. This shows that the edges
    // made during the first run lead to the right element.
    container->setState(g_manyStates[150], 2);
    settle();
    EXPECT_EQ(test::await(container->read(wideProvider)), 201);
    EXPECT_GE(calls, 1);
}

TEST_F(ProviderContainerTest, DeferredDeliveryQueuesListenersAndRecomputationsInOrderAndCountsAsPending)
{
    EXPECT_EQ(test::await(container->read(doubleProvider)), 2);
    QStringList calls;
    const quint64 onCounter = container->listen(counterState.def, [&] { calls << QStringLiteral("counter"); });
    const quint64 onDouble = container->listen(doubleProvider.def, [&] {
        // The listener gets no argument and has to look up the state itself. A dependent may be
        // reported twice, as loading and then with its value, so the text tells the two apart.
        const ProviderSnapshot s = container->snapshot(doubleProvider, false);
        calls << (s.status == ProviderStatus::data ? QStringLiteral("double %1").arg(s.value.toInt())
                                                   : QStringLiteral("double loading"));
    });
    settle();
    calls.clear();
    // Runs are compared with this count, as the read above has already caused one.
    const int runsBefore = g_doubleRuns;

    container->beginDeferredDelivery();
    // Two changes of one provider within the bracket: the state ends at 4, and the listener must
    // hear of it once, not twice.
    container->setState(counterState, 3);
    container->setState(counterState, 4);
    container->invalidate(sourceProvider);
    // Ending the bracket delivers nothing by itself; the queue is worked off later by the event
    // loop.
    container->endDeferredDelivery();
    // Nothing was called or recomputed yet; the state itself moved, the
    // dependent reads as loading with its last value, and the work counts
    // as pending until it has been delivered.
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(g_doubleRuns, runsBefore);
    EXPECT_EQ(container->snapshot(counterState, false).value.toInt(), 4);
    const ProviderSnapshot waiting = container->snapshot(doubleProvider, false);
    EXPECT_EQ(waiting.status, ProviderStatus::loading);
    EXPECT_EQ(waiting.value.toInt(), 2);
    EXPECT_TRUE(container->hasQueuedDeliveries());
    EXPECT_FALSE(container->isIdle());
    EXPECT_GT(container->pendingWork()->count(), 0);

    // A read waits for the queued computation; each listener is called once
    // for its changes, in the order they were queued, the dependent once.
    EXPECT_EQ(test::await(container->read(doubleProvider)), 8);
    settle();
    // One run for both changes, and it saw the final state: 4 * 2 = 8.
    EXPECT_EQ(g_doubleRuns, runsBefore + 1);
    ASSERT_GE(calls.size(), 2);
    EXPECT_EQ(calls.first(), QStringLiteral("counter"));
    EXPECT_EQ(calls.count(QStringLiteral("counter")), 1);
    EXPECT_EQ(calls.last(), QStringLiteral("double 8"));
    EXPECT_FALSE(container->hasQueuedDeliveries());
    EXPECT_EQ(container->pendingWork()->count(), 0);

    // Once delivered, changes are delivered at once again.
    calls.clear();
    container->setState(counterState, 5);
    // There is no settling before this check: outside a bracket the listener is called within
    // setState.
    EXPECT_EQ(calls.first(), QStringLiteral("counter"));
    container->unlisten(onCounter);
    container->unlisten(onDouble);
}

TEST_F(ProviderContainerTest, DeferredDeliverySpreadsTheQueueOverTurnsOfTheLoop)
{
    // A slice of no time: one delivery per turn of the event loop.
    container->setDeliverySliceNs(0);
    std::vector<quint64> handles;
    int calls = 0;
    for (const Provider<int>& p : g_manyStates)
        handles.push_back(container->listen(p.def, [&] { ++calls; }));
    // Work caused by adding the listeners is finished first and the count reset, so only the
    // queued deliveries are counted below.
    settle();
    calls = 0;
    container->beginDeferredDelivery();
    for (const Provider<int>& p : g_manyStates)
        container->setState(p, 7);
    container->endDeferredDelivery();
    int turns = 0;
    // The limit of 1000 turns ends the loop if the queue never empties; 200 deliveries at one a
    // turn stay well below it.
    while (container->hasQueuedDeliveries() && turns < 1000) {
        const int before = calls;
        QCoreApplication::processEvents();
        // Holds for every single turn, while the checks after the loop cover the total: all 200
        // listeners called, in no fewer than 200 turns.
        EXPECT_LE(calls - before, 1);
        ++turns;
    }
    EXPECT_EQ(calls, int(g_manyStates.size()));
    EXPECT_GE(turns, int(g_manyStates.size()));
    for (quint64 h : handles)
        container->unlisten(h);
}
