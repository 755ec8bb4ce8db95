// What the shell needs of the backup and cloud-sync subsystem: the scheduler
// of automatic backups and cloud sync, the backup service it is built for,
// the desktop-widget snapshot service, the shapes of the results they hand
// back, and the providers the shell reads and refreshes.
//
// The service is the data layer's backup::ZorvelBackupService; until the
// backup screens supply its provider and a scheduler factory,
// `zorvelBackupServiceProvider` answers none and no scheduler is ever built. The widget service is the one of data/automation.
#pragma once

#include "data/automation/widget_snapshot_service.h"
#include "data/backup/backup_service.h"
#include "domain/sync/cloud_sync_outcome.h"
#include "features/framework/provider_container.h"

#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace zm {

// A backup file an automatic backup produced.
struct BackupFileMeta {
    QString fileName;
    qint64 createdAtMs = 0;
};

// The outcome of one cloud sync run: the sync engine's value.
using CloudSyncOutcome = sync::CloudSyncOutcome;
using CloudSyncStatus = sync::CloudSyncStatus;

// The retry back-off of automatic sync after failures, shown by the backup
// screens.
struct SyncBackoffState {
    int consecutiveFailures = 0;
    std::optional<qint64> nextAttemptAtMs;
    bool operator==(const SyncBackoffState&) const = default;
};

// A subscription to a stream; `cancel` ends it (idempotent).
class StreamSubscription {
public:
    virtual ~StreamSubscription() = default;
    virtual QCoro::Task<> cancel() = 0;
};

// The scheduler of automatic backups and cloud sync. No callback is called
// after `dispose`.
class BackupSyncScheduler {
public:
    struct Callbacks {
        // After each automatic local backup that produced a file.
        std::function<void(BackupFileMeta)> onLocalAutoBackup;
        // After each silent automatic cloud backup that produced one.
        std::function<void(BackupFileMeta)> onSilentCloudBackup;
        // After each automatic cloud sync that returned an outcome.
        std::function<void(CloudSyncOutcome)> onCloudSync;
    };

    virtual ~BackupSyncScheduler() = default;
    // Starts the timers and watches once; later calls answer the same
    // pending start; a disposed scheduler answers at once.
    virtual QCoro::Task<> start() = 0;
    // Marks it disposed, detaches it from the service, cancels its timers
    // and subscriptions and closes its back-off stream; later calls do
    // nothing.
    virtual QCoro::Task<> dispose() = 0;
    virtual bool isDisposed() const = 0;
    // The current back-off state first, then each change, until the
    // subscription is cancelled or the scheduler disposed.
    virtual std::unique_ptr<StreamSubscription> watchBackoffState(std::function<void(SyncBackoffState)> onState) = 0;
    // The work due on start-up (true) or on window focus (false).
    virtual QCoro::Task<> onAppResumedOrFocused(bool isStartup) = 0;
    // The backup and sync on exit, when configured.
    virtual QCoro::Task<> onAppPaused() = 0;
    // Cancels idle timers, runs a due exit sequence (bounded by the
    // scheduler) and waits for a critical local write.
    virtual QCoro::Task<> onDesktopExitRequested() = 0;
};

// Builds a scheduler for a service; set by the backup subsystem.
// The scheduler is bound to one service object; the shell compares
// objects, nothing more.
using BackupServicePtr = std::shared_ptr<backup::ZorvelBackupService>;
using BackupSyncSchedulerFactory =
    std::function<std::shared_ptr<BackupSyncScheduler>(BackupServicePtr, BackupSyncScheduler::Callbacks)>;
using WidgetSnapshotServicePtr = std::shared_ptr<automation::WidgetSnapshotService>;

// The one backup service; none until the backup subsystem provides one.
extern const fw::Provider<BackupServicePtr> zorvelBackupServiceProvider;
// The desktop-widget host of this platform (in memory, unsupported).
extern const fw::Provider<std::shared_ptr<automation::AppWidgetBridge>> appWidgetBridgeProvider;
// The desktop-widget snapshot service over the database and that host.
// There is no app lock yet, so it never defers a push.
// The widget snapshot service's lock check (none: never locked); the shell
// puts the app lock's check in before anything reads the service.
extern const fw::Provider<automation::WidgetSnapshotService::LockCheck> appLockCheckProvider;
extern const fw::Provider<WidgetSnapshotServicePtr> widgetSnapshotServiceProvider;

// The scheduler's current back-off state.
extern const fw::Provider<SyncBackoffState> syncBackoffStateProvider;

// The ids of the cached backup lists and states the shell refreshes after
// automatic backups and syncs; their providers belong to the backup screens
// and use these ids.
namespace backup_provider_ids {
inline const QString localBackups = QStringLiteral("localBackups");
inline const QString webDavBackups = QStringLiteral("webDavBackups");
inline const QString s3Backups = QStringLiteral("s3Backups");
inline const QString activeCloudBackups = QStringLiteral("activeCloudBackups");
inline const QString lastBackupAtMs = QStringLiteral("lastBackupAtMs");
inline const QString cloudSyncCursor = QStringLiteral("cloudSyncCursor");
inline const QString widgetSnapshot = QStringLiteral("widgetSnapshot");
} // namespace backup_provider_ids

} // namespace zm

Q_DECLARE_METATYPE(zm::SyncBackoffState)
