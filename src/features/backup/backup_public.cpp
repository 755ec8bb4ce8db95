/*
 * Assembles the backup service, the widget snapshot service and two sync flags as providers that
 * build on one another. A builder coroutine first awaits what it depends on through ref.watch and
 * only then constructs its object, so whoever watches a service gets it fully equipped. The flag
 * providers and the widget snapshot service build on the backup service and cope with a null one.
 * The functions at the end are called from outside: one makes a scheduler factory, the others
 * renew the widget snapshot once the database has been replaced.
 */
#include "features/backup/backup_public.h"

#include "features/framework/app_providers.h"
#include "features/reminder/reminder_public.h"
#include "data/sync/s3/s3_backup_target.h"
#include "data/sync/webdav/webdav_backup_target.h"

namespace zm {

namespace {

// Waits for the seven inputs one after another, and constructs nothing until the last has arrived.
// Each is watched rather than read, which ties the finished service to it.
QCoro::Task<BackupServicePtr> makeBackupService(fw::Ref ref)
{
    DatabasePtr database = co_await ref.watch(databaseProvider);
    std::shared_ptr<reminder::ReminderService> reminders = co_await ref.watch(reminderServiceProvider);
    // This override and the next have the same type, so exchanging them here or in the constructor
    // call would still compile and would swap the backup and attachment directories.
    BackupDirectoryOverride backups = co_await ref.watch(backupLocalDirectoryOverrideProvider);
    BackupDirectoryOverride attachments = co_await ref.watch(backupAttachmentsDirectoryOverrideProvider);
    std::shared_ptr<files::FileAccess> files = co_await ref.watch(backupFileAccessProvider);
    BackupHttpClientFactory http = co_await ref.watch(backupHttpClientFactoryProvider);
    std::shared_ptr<platform::CredentialStore> credentials = co_await ref.watch(backupCredentialStoreProvider);
    // The constructor takes its arguments in another order than the one they were awaited in:
    // files and the HTTP factory come before the two directories, and the credentials come last.
    auto service = std::make_shared<backup::ZorvelBackupService>(std::move(database), std::move(reminders),
                                                                 std::move(files), std::move(http), std::move(backups),
                                                                 std::move(attachments), std::move(credentials));
    // The WebDAV factories form the base set and the S3 ones are added to the same object. The set
    // is installed before co_return, so no watcher receives a service without its cloud stores.
    sync::CloudStoreFactories stores = sync::webDavStoreFactories();
    sync::addS3StoreFactories(stores);
    service->cloudSettings().setCloudStoreFactories(std::move(stores));
    co_return service;
}

std::shared_ptr<files::FileAccess> makePathModeFileAccess() { return std::make_shared<files::FileAccess>(); }

// The sync engine's flag stream that `watch` opens: emits each value it
// reports (false while there is no backup service) until the provider goes.
using SyncEngineFlagWatch =
    std::unique_ptr<sync::BroadcastSource<bool>::Handle> (sync::SyncEngine::*)(std::function<void(bool)>);

// Serves both flags, since the member pointer `watch` selects the stream to open. The coroutine
// itself ends soon after subscribing; later values arrive through the callback, which holds its
// own copy of ref. Without a service it emits a single false and returns, with no subscription and
// nothing to dispose.
QCoro::Task<> followSyncEngineFlag(fw::Ref ref, SyncEngineFlagWatch watch)
{
    BackupServicePtr service = co_await ref.watch(zorvelBackupServiceProvider);
    if (!service) {
        ref.emitValue(false);
        co_return;
    }
    // The handle moves from a unique_ptr into a shared_ptr so that the dispose closure below can
    // be copied; a closure holding a unique_ptr could only be moved.
    auto handle = std::shared_ptr<sync::BroadcastSource<bool>::Handle>(
        (service->syncEngine().*watch)([ref](bool value) { ref.emitValue(value); }));
    // The closure owns the handle once the coroutine has returned, and it also keeps the service
    // alive for as long as the subscription lasts. The resets are written out because the language
    // leaves the destruction order of captures open: the handle has to go first, while the engine
    // it came from still exists. They change the captured copies, hence the mutable.
    ref.onDispose([handle, service]() mutable {
        handle.reset();
        service.reset();
    });
}

// Not a coroutine itself: it hands on the task of followSyncEngineFlag, whose frame owns the moved
// ref, so nothing refers back to this call's parameters.
QCoro::Task<> watchCloudSyncInProgress(fw::Ref ref)
{
    return followSyncEngineFlag(std::move(ref), &sync::SyncEngine::watchSyncInProgress);
}

QCoro::Task<> watchManualSyncFailed(fw::Ref ref)
{
    return followSyncEngineFlag(std::move(ref), &sync::SyncEngine::watchManualRunFailed);
}

// Ignores its Ref and so depends on no other provider. It is a coroutine only because the future
// provider expects a task.
QCoro::Task<std::shared_ptr<automation::AppWidgetBridge>> makeWidgetBridge(fw::Ref)
{
    co_return automation::createAppWidgetBridge();
}

// The backup service is optional here: with a null one the snapshot service is still made, just
// without a quiet scope.
QCoro::Task<WidgetSnapshotServicePtr> makeWidgetSnapshotService(fw::Ref ref)
{
    DatabasePtr database = co_await ref.watch(databaseProvider);
    std::shared_ptr<automation::AppWidgetBridge> bridge = co_await ref.watch(appWidgetBridgeProvider);
    automation::WidgetSnapshotService::LockCheck locked = co_await ref.watch(appLockCheckProvider);
    BackupServicePtr backup = co_await ref.watch(zorvelBackupServiceProvider);
    auto service =
        std::make_shared<automation::WidgetSnapshotService>(std::move(database), std::move(bridge), std::move(locked));
    if (backup) {
        // Its budget carry-over starts no automatic backup or sync.
        std::weak_ptr<backup::ZorvelBackupService> weak = backup;
        // The weak pointer keeps the widget service from prolonging the life of the backup
        // service. It is locked before the first suspension; from then on the coroutine uses only
        // b and action, which live in its own frame, and b keeps the service alive until the scope
        // has finished. Once the backup service is gone the action runs directly instead of being
        // dropped.
        service->setQuietScope([weak](std::function<QCoro::Task<>()> action) -> QCoro::Task<> {
            if (BackupServicePtr b = weak.lock())
                co_await b->runInSilentMaintenanceScope(std::move(action));
            else
                co_await action();
        });
    }
    co_return service;
}

} // namespace

const fw::Provider<BackupServicePtr> zorvelBackupServiceProvider =
    fw::futureProvider<BackupServicePtr>(QStringLiteral("zorvelBackupService"), &makeBackupService);
const fw::Provider<std::shared_ptr<files::FileAccess>> backupFileAccessProvider =
    fw::lazyStateProvider<std::shared_ptr<files::FileAccess>>(QStringLiteral("backupFileAccess"),
                                                              &makePathModeFileAccess);
const fw::Provider<BackupHttpClientFactory> backupHttpClientFactoryProvider =
    fw::stateProvider<BackupHttpClientFactory>(QStringLiteral("backupHttpClientFactory"), BackupHttpClientFactory());
const fw::Provider<BackupDirectoryOverride> backupLocalDirectoryOverrideProvider =
    fw::stateProvider<BackupDirectoryOverride>(QStringLiteral("backupLocalDirectoryOverride"),
                                               BackupDirectoryOverride());
const fw::Provider<std::shared_ptr<platform::CredentialStore>> backupCredentialStoreProvider =
    fw::stateProvider<std::shared_ptr<platform::CredentialStore>>(QStringLiteral("backupCredentialStore"),
                                                                  std::shared_ptr<platform::CredentialStore>());
const fw::Provider<bool> cloudSyncInProgressProvider =
    fw::streamProvider<bool>(QStringLiteral("cloudSyncInProgress"), &watchCloudSyncInProgress);
const fw::Provider<bool> manualSyncFailedProvider =
    fw::streamProvider<bool>(QStringLiteral("manualSyncFailed"), &watchManualSyncFailed);

// The returned factory captures nothing and can be copied freely. It answers a null service with a
// null scheduler, so the caller has to check the result. The lambda spells out its return type
// because nullptr and the created scheduler would otherwise deduce to different types.
BackupSyncSchedulerFactory defaultBackupSyncSchedulerFactory()
{
    return [](BackupServicePtr service, BackupSyncDriver::Callbacks callbacks) -> std::shared_ptr<BackupSyncDriver> {
        if (!service)
            return nullptr;
        return backup::BackupSyncScheduler::create(std::move(service), std::move(callbacks));
    };
}
const fw::Provider<std::shared_ptr<automation::AppWidgetBridge>> appWidgetBridgeProvider =
    fw::futureProvider<std::shared_ptr<automation::AppWidgetBridge>>(QStringLiteral("appWidgetBridge"),
                                                                     &makeWidgetBridge);
const fw::Provider<automation::WidgetSnapshotService::LockCheck> appLockCheckProvider =
    fw::stateProvider<automation::WidgetSnapshotService::LockCheck>(QStringLiteral("appLockCheck"),
                                                                    automation::WidgetSnapshotService::LockCheck());
const fw::Provider<WidgetSnapshotServicePtr> widgetSnapshotServiceProvider =
    fw::futureProvider<WidgetSnapshotServicePtr>(QStringLiteral("widgetSnapshotService"), &makeWidgetSnapshotService);
const fw::Provider<SyncBackoffState> syncBackoffStateProvider =
    fw::stateProvider<SyncBackoffState>(QStringLiteral("syncBackoffState"), SyncBackoffState{});

void resetWidgetSnapshotAfterReplace(fw::ProviderContainer& c) { c.invalidate(backup_provider_ids::widgetSnapshot); }

// Takes a QPointer because the container may be destroyed before the task runs; it then does
// nothing. The container is not touched again after the read, and the local shared pointer holds
// the service through the push.
QCoro::Task<> pushWidgetSnapshotAfterReplace(QPointer<fw::ProviderContainer> c)
{
    if (!c)
        co_return;
    WidgetSnapshotServicePtr service = co_await c->read(widgetSnapshotServiceProvider);
    if (service)
        co_await service->syncToPlatform();
}

} // namespace zm
