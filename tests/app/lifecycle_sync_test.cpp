// The lifecycle sync: chores in phase order, each alone with its errors
// swallowed, single flight with exactly one further non-initial pass, and
// the start-up gate released after the first critical phase.
#include "app/lifecycle_sync.h"
#include "support/test_support.h"

#include <QCoro/QCoroTimer>
#include <gtest/gtest.h>

using namespace zm;

namespace {

// Runs the sync with chores that write down, as they start, their name, the kind of pass and the
// critical and input-blocked flags, so that one list comparison checks order and state together.
// Each such chore then sleeps a little, which spreads a pass over several turns of the event loop;
// tests wait for the end of the pass before they read the journal. The journal is shared by
// pointer and has to outlive the chores writing to it.
struct Journal {
    QStringList entries;
};

// Builds a chore holding plain pointers to the journal and the sync, both of which must still
// exist when it starts.
LifecycleChore chore(const QString& name, ChorePhase phase, Journal* journal, LifecycleSync* sync, bool fails = false)
{
    return LifecycleChore{
        name, phase, [=](bool initial) -> QCoro::Task<> {
            // Written before the first suspension, so the flags are those at the chore's start, as
            // in "rates:initial:critical:blocked".
            journal->entries.append(
                QStringLiteral("%1:%2:%3:%4")
                    .arg(name)
                    .arg(initial ? QStringLiteral("initial") : QStringLiteral("later"))
                    .arg(sync->criticalPhase() ? QStringLiteral("critical") : QStringLiteral("-"))
                    .arg(sync->startupInputBlocked() ? QStringLiteral("blocked") : QStringLiteral("open")));
            // The suspension would let a second chore start in between if the sync did not wait
            // for each one, and it makes the failure below arrive through the awaited task.
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            if (fails)
                throw Failure(FailureCode::storageUnavailable, QStringLiteral("chore failed"));
        }};
}

} // namespace

TEST(LifecycleSync, RunsTheChoresInPhaseOrderAndSwallowsTheirErrors)
{
    LifecycleSync sync;
    Journal journal;
    bool catchUpDone = false;
    // Given out of phase order on purpose: the closing chore comes first here and must run last.
    // The two catch-up chores keep the order of this list.
    sync.setChores({
        chore(QStringLiteral("reminders"), ChorePhase::closing, &journal, &sync),
        chore(QStringLiteral("periodic"), ChorePhase::catchUp, &journal, &sync, true),
        chore(QStringLiteral("mcp"), ChorePhase::beforeCritical, &journal, &sync),
        chore(QStringLiteral("rates"), ChorePhase::critical, &journal, &sync, true),
        chore(QStringLiteral("instalments"), ChorePhase::catchUp, &journal, &sync),
    });
    // Expected after the last catch-up chore and before the closing one, even though "periodic"
    // fails.
    sync.setOnInitialCatchUpDone([&] {
        catchUpDone = true;
        journal.entries.append(QStringLiteral("catch-up done"));
    });
    EXPECT_TRUE(sync.startupInputBlocked());
    sync.run(true);
    ASSERT_TRUE(test::waitUntil([&] { return !sync.running(); }));
    // "rates" throws in the critical phase, yet input is open from the next phase on: a failed
    // chore must not keep the user locked out.
    EXPECT_EQ(journal.entries,
              (QStringList{
                  QStringLiteral("mcp:initial:-:blocked"),
                  QStringLiteral("rates:initial:critical:blocked"),
                  QStringLiteral("periodic:initial:-:open"),
                  QStringLiteral("instalments:initial:-:open"),
                  QStringLiteral("catch-up done"),
                  QStringLiteral("reminders:initial:-:open"),
              }));
    EXPECT_TRUE(catchUpDone);
    EXPECT_FALSE(sync.criticalPhase());
}

TEST(LifecycleSync, CallsDuringAPassAskForExactlyOneMoreNonInitialPass)
{
    LifecycleSync sync;
    Journal journal;
    sync.setChores({chore(QStringLiteral("scheduler"), ChorePhase::critical, &journal, &sync)});
    int catchUps = 0;
    sync.setOnInitialCatchUpDone([&] { ++catchUps; });
    sync.run(true);
    // Three calls during the first pass collapse into one further pass, which gives two journal
    // entries and not four.
    sync.run(false);
    sync.run(false);
    sync.run(false);
    ASSERT_TRUE(test::waitUntil([&] { return !sync.running(); }));
    // The second pass runs its critical phase with input open: the gate is not closed again once
    // released.
    EXPECT_EQ(journal.entries,
              (QStringList{QStringLiteral("scheduler:initial:critical:blocked"),
                           QStringLiteral("scheduler:later:critical:open")}));
    // The callback belongs to the initial pass, so the rerun does not call it.
    EXPECT_EQ(catchUps, 1);
}

TEST(LifecycleSync, ASyncDestroyedWhileAChoreRunsRunsNothingAfterIt)
{
    // Held by pointer so that it can be destroyed while its chore is suspended.
    auto sync = std::make_unique<LifecycleSync>();
    Journal journal;
    bool chorePending = false;
    bool choreEnded = false;
    int announced = 0;
    LifecycleChore slow{QStringLiteral("rates"), ChorePhase::critical, [&](bool) -> QCoro::Task<> {
                            chorePending = true;
                            co_await QCoro::sleepFor(std::chrono::milliseconds(30));
                            choreEnded = true;
                        }};
    // These two hold the raw pointer to the sync and would read a destroyed object if they started
    // after the reset.
    sync->setChores({slow, chore(QStringLiteral("periodic"), ChorePhase::catchUp, &journal, sync.get()),
                     chore(QStringLiteral("reminders"), ChorePhase::closing, &journal, sync.get())});
    sync->setOnInitialCatchUpDone([&] { journal.entries.append(QStringLiteral("catch-up done")); });
    QObject::connect(sync.get(), &LifecycleSync::passFinished, [&] { ++announced; });
    QObject::connect(sync.get(), &LifecycleSync::idle, [&] { ++announced; });
    sync->run(true);
    ASSERT_TRUE(test::waitUntil([&] { return chorePending; }));
    sync.reset();
    // The chore already running goes on to its end without the sync; what must not happen is
    // anything after it.
    ASSERT_TRUE(test::waitUntil([&] { return choreEnded; }));
    test::waitUntil([] { return false; }, 30); // room for anything that would still run
    EXPECT_TRUE(journal.entries.isEmpty());
    EXPECT_EQ(announced, 0);
}

TEST(LifecycleSync, WhenIdleWaitsForThePassInFlightAndItsRerun)
{
    LifecycleSync sync;
    Journal journal;
    // No critical chore exists here, and input is still open by the catch-up phase: passing the
    // critical phase releases the gate, even when it is empty.
    sync.setChores({chore(QStringLiteral("drain"), ChorePhase::catchUp, &journal, &sync)});
    // Idle already: returns at once.
    test::await(sync.whenIdle());
    sync.run(true);
    sync.run(false);
    // Must return only after the queued rerun too, hence running() is checked right away, without
    // a further wait.
    test::await(sync.whenIdle());
    EXPECT_FALSE(sync.running());
    EXPECT_EQ(journal.entries,
              (QStringList{QStringLiteral("drain:initial:-:open"), QStringLiteral("drain:later:-:open")}));
}
