// The backup and sync scheduler over a real service, its database file and
// in-memory stores, with a fake clock and minutes of a few milliseconds:
// which table changes arm the idle jobs, the burst that gives one backup,
// the scopes, the replacement, focus syncs, the conflict digest and the
// conflict that cancels the cloud idle job, the idle
// minutes changed while a change waits, the pending slot, the backoff and
// its stream, and dispose.
#include <gtest/gtest.h>

#include "data/backup/backup_sync_scheduler.h"
#include "data/backup/local_backup_fixture.h"

#include <QCoro/QCoroTimer>

#include <QElapsedTimer>

namespace zm::backup {
namespace {

using sync::AutoTriggerSource;
using sync::CloudBackendType;
using sync::SyncBackoffState;

// A minute of the fake clock, which only `advance` moves. Timers run on real time with
// `Timing::minute` instead: in a harness of 50 ms minutes, an idle period of 5 minutes is a timer
// of 250 ms but an age of 300000 ms.
constexpr qint64 kMinuteMs = 60000;

// The in-memory store whose sessions fail with `failure` while it is set.
class FailingStore final : public sync::InMemoryCloudStore {
public:
    using sync::InMemoryCloudStore::InMemoryCloudStore;
    // Stays set after a throw, so session after session fails the same way until a test resets it.
    // Empty lets sessions through to the in-memory store.
    std::optional<Failure> failure;
    int sessions = 0;
    QCoro::Task<> runSession(SessionBody body) override
    {
        // Counted before the throw, so failed attempts count too. An unchanged count therefore
        // proves that no attempt was made.
        ++sessions;
        if (failure)
            throw *failure;
        co_await sync::InMemoryCloudStore::runSession(std::move(body));
    }
};

// Spins the event loop for `ms`.
void spin(int ms)
{
    // The predicate is never true, so the wait runs its full length while timers and queued
    // signals are delivered. The fake clock does not move.
    test::waitUntil([] { return false; }, ms);
}

// One device: its own database, service and scheduler, with the callbacks collecting results in
// the vectors. The callbacks hold `this`, so a harness must stay where it was built. Two harnesses
// sharing one store play two devices.
struct SchedulerHarness {
    // `minute` is the real length of a scheduler minute. Short ones let timers fire within a test;
    // 10000 ms keeps them from firing, so whatever runs was started by a hook or a settings
    // change.
    explicit SchedulerHarness(std::chrono::milliseconds minute = std::chrono::milliseconds(40))
    {
        // Default member initialisers run before this body, so `store` already exists although it
        // is declared after `f`.
        f.webDavStore = store;
        // The empty deleter makes this a non-owning pointer: the fixture still owns the service,
        // and a job holding a copy does not keep it alive. That is why the destructor waits for
        // the jobs.
        service = std::shared_ptr<ZorvelBackupService>(f.service.get(), [](ZorvelBackupService*) {});
        BackupSyncScheduler::Timing timing;
        timing.minute = minute;
        // Without jitter the backoff delay is exact, which lets a test compare the whole backoff
        // state, retry time included.
        timing.jitterPermille = [] { return 0; };
        timing.exitLimit = std::chrono::milliseconds(5000);
        BackupSyncDriver::Callbacks callbacks;
        callbacks.onLocalBackupCreated = [this](BackupFileMetadata m) { localBackups.push_back(m); };
        callbacks.onCloudBackupCreated = [this](BackupFileMetadata m) { cloudBackups.push_back(m); };
        callbacks.onCloudSyncOutcome = [this](sync::CloudSyncOutcome o) { outcomes.push_back(o); };
        scheduler = BackupSyncScheduler::create(service, callbacks, timing);
    }
    ~SchedulerHarness()
    {
        // Disposing comes first so that no new job starts. Jobs that still run hold their own
        // reference to the scheduler, so a use count of 1 means that only the harness is left.
        test::await(scheduler->dispose());
        // Jobs still running end before the service goes.
        test::waitUntil([this] { return scheduler.use_count() == 1; }, 5000);
        // Members are destroyed in reverse order, so without this reset the result vectors would
        // go before the scheduler whose callbacks write to them.
        scheduler.reset();
    }

    // Builds on a default policy, not the stored one: a field left out of `change` falls back to
    // its default. `cloud` differs, as it changes the stored settings and keeps the other fields.
    void policy(sync::LocalAutoBackupPolicyChange change)
    {
        test::await(
            f.service->cloudSettings().saveLocalAutoBackupPolicy(sync::LocalAutoBackupPolicy().copyWith(change)));
    }
    // WebDAV configured and selected, with the given triggers.
    void cloud(sync::CloudSyncSettingsChange change)
    {
        // Comes before the settings are read, so that the copy saved below starts from the
        // configured state.
        f.configureWebDav();
        change.backend = CloudBackendType::webdav;
        const sync::CloudSyncSettings settings = test::await(f.service->cloudSettings().getCloudSyncSettings());
        test::await(f.service->cloudSettings().saveCloudSyncSettings(settings.copyWith(change)));
    }
    void start()
    {
        test::await(scheduler->start());
        // The watches deliver through the event loop. A change sent before their first values
        // arrive could meet a scheduler that does not know its settings yet.
        spin(5); // the first values of the watches
    }
    // Emits the signal without writing anything, so the data and its digest stay the same. Tests
    // that need changed data call `saveRecord`.
    void changed(QSet<QString> tables) { emit f.database->tablesUpdated(tables); }
    // The same change as the database announces a write of `tables`.
    void announced(QSet<QString> tables) { f.database->notifyUpdates(tables); }
    void advance(qint64 ms) { f.clockMs += ms; }

