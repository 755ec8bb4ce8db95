// The background driver of the two automatic jobs, the local automatic backup and the automatic cloud sync: it turns
// the start of the app, the return of focus, data changes followed by an idle period, periodic timers and going to the
// background or quitting into jobs of the backup service, keeps a failure backoff for the cloud jobs and defers a
// cloud trigger that meets a running sync.
//
// BackupSyncDriver is what the application shell holds (through BackupSyncHookup; the root hands the hookup
// defaultBackupSyncSchedulerFactory()): the hooks, the backoff stream and dispose. BackupSyncScheduler is its one
// implementation. Everything runs on the UI event loop.
//
// The rules are pure (domain/sync/): the local policy and its trigger in local_auto_backup_policy.h; the cloud
// trigger, the schedule test and the failure backoff in cloud_sync_rules.h (SyncBackoffState,
// evaluateSyncFailureBackoff: min(30 s × 2^n, 1 h) plus 0–20 % jitter; "401" or a key or signature sign pauses, a
// first bare "403" waits 30 s; clock-skew words are transient whatever the code). The service's
// runCloudAutoSyncForTrigger (cloud_auto_sync.cpp) counts the run before it waits for the lock, tests a schedule again
// inside it and records "cloud_sync_last_schedule_check_at_ms" only after the sync returned; an exit run that met a
// divergence gives no outcome.
//
// The scheduler listens to tablesUpdated (only the 22 business tables count; nothing while the replace depth is 1 or
// more, which cancels the waiting idle jobs; "currency"/"budget" alone inside runInSilentMaintenanceScope and
// "auto_map" alone inside runInBackgroundCaptureScope, which defers the change to the next resume), the policy, the
// settings, the cursor, the manual reset signal and the in-progress stream (the single pending cloud slot runs when it
// turns false; exit is never deferred). One idle timer per job follows a real-time deadline, so a burst of writes
// moves the deadline instead of restarting the timer; the schedule timers are periodic. The backoff gates cloud jobs
// and silent cloud backups only. The minute, the jitter source and the exit limit are in Timing, so tests run with
// minutes of milliseconds against a fake clock. bench_backup_scheduler times table changes against the database's own
// dispatch.
#pragma once

#include "domain/backup/backup_file_metadata.h"
#include "data/backup/backup_service.h"
#include "domain/sync/cloud_sync_outcome.h"
#include "domain/sync/cloud_sync_rules.h"

#include <QCoro/QCoroTask>

#include <QDeadlineTimer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zm::backup {

// A subscription to a stream; `cancel` ends it (idempotent).
class StreamSubscription {
public:
    virtual ~StreamSubscription() = default;
    virtual QCoro::Task<> cancel() = 0;
};

// The scheduler as the shell sees it. No callback is called after `dispose`.
class BackupSyncDriver {
public:
    struct Callbacks {
        // Every outcome of an automatic cloud sync.
        std::function<void(sync::CloudSyncOutcome)> onCloudSyncOutcome;
        // Every automatic local backup written.
        std::function<void(BackupFileMetadata)> onLocalBackupCreated;
        // Every silent cloud backup written.
        std::function<void(BackupFileMetadata)> onCloudBackupCreated;
    };

    virtual ~BackupSyncDriver() = default;
    // Starts the timers and watches once; later calls answer the same
    // pending start; a disposed scheduler answers at once.
    virtual QCoro::Task<> start() = 0;
    // Marks it disposed, detaches it from the service, cancels its timers
    // and subscriptions and closes its backoff stream; later calls do
    // nothing.
    virtual QCoro::Task<> dispose() = 0;
    virtual bool isDisposed() const = 0;
    // The current backoff state first, then each change, until the
    // subscription is cancelled or the scheduler disposed.
    virtual std::unique_ptr<StreamSubscription>
    watchBackoffState(std::function<void(sync::SyncBackoffState)> onState) = 0;
    // The work due on start-up (true) or on window focus (false).
    virtual QCoro::Task<> onAppResumedOrFocused(bool isStartup) = 0;
    // The backup and sync on going to the background, when configured.
    virtual QCoro::Task<> onAppPaused() = 0;
    // Cancels the idle jobs, runs a due exit backup and sync within 5 s, or
    // until `deadline` when that comes first (aborting the remote sessions
    // then), and waits for a critical local write; completes when the app
    // may quit. From the call on (until the next resume) no other automatic
    // remote work starts, and
    // a sync still running when the exit work is done (a start-up sync on a
    // server that never answers) has its remote sessions aborted, so that
    // whoever waits on it is answered.
    virtual QCoro::Task<> onDesktopExitRequested(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever)) = 0;
};

