// The root's hookup of the backup and sync scheduler: builds the scheduler on
// first need (one set-up at a time, shared by every caller), rebuilds it when
// the backup service object changes, feeds its results into the cached state
// of the backup screens, tells the user about a background sync conflict and
// pushes the desktop-widget snapshot after changes that affect it.
//
// Everything runs on the UI thread. After the hookup is destroyed no
// callback of its scheduler reaches the providers.
#pragma once

#include "features/framework/shell_messages.h"
#include "features/framework/async_action.h"
#include "features/backup/backup_public.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace zm::fw {
class AppScope;
}

namespace zm {

class BackupSyncHookup : public QObject {
    Q_OBJECT

public:
    // How long the exit waits for backup and sync work, a scheduler set-up
    // still running included (the one critical write in flight comes on
    // top).
    static constexpr int kExitLimitMs = 5000;
    static inline const QString kConflictMessageKey = QStringLiteral("background_sync_conflict_snackbar");

    // Where the hookup finds its services and how it builds schedulers; the
    // application uses the global providers, tests their own.
    struct Sources {
        fw::Provider<BackupServicePtr> backupService = zorvelBackupServiceProvider;
        fw::Provider<WidgetSnapshotServicePtr> widgetSnapshotService = widgetSnapshotServiceProvider;
        BackupSyncSchedulerFactory schedulerFactory;
    };
    // What the hookup asks of the root.
    struct RootHooks {
        // The effective location in front.
        std::function<QString()> topRoute;
        // Opens a route as a launch route would.
        std::function<void(QString)> openRoute;
        // Refreshes every cached state after a replacement of the database,
        // for its current replacement generation (once per generation).
        std::function<QCoro::Task<>()> refreshAfterReplace;
    };

    BackupSyncHookup(fw::AppScope* scope, Sources sources, RootHooks hooks, QObject* parent = nullptr);
    // Cancels the back-off subscription and disposes the scheduler (not
    // awaited); set-ups still waited for answer none.
    ~BackupSyncHookup() override;

    void setMessages(ShellMessages* messages) { m_messages = messages; }
    void setSchedulerFactory(BackupSyncSchedulerFactory factory) { m_sources.schedulerFactory = std::move(factory); }

    // The scheduler, set up when there is none, it was disposed or it was
    // built for another service object. Callers that ask while a set-up runs
    // share it. None when there is no backup service, no factory, or the
    // hookup went away; rethrows a failed set-up (and the next call tries
    // again).
    QCoro::Task<std::shared_ptr<BackupSyncDriver>> ensureScheduler();
    // The same, waiting at most `timeoutMs` (none when it expires).
    QCoro::Task<std::shared_ptr<BackupSyncDriver>> ensureScheduler(int timeoutMs);
    // The scheduler in use, if any.
    std::shared_ptr<BackupSyncDriver> scheduler() const { return m_scheduler; }
    int schedulersBuilt() const { return m_built; }

    // The lifecycle sync's scheduler chore: set up, then the start-up or
    // focus work. Errors propagate to the chore runner.
    QCoro::Task<> resumeScheduler(bool isStartup);
    // Going to the background: set up, then the scheduler's pause work.
    // Never throws.
    QCoro::Task<> pauseScheduler();
    // The exit: the scheduler in use, or one set up within the budget, runs
    // its exit work until `budget` (5 seconds from now when left out). Never
    // throws.
    QCoro::Task<> exitScheduler();
    QCoro::Task<> exitScheduler(QDeadlineTimer budget);

    // Refreshes the backup screens' cached state after an automatic cloud
    // sync; after a replacement of the local database refreshes every cached
    // state, otherwise tells about a conflict.
    QCoro::Task<> applyCloudSyncOutcome(CloudSyncOutcome outcome);
    // The persistent conflict message, unless the backup screen is in front
    // or there is no message host. Never throws.
    void notifyBackgroundSyncConflictSafely(const CloudSyncOutcome& outcome);
    // Pushes the desktop-widget snapshot when a widget service exists and
    // refreshes the cached snapshot. Never throws.
    QCoro::Task<> refreshWidgetSnapshotBestEffort();

private:
    struct Flight;
    QCoro::Task<std::shared_ptr<BackupSyncDriver>> initOrUpdateScheduler();
    QCoro::Task<> runSetup(std::shared_ptr<Flight> flight);
    BackupSyncDriver::Callbacks makeCallbacks();
    void invalidate(const QString& id);

    // The scope's provider container, or null once the scope or its container is gone.
    fw::ProviderContainer* container() const;
    QPointer<fw::AppScope> m_scope;
    Sources m_sources;
    RootHooks m_hooks;
    QPointer<ShellMessages> m_messages;
    std::shared_ptr<BackupSyncDriver> m_scheduler;
    BackupServicePtr m_schedulerService;
    std::unique_ptr<StreamSubscription> m_backoffSubscription;
    std::shared_ptr<Flight> m_flight;
    int m_built = 0;
    // Last member; its liveness is shared with the scheduler's callbacks and
    // turns false first thing in the destructor.
    fw::AsyncAction m_action;
};

} // namespace zm