    // Declared first and so destroyed last: the service and database it owns outlast the other
    // members.
    test::LocalBackupFixture f;
    std::shared_ptr<FailingStore> store = std::make_shared<FailingStore>(QStringLiteral("dav"));
    std::shared_ptr<ZorvelBackupService> service;
    std::shared_ptr<BackupSyncScheduler> scheduler;
    std::vector<BackupFileMetadata> localBackups;
    std::vector<BackupFileMetadata> cloudBackups;
    std::vector<sync::CloudSyncOutcome> outcomes;
};

// Ten table sets, each sent in two ways through one scheduler. A quiet table is ignored only
// inside its own scope, and one other table in the set is enough to arm: `currency` and `budget`
// stay quiet in silent maintenance, but adding `record` arms both jobs.
TEST(BackupSyncSchedulerTest, OnlyBusinessTablesOutsideTheQuietScopesArmTheIdleJobs)
{
    SchedulerHarness h;
    h.policy({.backupOnIdle = true});
    h.cloud({.syncOnIdle = true});
    h.start();
    struct Case {
        const char* name;
        QSet<QString> tables;
        // How the change is wrapped: `silent` and `capture` run it inside a service scope,
        // `replacing` raises the replace depth around it, and `none` sends it bare.
        enum Scope { none, silent, capture, replacing } scope;
        // One expectation for both the local and the cloud idle job.
        bool arms;
    };
    const std::vector<Case> cases{
        {"preferences only", {QStringLiteral("zm_preference")}, Case::none, false},
        {"journal and preferences",
         {QStringLiteral("zm_write_command"), QStringLiteral("zm_preference")},
         Case::none,
         false},
        {"record", {QStringLiteral("record"), QStringLiteral("zm_preference")}, Case::none, true},
        {"rates in silent maintenance", {QStringLiteral("currency"), QStringLiteral("budget")}, Case::silent, false},
        {"rates and records in silent maintenance",
         {QStringLiteral("currency"), QStringLiteral("budget"), QStringLiteral("record")},
         Case::silent,
         true},
        {"currency outside the scope", {QStringLiteral("currency")}, Case::none, true},
        {"captures in a capture scope", {QStringLiteral("auto_map")}, Case::capture, false},
        {"captures and records in a capture scope",
         {QStringLiteral("auto_map"), QStringLiteral("record")},
         Case::capture,
         true},
        {"record while data is replaced", {QStringLiteral("record")}, Case::replacing, false},
        {"record in two spellings", {QStringLiteral("Record"), QStringLiteral("record")}, Case::none, true},
    };
    // The signal emitted by other code, and the database's own announcement
    // (whose list of names the scheduler reads instead of the set).
    for (const bool byDatabase : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (byDatabase ? ", announced by the database" : ", signal emitted"));
            // The cases share one harness, so a job armed by the case before would hide a change
            // that fails to arm. The assertion below checks that the reset worked.
            test::await(h.scheduler->onDesktopExitRequested()); // cancels both idle jobs
            ASSERT_FALSE(h.scheduler->snapshot().localIdleArmed);
            const std::function<void()> change = [&h, &c, byDatabase] {
                if (byDatabase)
                    h.announced(c.tables);
                else
                    h.changed(c.tables);
            };
            // The closure is kept in a named variable because the coroutine uses its captures
            // after the call that created it. `test::await` ends before either closure leaves the
            // loop body.
            std::function<QCoro::Task<>()> changeInside = [&change]() -> QCoro::Task<> {
                change();
                co_return;
            };
            switch (c.scope) {
            case Case::none: change(); break;
            case Case::silent: test::await(h.f.service->runInSilentMaintenanceScope(changeInside)); break;
            case Case::capture: test::await(h.f.service->runInBackgroundCaptureScope(changeInside)); break;
            case Case::replacing:
                // The depth is raised only around the change, so the scheduler has to look at it
                // while the signal is delivered; by the time of the checks it is back down.
                h.f.service->raiseReplaceInProgressDepth();
                change();
                h.f.service->lowerReplaceInProgressDepth();
                break;
            }
            EXPECT_EQ(h.scheduler->snapshot().localIdleArmed, c.arms);
            EXPECT_EQ(h.scheduler->snapshot().cloudIdleArmed, c.arms);
            // A capture that does not arm leaves its time for the next resume. Captures together
            // with `record` arm at once and leave none, and a change in silent maintenance leaves
            // no trace at all.
            EXPECT_EQ(h.scheduler->snapshot().deferredChangeAtMs.has_value(), c.scope == Case::capture && !c.arms);
        }
    }
}

