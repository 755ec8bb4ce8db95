// What the shell needs of the backup and cloud-sync subsystem: the scheduler of automatic backups and cloud sync, the
// backup service it is built for, the desktop-widget snapshot service, the shapes of the results they hand back, and
// the providers the shell reads and refreshes.
//
// The service is the data layer's backup::ZorvelBackupService, one per database, built by
// `zorvelBackupServiceProvider` from databaseProvider, reminderServiceProvider, backupFileAccessProvider (path mode,
// no dialogs until the root gives it the shell's), backupHttpClientFactoryProvider, the two directory overrides and
// backupCredentialStoreProvider (the root sets the keyring store), with the WebDAV and S3 store factories; the
// scheduler is the data layer's BackupSyncScheduler, built by the factory the root hands to its hookup.
// syncBackoffStateProvider follows the scheduler's backoff stream, cloudSyncInProgressProvider the service's
// watchSyncInProgress. The budget card's carry-over, the widget snapshot and the exchange-rate chore run inside the
// service's silent-maintenance scope; the root's DatabaseReplaceWatcher cancels its reminder resync instead of arming
// one while the replace depth is 1 or more. The widget service is the one of data/automation.
#pragma once

#include "data/automation/widget_snapshot_service.h"
#include "data/backup/backup_service.h"
#include "data/backup/backup_sync_scheduler.h"
#include "domain/sync/cloud_sync_outcome.h"
#include "features/framework/provider_container.h"

#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace zm {

// The outcome of one cloud sync run: the sync engine's value.
using CloudSyncOutcome = sync::CloudSyncOutcome;
using CloudSyncStatus = sync::CloudSyncStatus;
// The retry backoff of automatic sync after failures, shown by the backup
// screens.
using SyncBackoffState = sync::SyncBackoffState;
// The scheduler as the shell holds it, and its subscriptions.
using BackupSyncDriver = backup::BackupSyncDriver;
using StreamSubscription = backup::StreamSubscription;

// Builds a scheduler for a service; set by the backup subsystem.
// The scheduler is bound to one service object; the shell compares
// objects, nothing more.
using BackupServicePtr = std::shared_ptr<backup::ZorvelBackupService>;
using BackupSyncSchedulerFactory =
    std::function<std::shared_ptr<BackupSyncDriver>(BackupServicePtr, BackupSyncDriver::Callbacks)>;
using WidgetSnapshotServicePtr = std::shared_ptr<automation::WidgetSnapshotService>;

// The one backup service, built from the database, the reminder service, a
// path-mode FileAccess, the credential store and the three overrides below
// (none in a normal run: the service's own HTTP client, backups and
// attachments directories); rebuilt only when one of them changes.
extern const fw::Provider<BackupServicePtr> zorvelBackupServiceProvider;
// The FileAccess of the service: path mode, no dialogs (its choices answer
// unsupportedCapability until the backup screens give it the desktop ones).
extern const fw::Provider<std::shared_ptr<files::FileAccess>> backupFileAccessProvider;
using BackupHttpClientFactory = backup::ZorvelBackupService::HttpClientFactory;
using BackupDirectoryOverride = backup::ZorvelBackupService::DirectoryProvider;
extern const fw::Provider<BackupHttpClientFactory> backupHttpClientFactoryProvider;
extern const fw::Provider<BackupDirectoryOverride> backupLocalDirectoryOverrideProvider;
// Where the store passwords and secret keys live; none until the root puts
// in the desktop keyring (tests put in a memory store). Without one, saving
// a credential fails with the credential store's unavailable message.
extern const fw::Provider<std::shared_ptr<platform::CredentialStore>> backupCredentialStoreProvider;
// Whether a sync run is active (queued ones included), following the
// service's in-progress stream.
extern const fw::Provider<bool> cloudSyncInProgressProvider;
// Whether the last manual sync failed, following the service's stream (a
// manual run with an outcome or a saved store configuration clears it).
extern const fw::Provider<bool> manualSyncFailedProvider;
// The scheduler factory of the application: the data layer's scheduler.
BackupSyncSchedulerFactory defaultBackupSyncSchedulerFactory();
// The desktop-widget host of this platform (in memory, unsupported).
extern const fw::Provider<std::shared_ptr<automation::AppWidgetBridge>> appWidgetBridgeProvider;
// The desktop-widget snapshot service over the database and that host.
// There is no app lock yet, so it never defers a push.
// The widget snapshot service's lock check (none: never locked); the shell
// puts the app lock's check in before anything reads the service.
extern const fw::Provider<automation::WidgetSnapshotService::LockCheck> appLockCheckProvider;
extern const fw::Provider<WidgetSnapshotServicePtr> widgetSnapshotServiceProvider;

// After a replacement of the database (features/framework/after_replace.h):
// the widget snapshot invalidated, then pushed to the platform again.
void resetWidgetSnapshotAfterReplace(fw::ProviderContainer& c);
QCoro::Task<> pushWidgetSnapshotAfterReplace(QPointer<fw::ProviderContainer> c);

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

Q_DECLARE_METATYPE(zm::sync::SyncBackoffState)
