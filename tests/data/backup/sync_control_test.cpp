/*
 * Exercises the counters and watchers a backup service and its sync engine use to track running
 * work, against a local fixture database. Raising and lowering the active sync count drives both
 * the in-progress events and the wait for settling, while the scope wrappers raise a depth for as
 * long as the task given to them runs. The last test stores a conflict summary in the sync cursor
 * and checks when an inspection returns it and when it builds a new comparison.
 */
#include "data/backup/local_backup_fixture.h"
#include "support/failure_expect.h"

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

#include <chrono>

namespace zm::test {
namespace {

// The watcher reports changes of state, not of count: 0 to 1 gives true, 1 to 2 and 2 to 1 give
// nothing, 1 to 0 gives false.
TEST(SyncControlTest, OverlappingRunsEmitTrueOnceAndFalseOnce)
{
    LocalBackupFixture f;
    QList<bool> events;
    auto watch = f.service->syncEngine().watchSyncInProgress([&](bool on) { events << on; });
    // Subscribing calls the callback at once with the current state, so the list already holds one
    // false before any run starts.
    EXPECT_EQ(events, (QList<bool>{false}));
    f.service->syncEngine().raiseActiveSyncCount();
    f.service->syncEngine().raiseActiveSyncCount(); // a second run queued behind the first
    f.service->syncEngine().lowerActiveSyncCount();
    EXPECT_EQ(f.service->syncEngine().activeSyncCount(), 1);
    f.service->syncEngine().lowerActiveSyncCount();
    f.service->syncEngine().lowerActiveSyncCount(); // never below 0
    EXPECT_EQ(f.service->syncEngine().activeSyncCount(), 0);
    EXPECT_EQ(events, (QList<bool>{false, true, false}));

    // A subscriber that arrives during a run hears true first.
    f.service->syncEngine().raiseActiveSyncCount();
    QList<bool> late;
    auto lateWatch = f.service->syncEngine().watchSyncInProgress([&](bool on) { late << on; });
    EXPECT_EQ(late, (QList<bool>{true}));
    f.service->syncEngine().lowerActiveSyncCount();
    EXPECT_EQ(late, (QList<bool>{true, false}));
}

TEST(SyncControlTest, WaitingForSettleReturnsAtOnceOrWhenTheLastRunEnds)
{
    LocalBackupFixture f;
    // With a count of 0 the wait must complete by itself; nothing later in the test would wake it
    // here.
    test::await(f.service->syncEngine().waitForActiveSyncToSettle());

    f.service->syncEngine().raiseActiveSyncCount();
    bool settled = false;
    // The coroutine takes its data as parameters, which are copied into its frame. Captures would
    // live in the lambda object instead and have to outlive the suspended task.
    auto wait = [](backup::ZorvelBackupService* service, bool* done) -> QCoro::Task<> {
        co_await service->syncEngine().waitForActiveSyncToSettle();
        *done = true;
    };
    QCoro::Task<> waiting = wait(f.service.get(), &settled);
    // Runs the event loop for a moment, so a wait that ended too early would have had the chance
    // to set the flag.
    test::await(QCoro::sleepFor(std::chrono::milliseconds(10)));
    EXPECT_FALSE(settled);
    f.service->syncEngine().lowerActiveSyncCount();
    test::await(std::move(waiting));
    EXPECT_TRUE(settled);
}

TEST(SyncControlTest, ScopesLowerTheirCountersOnEveryPath)
{
    LocalBackupFixture f;
    // Starts at -1, a value neither depth can give, so the later check for 1 also proves that the
    // task ran.
    int depthInside = -1;
    std::function<QCoro::Task<>()> failing = [&]() -> QCoro::Task<> {
        depthInside = f.service->silentMaintenanceDepth();
        // The co_return after the throw makes the lambda a coroutine, so the failure travels
        // through the awaited task rather than out of the plain call.
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("失败"));
        co_return;
    };
    test::expectFailure([&] { test::await(f.service->runInSilentMaintenanceScope(failing)); },
                        FailureCode::storageUnavailable, QStringLiteral("失败"));
    EXPECT_EQ(depthInside, 1);
    EXPECT_EQ(f.service->silentMaintenanceDepth(), 0);