TEST(BackupSyncSchedulerTest, ABurstOfRecordChangesGivesOneBackupAnIdlePeriodAfterTheLast)
{
    SchedulerHarness h(std::chrono::milliseconds(50));
    h.policy({.backupOnIdle = true, .idleMinutes = 5});
    h.start();
    QElapsedTimer sinceLast;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            // Real time and the fake clock advance together, 50 ms for one minute, so the timer
            // and the age of the change agree.
            spin(50);
            h.advance(kMinuteMs);
        }
        h.f.saveRecord(100 + i);
        // Restarted for each record, so the time measured below counts from the last one.
        sinceLast.start();
    }
    ASSERT_TRUE(test::waitUntil([&] { return !h.localBackups.empty(); }, 5000));
    // A timer that kept counting from the first record would fire about 150 ms after the last, 250
    // less two gaps of 50, and miss this bound.
    EXPECT_GE(sinceLast.elapsed(), 200); // 5 minutes of 50 ms, less the delivery of the change
    // Had each record its own timer, the other backups would follow about 50 ms apart, so 150 ms
    // is long enough to see them.
    spin(150);
    ASSERT_EQ(h.localBackups.size(), 1u);
    EXPECT_EQ(test::LocalBackupFixture::filesIn(h.f.backups).size(), 1);
    EXPECT_FALSE(h.scheduler->snapshot().localIdleChangeAtMs);
}

TEST(BackupSyncSchedulerTest, ACaptureDeferredUntilTheNextResumeRunsTheOverdueIdleJobsAtOnce)
{
    // The idle period of 5 minutes would take 50 s of real time, so the jobs below can only come
    // from the resume.
    SchedulerHarness h(std::chrono::milliseconds(10000)); // no timer fires during the test
    h.policy({.backupOnIdle = true, .idleMinutes = 5});
    h.cloud({.idleMinutes = 5, .syncOnIdle = true});
    h.start();
    h.f.saveRecord(700); // something to back up
    // Cancels the jobs that the write of the record may have armed, leaving the capture as the
    // only change. The counts of one after the resume also show that this exit request ran
    // nothing.
    test::await(h.scheduler->onDesktopExitRequested());
    std::function<QCoro::Task<>()> capture = [&h]() -> QCoro::Task<> {
        h.changed({QStringLiteral("auto_map")});
        co_return;
    };
    test::await(h.f.service->runInBackgroundCaptureScope(capture));
    EXPECT_FALSE(h.scheduler->snapshot().localIdleArmed);
    EXPECT_TRUE(h.scheduler->snapshot().deferredChangeAtMs);
    // Six minutes is past the idle period of five, so the deferred change is overdue and both jobs
    // run within the awaited resume, without being armed first.
    h.advance(6 * kMinuteMs);
    test::await(h.scheduler->onAppResumedOrFocused(false));
    EXPECT_EQ(h.localBackups.size(), 1u);
    ASSERT_EQ(h.outcomes.size(), 1u);
    EXPECT_EQ(h.outcomes[0].status, sync::CloudSyncStatus::pushed);
    EXPECT_FALSE(h.scheduler->snapshot().deferredChangeAtMs);
    EXPECT_FALSE(h.scheduler->snapshot().localIdleArmed);

    // A capture 2 minutes old waits for the rest of its idle period.
    test::await(h.f.service->runInBackgroundCaptureScope(capture));
    // Two of five minutes have passed, so the resume arms both jobs for the remaining three and
    // runs nothing: the backup count stays at one.
    h.advance(2 * kMinuteMs);
    test::await(h.scheduler->onAppResumedOrFocused(false));
    EXPECT_TRUE(h.scheduler->snapshot().localIdleArmed);
    EXPECT_TRUE(h.scheduler->snapshot().cloudIdleArmed);
    EXPECT_EQ(h.localBackups.size(), 1u);
}

TEST(BackupSyncSchedulerTest, AReplacementCancelsTheWaitingIdleJobs)
{
    SchedulerHarness h;
    h.policy({.backupOnIdle = true});
    h.cloud({.syncOnIdle = true});
    h.start();
    h.changed({QStringLiteral("record")});
    ASSERT_TRUE(h.scheduler->snapshot().localIdleArmed && h.scheduler->snapshot().cloudIdleArmed);
    h.f.service->raiseReplaceInProgressDepth();
    // The change announced during the replacement does more than get ignored: it drops the jobs
    // armed by the earlier one, together with the time of that change.
    h.changed({QStringLiteral("record"), QStringLiteral("asset")});
    h.f.service->lowerReplaceInProgressDepth();
    EXPECT_FALSE(h.scheduler->snapshot().localIdleArmed);
    EXPECT_FALSE(h.scheduler->snapshot().cloudIdleArmed);
    EXPECT_FALSE(h.scheduler->snapshot().localIdleChangeAtMs);
    spin(400); // 10 idle minutes: nothing ran
    EXPECT_TRUE(h.localBackups.empty());
    EXPECT_TRUE(h.outcomes.empty());
}