// The 22 data tables whose changes count as business changes (the
// preferences table and the write-command journal are not among them).
const QSet<QString>& businessTableNames();

class BackupSyncScheduler final : public BackupSyncDriver, public std::enable_shared_from_this<BackupSyncScheduler> {
public:
    // What tests shorten: the length of a minute for every timer, the jitter
    // source (0..200 per mille; default the generator shared by every
    // scheduler) and the exit's time limit.
    struct Timing {
        std::chrono::milliseconds minute{60000};
        std::function<int()> jitterPermille;
        std::chrono::milliseconds exitLimit{5000};
    };

    // Nothing runs until start(). Always held by a shared_ptr (running jobs
    // keep it alive until they end).
    static std::shared_ptr<BackupSyncScheduler> create(std::shared_ptr<ZorvelBackupService> service,
                                                       Callbacks callbacks, Timing timing);
    static std::shared_ptr<BackupSyncScheduler> create(std::shared_ptr<ZorvelBackupService> service,
                                                       Callbacks callbacks);
    ~BackupSyncScheduler() override;

    QCoro::Task<> start() override;
    QCoro::Task<> dispose() override;
    bool isDisposed() const override { return m_disposed; }
    std::unique_ptr<StreamSubscription> watchBackoffState(std::function<void(sync::SyncBackoffState)> onState) override;
    QCoro::Task<> onAppResumedOrFocused(bool isStartup) override;
    QCoro::Task<> onAppPaused() override;
    QCoro::Task<> onDesktopExitRequested(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever)) override;

    // A uniform 0..200 from the generator shared by every scheduler.
    static int defaultRandomJitterPermille();

    // What the scheduler holds now: its back-off, which timers are armed,
    // the changes the idle jobs wait on, a deferred change, the cloud run
    // waiting for the one in flight, and how many times an idle job was
    // armed for a change.
    struct SchedulerSnapshot {
        sync::SyncBackoffState backoff;
        bool localIdleArmed = false;
        bool cloudIdleArmed = false;
        std::optional<qint64> localIdleChangeAtMs;
        std::optional<qint64> cloudIdleChangeAtMs;
        std::optional<qint64> deferredChangeAtMs;
        std::optional<sync::AutoTriggerSource> pendingCloudSource;
        bool localScheduleArmed = false;
        bool cloudScheduleArmed = false;
        int idleArmCount = 0;
        // The digest of the last conflict in the sync cursor the scheduler
        // has seen (its watch or its start's load); none before either.
        std::optional<QString> seenConflictSha256;
    };
    SchedulerSnapshot snapshot() const;