    // Table changes made inside the scope are delivered while it is marked.
    QList<int> depthsSeen;
    // Declared after depthsSeen and so destroyed before it, which cuts the connection before the
    // list its slot writes to is gone.
    QObject receiver;
    QObject::connect(f.database.get(), &db::AppDatabase::tablesUpdated, &receiver,
                     [&](const QSet<QString>&) { depthsSeen << f.service->backgroundCaptureDepth(); });
    std::function<QCoro::Task<>()> capture = [&]() -> QCoro::Task<> {
        ledger::RecordDraft draft;
        draft.money = Money::minor(500);
        draft.bookId = 1;
        draft.recordTime = 1709622489000;
        draft.categoryId = 1;
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        co_await f.ledgerService->createRecord(id, draft);
    };
    test::await(f.service->runInBackgroundCaptureScope(capture));
    ASSERT_FALSE(depthsSeen.isEmpty());
    // Compares with a list of the same length filled with 1, so the number of notifications is
    // free but their depth is not.
    EXPECT_EQ(depthsSeen, QList<int>(depthsSeen.size(), 1));
    EXPECT_EQ(f.service->backgroundCaptureDepth(), 0);
}

TEST(SyncControlTest, AttachedSchedulersNeverCountBelowZero)
{
    LocalBackupFixture f;
    f.service->syncEngine().registerAttachedScheduler();
    EXPECT_TRUE(f.service->syncEngine().hasDirtyTrackingSubscription());
    f.service->syncEngine().unregisterAttachedScheduler();
    f.service->syncEngine().unregisterAttachedScheduler();
    EXPECT_EQ(f.service->syncEngine().attachedSchedulerCount(), 0);
    EXPECT_FALSE(f.service->syncEngine().hasDirtyTrackingSubscription());
    // One registration after the surplus unregister must give 1; a count that had slipped to -1
    // would give 0.
    f.service->syncEngine().registerAttachedScheduler();
    EXPECT_EQ(f.service->syncEngine().attachedSchedulerCount(), 1);

    int resets = 0;
    auto listener = f.service->syncEngine().watchManualResetSignals([&] { ++resets; });
    f.service->syncEngine().emitManualResetSignal();
    EXPECT_EQ(resets, 1);
    f.service->abortActiveRemoteSessions(); // no cached targets: nothing to close
}

sync::CloudSyncHead conflictHeadAt(qint64 revision)
{
    sync::CloudSyncHeadFields fields;
    fields.revision = revision;
    fields.dataSha256 = QString(64, QLatin1Char('c'));
    fields.databasePath = sync::buildCloudSyncRevisionPath(fields.dataSha256, revision);
    fields.deviceId = QStringLiteral("other");
    fields.recordCount = 42;
    return sync::CloudSyncHead(fields);
}

TEST(SyncControlTest, ConflictInspectionFallsBackToTheStoredSummaryOfThatRevision)
{
    LocalBackupFixture f; // no backend: the store is out of reach
    // One real record makes a fresh local count 1, which can't be mistaken for the 5 in the stored
    // summary.
    f.saveRecord(800);
    sync::SyncConflictComparison stored;
    stored.remoteRevision = 7;
    stored.remoteRecordCount = 99;
    stored.localRecordCount = 5;
    sync::LocalSyncCursor cursor;
    cursor.lastConflictSummaryJson = jsontext::dump(stored.toJson());
    test::await(f.service->syncEngine().saveSyncCursor(cursor));

    sync::CloudSyncOutcome atSeven;
    atSeven.status = sync::CloudSyncStatus::conflict;
    atSeven.head = conflictHeadAt(7);
    // The stored summary is for revision 7, as is this head, so it comes back whole, 99 remote
    // records included, although the head itself says 42.
    EXPECT_EQ(test::await(f.service->syncEngine().inspectCurrentConflictComparison(atSeven)), stored);
    EXPECT_EQ(test::await(f.service->syncEngine().inspectCurrentConflictComparison(std::nullopt)), stored);

    // Revision 8 doesn't match the stored 7, so the comparison takes 42 from the head and 1 from
    // the local table.
    sync::CloudSyncOutcome atEight = atSeven;
    atEight.head = conflictHeadAt(8);
    const sync::SyncConflictComparison localOnly =
        test::await(f.service->syncEngine().inspectCurrentConflictComparison(atEight));
    EXPECT_EQ(localOnly.remoteRevision, 8);
    EXPECT_EQ(localOnly.remoteRecordCount, 42);
    EXPECT_EQ(localOnly.localRecordCount, 1);
}

} // namespace
} // namespace zm::test