TEST(BackupSyncSchedulerTest, FocusSyncsAreAtLeastThirtySecondsApart)
{
    SchedulerHarness h;
    // The start-up switch governs focus syncs too: `false` below means a focus, `true` a start-up.
    h.cloud({.syncOnStartup = true});
    h.start();
    test::await(h.scheduler->onAppResumedOrFocused(true));
    EXPECT_EQ(h.outcomes.size(), 1u);
    h.advance(10000);
    test::await(h.scheduler->onAppResumedOrFocused(false));
    EXPECT_EQ(h.outcomes.size(), 1u) << "10 s after the last one";
    // Now exactly 30 s after the start-up sync, so the limit is inclusive. The focus skipped at 10
    // s did not restart the interval, or this one would be only 20 s old and skipped as well.
    h.advance(20000);
    test::await(h.scheduler->onAppResumedOrFocused(false));
    EXPECT_EQ(h.outcomes.size(), 2u) << "30 s after the last one";
    // A start-up always syncs.
    test::await(h.scheduler->onAppResumedOrFocused(true));
    EXPECT_EQ(h.outcomes.size(), 3u);
}

TEST(BackupSyncSchedulerTest, AnIdleTriggerOnTheStateOfTheLastConflictDoesNotSync)
{
    SchedulerHarness h;
    h.cloud({.idleMinutes = 1, .syncOnIdle = true});
    // The state and its conflict are stored before the scheduler starts, so
    // no idle job of the record's own write runs before it knows them.
    h.f.saveRecord(300);
    const QString digest = test::await(h.f.service->syncEngine().computeCanonicalStateDigest());
    sync::LocalSyncCursor cursor = test::await(h.f.service->syncEngine().getSyncCursor());
    cursor.lastConflictFileName = QStringLiteral("conflict_20240305_070809.zorvel");
    // Stored in upper case on purpose: the snapshot keeps the text as stored, while the comparison
    // with the computed digest has to ignore case.
    cursor.lastConflictSha256 = digest.toUpper();
    test::await(h.f.service->syncEngine().saveSyncCursor(cursor));
    h.start();
    ASSERT_EQ(h.scheduler->snapshot().seenConflictSha256, digest.toUpper());
    // Only the signal is sent, so the digest still equals that of the conflict. The job is armed
    // all the same; the comparison comes when it fires.
    h.changed({QStringLiteral("record")});
    ASSERT_TRUE(h.scheduler->snapshot().cloudIdleArmed);
    ASSERT_TRUE(test::waitUntil([&] { return !h.scheduler->snapshot().cloudIdleArmed; }));
    // The job is disarmed when it fires, which is before a sync could finish. This leaves time for
    // a session that should not come.
    spin(60);
    EXPECT_EQ(h.store->sessions, 0);
    EXPECT_TRUE(h.outcomes.empty());

    // Data that moved on from that state syncs.
    h.f.saveRecord(400);
    // The write of the record arms a new job by itself, and its changed digest no longer matches
    // the conflict.
    ASSERT_TRUE(test::waitUntil([&] { return h.outcomes.size() == 1; }));
    EXPECT_EQ(h.outcomes[0].status, sync::CloudSyncStatus::pushed);
}

TEST(BackupSyncSchedulerTest, AConflictOutcomeCancelsTheWaitingCloudIdleJob)
{
    SchedulerHarness a;
    // Idle minutes long enough that B's idle job still waits when the focus
    // sync runs, on a loaded machine too.
    SchedulerHarness b(std::chrono::milliseconds(600));
    // From here B's sessions are counted in `a.store`, and `b.store` stays unused.
    b.f.webDavStore = a.store; // one remote folder for both devices
    a.cloud({});
    a.f.saveRecord(100);
    ASSERT_EQ(test::await(a.f.service->syncEngine().syncNow()).status, sync::CloudSyncStatus::pushed);
    b.cloud({.idleMinutes = 1, .syncOnIdle = true, .syncOnStartup = true});
    // Gives both devices a common state. It comes before `b.start()`, so the scheduler does not
    // take the pulled data for a local change.
    ASSERT_EQ(test::await(b.f.service->syncEngine().syncNow()).status, sync::CloudSyncStatus::pulled);
    b.start();

    // A moves on; B changes its data after replacing it wholesale, so the
    // two can no longer be merged.
    a.f.saveRecord(200);
    ASSERT_EQ(test::await(a.f.service->syncEngine().syncNow()).status, sync::CloudSyncStatus::pushed);
    sync::LocalSyncCursor cursor = test::await(b.f.service->syncEngine().getSyncCursor());
    // Set after the common state and before B's own write. Without this mark the two changes would
    // merge, as they do in the exit divergence test, and there would be no conflict.
    cursor.localFullReplaceSinceLastSync = true;
    test::await(b.f.service->syncEngine().saveSyncCursor(cursor));
    b.f.saveRecord(300);
    ASSERT_TRUE(test::waitUntil([&] { return b.scheduler->snapshot().cloudIdleArmed; }));

    // The focus sync meets the conflict while B's idle job waits.
    test::await(b.scheduler->onAppResumedOrFocused(false));
    ASSERT_EQ(b.outcomes.size(), 1u);
    ASSERT_EQ(b.outcomes[0].status, sync::CloudSyncStatus::conflict);
    EXPECT_FALSE(b.scheduler->snapshot().cloudIdleArmed);
    const QString digest = test::await(b.f.service->syncEngine().computeCanonicalStateDigest());
    // The conflict is recorded with the digest of B's own data, which is what later idle triggers
    // are compared with.
    EXPECT_EQ(test::await(b.f.service->syncEngine().getSyncCursor()).lastConflictSha256.value_or(QString()).toLower(),
              digest.toLower());
    const int sessions = a.store->sessions;
    // The idle period is one minute of 600 ms, so a job that was still waiting would have fired by
    // now and raised the session count of the shared store.
    spin(700); // past the idle period
    EXPECT_FALSE(b.scheduler->snapshot().cloudIdleArmed);
    EXPECT_EQ(b.outcomes.size(), 1u);
    EXPECT_EQ(a.store->sessions, sessions);
}