private:
    struct Gate;
    BackupSyncScheduler(std::shared_ptr<ZorvelBackupService> service, Callbacks callbacks, Timing timing);

    QCoro::Task<> runStart();
    void onTableUpdates(const QSet<QString>& tables);
    void scheduleIdleForBusinessChange(qint64 nowMs);
    void onLocalPolicyChanged(sync::LocalAutoBackupPolicy policy);
    void onCloudSettingsChanged(sync::CloudSyncSettings settings);
    void onSyncInProgress(bool active);
    void reconfigureLocalScheduleTimer();
    void reconfigureCloudScheduleTimer();
    void cancelLocalIdle();
    void cancelCloudIdle();
    void armIdle(QTimer& timer, QDeadlineTimer& deadline, qint64 clockMs);
    static bool idleDeadlineReached(QTimer& timer, const QDeadlineTimer& deadline);
    void armLocalIdle(qint64 clockMs);
    void armCloudIdle(qint64 clockMs);
    void onLocalIdleFired();
    void onCloudIdleFired();
    void onLocalScheduleTick();
    void onCloudScheduleTick();
    bool cloudIdleWanted() const;
    bool cloudBackendSelected() const;
    std::chrono::milliseconds timerSpanOfClockMs(qint64 clockMs) const;

    QCoro::Task<std::optional<BackupFileMetadata>> triggerLocalBackup(sync::AutoTriggerSource source);
    QCoro::Task<std::optional<sync::CloudSyncOutcome>> triggerCloudSync(sync::AutoTriggerSource source);
    QCoro::Task<> triggerSilentCloudAutoBackup();
    QCoro::Task<> runExitSequence(bool backupOnExit, bool syncOnExit);
    void updateBackoffState(const sync::SyncBackoffState& state);
    void applyFailureBackoff(const Failure& failure);
    // Fire-and-forget starts of the jobs.
    void launchLocalTrigger(sync::AutoTriggerSource source);
    void launchCloudTrigger(sync::AutoTriggerSource source);

    std::shared_ptr<ZorvelBackupService> m_service;
    Callbacks m_callbacks;
    Timing m_timing;

    sync::LocalAutoBackupPolicy m_policy;
    sync::CloudSyncSettings m_settings;
    sync::LocalSyncCursor m_cursor;
    sync::SyncBackoffState m_backoff;
    sync::BroadcastSource<sync::SyncBackoffState> m_backoffEvents;
    bool m_backoffClosed = false;

    QTimer m_localIdleTimer;
    QTimer m_cloudIdleTimer;
    QDeadlineTimer m_localIdleDeadline;
    QDeadlineTimer m_cloudIdleDeadline;
    std::optional<qint64> m_localIdleChangeAtMs;
    std::optional<qint64> m_cloudIdleChangeAtMs;
    std::optional<qint64> m_deferredChangeAtMs;
    QTimer m_localScheduleTimer;
    QTimer m_cloudScheduleTimer;
    std::optional<qint64> m_localScheduleMinutes;
    std::optional<qint64> m_cloudScheduleMinutes;
    std::optional<sync::CloudBackendType> m_cloudScheduleBackend;
    bool m_localScheduleRunning = false;
    bool m_cloudScheduleRunning = false;
    std::optional<qint64> m_lastFocusSyncAtMs;
    std::optional<sync::AutoTriggerSource> m_pendingCloudSource;
    // Cloud triggers started by launchCloudTrigger and not yet ended, and
    // the event of their count falling to zero.
    int m_launchedCloudTriggers = 0;
    db::AwaitableEvent m_launchedCloudTriggersEnded;
    int m_idleArmCount = 0;

    std::shared_ptr<Gate> m_started; // the start operation; null until start()
    std::vector<std::function<void()>> m_afterInitialLoad;
    bool m_initialLoadDone = false;
    bool m_policyArrived = false;
    bool m_settingsArrived = false;
    bool m_attached = false;
    bool m_disposed = false;
    // The desktop exit was asked for (until the next resume): only its own
    // exit work goes remote.
    bool m_exitRequested = false;

    QMetaObject::Connection m_tablesConnection;
    std::unique_ptr<db::Subscription> m_policySubscription;
    std::unique_ptr<db::Subscription> m_settingsSubscription;
    std::unique_ptr<db::Subscription> m_cursorSubscription;
    std::unique_ptr<sync::BroadcastSource<>::Handle> m_manualResetSubscription;
    std::unique_ptr<sync::BroadcastSource<bool>::Handle> m_syncInProgressSubscription;
};

} // namespace zm::backup