TEST(BackupSyncSchedulerTest, ShorterIdleMinutesRunAChangeThatIsAlreadyOldEnoughAtOnce)
{
    // Ten idle minutes are 100 s of real time and three are 30 s, so a backup within the 3 s
    // allowed below must come from the settings change itself.
    SchedulerHarness h(std::chrono::milliseconds(10000));
    h.policy({.backupOnIdle = true, .idleMinutes = 10});
    h.start();
    h.f.saveRecord(500);
    ASSERT_TRUE(test::waitUntil([&] { return h.scheduler->snapshot().localIdleArmed; }));
    // The change is now 5 minutes old: too young for a period of 10, overdue for one of 3.
    h.advance(5 * kMinuteMs);
    h.policy({.backupOnIdle = true, .idleMinutes = 3});
    ASSERT_TRUE(test::waitUntil([&] { return h.localBackups.size() == 1; }, 3000));
    EXPECT_FALSE(h.scheduler->snapshot().localIdleArmed);

    // One still younger than the new period waits for the rest of it.
    const int arms = h.scheduler->snapshot().idleArmCount;
    h.f.saveRecord(600);
    // The clock may move only after the scheduler has noted the change; otherwise the change would
    // be stamped with the later time and have no age.
    ASSERT_TRUE(test::waitUntil([&] { return h.scheduler->snapshot().idleArmCount > arms; }));
    // Two minutes of the new period of four: the job is armed again for the rest, which is 20 s of
    // real time and beyond this test.
    h.advance(2 * kMinuteMs);
    h.policy({.backupOnIdle = true, .idleMinutes = 4});
    spin(20);
    EXPECT_TRUE(h.scheduler->snapshot().localIdleArmed);
    EXPECT_EQ(h.localBackups.size(), 1u);
    // Switching idle backups off cancels it.
    h.policy({.backupOnIdle = false, .idleMinutes = 4});
    EXPECT_TRUE(test::waitUntil([&] { return !h.scheduler->snapshot().localIdleArmed; }));
}

TEST(BackupSyncSchedulerTest, ACloudTriggerDuringARunningSyncWaitsInThePendingSlotButExitNever)
{
    SchedulerHarness h;
    h.cloud({.idleMinutes = 1, .syncOnExit = true, .syncOnIdle = true});
    h.start();
    // Raises only the count, without lock or session, so the scheduler sees a running sync for as
    // long as the test wants.
    h.f.service->syncEngine().raiseActiveSyncCount(); // a manual sync is running
    h.f.saveRecord(800);
    ASSERT_TRUE(test::waitUntil([&] { return h.scheduler->snapshot().pendingCloudSource.has_value(); }));
    EXPECT_EQ(*h.scheduler->snapshot().pendingCloudSource, AutoTriggerSource::idleAfterChange);
    EXPECT_TRUE(h.outcomes.empty());

    // An exit sync is not deferred.
    test::await(h.scheduler->onAppPaused());
    // The exit sync ran although the count was still raised, and it left the waiting idle trigger
    // in its slot.
    ASSERT_EQ(h.outcomes.size(), 1u);
    EXPECT_TRUE(h.scheduler->snapshot().pendingCloudSource.has_value());

    h.f.service->syncEngine().lowerActiveSyncCount(); // the manual sync ended
    // The slot is emptied as soon as the count falls to zero, within the call above. The sync it
    // starts finishes later, so its outcome needs a wait.
    EXPECT_FALSE(h.scheduler->snapshot().pendingCloudSource.has_value());
    ASSERT_TRUE(test::waitUntil([&] { return h.outcomes.size() == 2; }));
}

TEST(BackupSyncSchedulerTest, FailuresBackOffUntilAResetAndTheStreamGivesTheCurrentStateFirst)
{
    SchedulerHarness h;
    h.cloud({.syncOnStartup = true});
    h.start();
    std::vector<SyncBackoffState> early;
    std::unique_ptr<StreamSubscription> earlySub =
        h.scheduler->watchBackoffState([&](SyncBackoffState s) { early.push_back(s); });
    // The current state is delivered during the subscription itself, with no turn of the event
    // loop.
    ASSERT_EQ(early.size(), 1u);
    EXPECT_EQ(early[0], SyncBackoffState{});

    h.store->failure = Failure(FailureCode::remoteUnavailable, QStringLiteral("WebDAV 服务器暂时不可用"));
    test::await(h.scheduler->onAppResumedOrFocused(true));
    // The first failure waits 30000 ms of the fake clock, exactly so because the harness has no
    // jitter.
    const SyncBackoffState waiting{1, 0, h.f.clockMs + 30000, false, QStringLiteral("WebDAV 服务器暂时不可用")};
    EXPECT_EQ(h.scheduler->snapshot().backoff, waiting);
    EXPECT_TRUE(h.outcomes.empty());

    // A late subscriber gets the current state first.
    std::vector<SyncBackoffState> late;
    std::unique_ptr<StreamSubscription> lateSub =
        h.scheduler->watchBackoffState([&](SyncBackoffState s) { late.push_back(s); });
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0], waiting);

    // While it waits the trigger is dropped: no session.
    const int sessions = h.store->sessions;
    // A start-up trigger is dropped as well, although it ignores the 30 s between focus syncs.
    test::await(h.scheduler->onAppResumedOrFocused(true));
    EXPECT_EQ(h.store->sessions, sessions);
    EXPECT_EQ(h.scheduler->snapshot().backoff, waiting);

    // A manual reset signal: back to the initial state.
    h.f.service->syncEngine().emitManualResetSignal();
    EXPECT_EQ(h.scheduler->snapshot().backoff, SyncBackoffState{});
    // A second failure and a backend change reset it too.
    test::await(h.scheduler->onAppResumedOrFocused(true));
    // The store still fails. The count is 1 and not 2, so the reset cleared the earlier failure.
    EXPECT_EQ(h.scheduler->snapshot().backoff.consecutiveFailures, 1);
    const sync::CloudSyncSettings settings = test::await(h.f.service->cloudSettings().getCloudSyncSettings());
    test::await(h.f.service->cloudSettings().saveCloudSyncSettings(
        settings.copyWith({.backend = CloudBackendType::none, .explicitBackend = true})));
    ASSERT_TRUE(test::waitUntil([&] { return h.scheduler->snapshot().backoff == SyncBackoffState{}; }));

    // Five states: initial, first failure, manual reset, second failure, backend change. Both
    // failures have the same retry time because the clock never moved, and the dropped trigger
    // added no entry.
    EXPECT_EQ(early,
              (std::vector<SyncBackoffState>{SyncBackoffState{}, waiting, SyncBackoffState{},
                                             SyncBackoffState{1, 0, waiting.nextRetryAtMs, false, waiting.lastError},
                                             SyncBackoffState{}}));
    // The late subscriber missed only the initial state: it got the first failure on subscribing
    // and the three changes after it.
    EXPECT_EQ(late.size(), 4u);
    test::await(lateSub->cancel());
    test::await(earlySub->cancel());
}

TEST(BackupSyncSchedulerTest, AnAuthFailurePausesAndAValidationFailureChangesNothing)
{
    SchedulerHarness h;
    h.cloud({.syncOnStartup = true});
    h.start();
    h.store->failure = Failure(FailureCode::validation, QStringLiteral("配置无效"));
    test::await(h.scheduler->onAppResumedOrFocused(true));
    // A validation failure neither counts nor delays: the next trigger reaches the store at once,
    // which is how the authentication failure below can occur.
    EXPECT_EQ(h.scheduler->snapshot().backoff, SyncBackoffState{});
    h.store->failure = Failure(FailureCode::authRequired, QStringLiteral("WebDAV 认证失败（401）"));
    test::await(h.scheduler->onAppResumedOrFocused(true));
    EXPECT_TRUE(h.scheduler->snapshot().backoff.paused);
    // Paused: no attempt, however much later.
    h.store->failure.reset();
    // The store would now succeed and a day has passed, so only the pause can hold the trigger
    // back.
    h.advance(24 * 60 * kMinuteMs);
    const int sessions = h.store->sessions;
    test::await(h.scheduler->onAppResumedOrFocused(true));
    EXPECT_EQ(h.store->sessions, sessions);
    EXPECT_TRUE(h.outcomes.empty());
}

TEST(BackupSyncSchedulerTest, ScheduleTimersRunTheJobsWhenDue)
{
    SchedulerHarness h(std::chrono::milliseconds(2)); // 5 minutes: 10 ms
    h.policy({.backupOnSchedule = true, .scheduleIntervalMinutes = 5});
    h.cloud({.scheduleIntervalMinutes = 5, .syncOnSchedule = true});
    h.f.saveRecord(900);
    h.start();
    EXPECT_TRUE(h.scheduler->snapshot().localScheduleArmed);
    EXPECT_TRUE(h.scheduler->snapshot().cloudScheduleArmed);
    // No earlier check is recorded, so the first tick finds both jobs due.
    ASSERT_TRUE(test::waitUntil([&] { return h.localBackups.size() == 1 && h.outcomes.size() == 1; }));
    // The clock stands still: the next ticks find nothing due.
    spin(100);
    EXPECT_EQ(h.localBackups.size(), 1u);
    EXPECT_EQ(h.outcomes.size(), 1u);
    EXPECT_EQ(test::await(h.f.service->getLastCloudScheduleCheckAtMs()), h.f.clockMs);
    h.policy({.backupOnSchedule = false});
    EXPECT_TRUE(test::waitUntil([&] { return !h.scheduler->snapshot().localScheduleArmed; }));
    EXPECT_TRUE(h.scheduler->snapshot().cloudScheduleArmed);
}

TEST(BackupSyncSchedulerTest, AfterDisposeNoCallbackFiresAndEveryHookReturnsAtOnce)
{
    SchedulerHarness h;
    // Each hook called after the dispose has a trigger switched on, so the empty results below are
    // due to the dispose and not to the settings.
    h.policy({.backupOnExit = true, .backupOnIdle = true, .backupOnStartup = true});
    h.cloud({.syncOnExit = true, .syncOnIdle = true, .syncOnStartup = true});
    h.start();
    h.f.saveRecord(1000);
    ASSERT_TRUE(test::waitUntil([&] { return h.scheduler->snapshot().localIdleArmed; }));
    test::await(h.scheduler->dispose());
    EXPECT_TRUE(h.scheduler->isDisposed());
    EXPECT_FALSE(h.scheduler->snapshot().localIdleArmed);
    // The scheduler also detaches from the engine, and the later `start()` must not make it run
    // again.
    EXPECT_EQ(h.f.service->syncEngine().attachedSchedulerCount(), 0);
    test::await(h.scheduler->start());
    test::await(h.scheduler->onAppResumedOrFocused(true));
    test::await(h.scheduler->onAppPaused());
    test::await(h.scheduler->onDesktopExitRequested());
    h.f.saveRecord(1100);
    h.f.service->syncEngine().emitManualResetSignal();
    spin(400);
    EXPECT_TRUE(h.localBackups.empty());
    EXPECT_TRUE(h.outcomes.empty());
    EXPECT_EQ(h.store->sessions, 0);
    std::vector<SyncBackoffState> states;
    std::unique_ptr<StreamSubscription> sub =
        h.scheduler->watchBackoffState([&](SyncBackoffState s) { states.push_back(s); });
    // An open stream would have delivered the current state by now. The subscription is still a
    // valid object that can be cancelled.
    EXPECT_TRUE(states.empty()); // the stream is closed
    test::await(sub->cancel());
}

TEST(BackupSyncSchedulerTest, ADesktopExitRunsTheExitBackupAndSyncAndWaitsForThem)
{
    SchedulerHarness h(std::chrono::milliseconds(10000));
    h.policy({.backupOnExit = true, .backupOnIdle = true});
    h.cloud({.syncOnExit = true});
    h.start();
    h.f.saveRecord(1200);
    ASSERT_TRUE(test::waitUntil([&] { return h.scheduler->snapshot().localIdleArmed; }));
    test::await(h.scheduler->onDesktopExitRequested());
    EXPECT_FALSE(h.scheduler->snapshot().localIdleArmed);
    // Checked right after the await with no wait between, so the hook returns only once both jobs
    // are done. The single backup is the one of the exit: the idle job was cancelled.
    EXPECT_EQ(h.localBackups.size(), 1u);
    ASSERT_EQ(h.outcomes.size(), 1u);
    EXPECT_EQ(h.outcomes[0].status, sync::CloudSyncStatus::pushed);
}

TEST(BackupSyncSchedulerTest, AnExitSyncThatMeetsADivergenceReportsNothingAndKeepsTheBackoff)
{
    SchedulerHarness a;
    SchedulerHarness b;
    b.f.webDavStore = a.store; // one remote folder for both devices
    a.cloud({.syncOnExit = true});
    b.cloud({.syncOnExit = true});
    a.start();
    b.start();
    a.f.saveRecord(100);
    test::await(a.scheduler->onAppPaused());
    ASSERT_EQ(a.outcomes.size(), 1u);
    test::await(b.scheduler->onAppPaused());
    ASSERT_EQ(b.outcomes.size(), 1u);
    ASSERT_EQ(b.outcomes[0].status, sync::CloudSyncStatus::pulled);

    a.f.saveRecord(200);
    test::await(a.scheduler->onAppPaused());
    // Both devices have now moved on from the state that B pulled, so B's exit sync finds a remote
    // it cannot simply push over.
    b.f.saveRecord(300);
    std::vector<SyncBackoffState> states;
    std::unique_ptr<StreamSubscription> sub =
        b.scheduler->watchBackoffState([&](SyncBackoffState s) { states.push_back(s); });
    test::await(b.scheduler->onAppPaused());
    EXPECT_EQ(b.outcomes.size(), 1u) << "nothing ran: no outcome reaches the shell";
    // The single entry is the current state given on subscribing.
    EXPECT_EQ(states.size(), 1u) << "the backoff was neither reset nor changed";
    EXPECT_EQ(b.scheduler->snapshot().backoff, SyncBackoffState{});
    test::await(sub->cancel());
    // The divergence is still there for the next run, which merges.
    EXPECT_EQ(test::await(b.f.service->syncEngine().syncNow()).status, sync::CloudSyncStatus::pushed);
}

TEST(CloudAutoSyncTest, AScheduledRunRecordsItsStartOnlyWhenItSucceeded)
{
    SchedulerHarness h;
    h.cloud({.scheduleIntervalMinutes = 60, .syncOnSchedule = true});
    EXPECT_EQ(test::await(h.f.service->getLastCloudScheduleCheckAtMs()), std::nullopt);

    h.store->failure = Failure(FailureCode::remoteUnavailable, QStringLiteral("网络不可用"));
    // The failure reaches the caller, and the start is not recorded: the schedule stays due
    // instead of waiting another 60 minutes.
    EXPECT_THROW(test::await(h.f.service->runCloudAutoSyncForTrigger(AutoTriggerSource::schedule)), Failure);
    EXPECT_EQ(test::await(h.f.service->getLastCloudScheduleCheckAtMs()), std::nullopt);
    // The active count is lowered on the failing path too; left raised, it would make later
    // triggers wait in the pending slot.
    EXPECT_EQ(h.f.service->syncEngine().activeSyncCount(), 0);

    h.store->failure.reset();
    const qint64 startedAt = h.f.clockMs;
    ASSERT_TRUE(test::await(h.f.service->runCloudAutoSyncForTrigger(AutoTriggerSource::schedule)).has_value());
    EXPECT_EQ(test::await(h.f.service->getLastCloudScheduleCheckAtMs()), startedAt);
    EXPECT_EQ(test::preference(h.f, db::prefs::cloudSyncLastScheduleCheckAtMs), QString::number(startedAt));

    // 59 minutes later nothing is due; 60 minutes later it is.
    h.advance(59 * kMinuteMs);
    // A run that is not due gives an empty result and leaves the record alone. Had it moved the
    // record, the run one minute later would not be due either; at exactly 60 minutes it is.
    EXPECT_FALSE(test::await(h.f.service->runCloudAutoSyncForTrigger(AutoTriggerSource::schedule)).has_value());
    h.advance(kMinuteMs);
    EXPECT_TRUE(test::await(h.f.service->runCloudAutoSyncForTrigger(AutoTriggerSource::schedule)).has_value());
    // A trigger that is off, and an unreadable record.
    EXPECT_FALSE(test::await(h.f.service->runCloudAutoSyncForTrigger(AutoTriggerSource::windowFocus)).has_value());
    // Text that is not a number reads as no record rather than as a failure.
    test::storePreference(h.f, db::prefs::cloudSyncLastScheduleCheckAtMs, QStringLiteral("soon"));
    EXPECT_EQ(test::await(h.f.service->getLastCloudScheduleCheckAtMs()), std::nullopt);
}

TEST(CloudAutoSyncTest, AWaitingAutomaticRunCountsAsActive)
{
    SchedulerHarness h;
    h.cloud({.syncOnStartup = true});
    std::vector<bool> progress;
    auto handle = h.f.service->syncEngine().watchSyncInProgress([&](bool active) { progress.push_back(active); });
    // Another holder of the lock: the run waits for it, counted as active.
    bool release = false;
    bool holding = false;
    std::function<QCoro::Task<int>()> hold = [&]() -> QCoro::Task<int> {
        holding = true;
        // Sleeping between the looks at `release` hands control back to the event loop, so the
        // test can go on while the lock is held.
        while (!release)
            co_await QCoro::sleepFor(std::chrono::milliseconds(2));
        co_return 0;
    };
    auto held = h.f.service->runExclusive<int>(hold);
    ASSERT_TRUE(test::waitUntil([&] { return holding; }));
    bool done = false;
    // Named: the closure must outlive the coroutine that uses its captures.
    auto body = [&]() -> QCoro::Task<> {
        co_await h.f.service->runCloudAutoSyncForTrigger(AutoTriggerSource::startup);
        done = true;
    };
    auto run = body();
    // The lock is still held by `hold`, so the count is raised before the run gets the lock, not
    // when it starts to sync.
    ASSERT_TRUE(test::waitUntil([&] { return h.f.service->syncEngine().activeSyncCount() == 1; }));
    EXPECT_FALSE(done);
    release = true;
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    EXPECT_EQ(h.f.service->syncEngine().activeSyncCount(), 0);
    // The first `false` is the current value given on subscribing. Waiting and syncing show as one
    // active stretch, with no drop in between.
    EXPECT_EQ(progress, (std::vector<bool>{false, true, false}));
}

} // namespace
} // namespace zm::backup
