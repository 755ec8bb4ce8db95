/*
 * Defines the providers through which the shell reaches the backup service, the desktop-widget
 * host, the widget snapshot service and the sync back-off state. The snapshot service is the only
 * one with dependencies: it is assembled from the database, the widget bridge and the lock check.
 * The backup service resolves to a null pointer here.
 */
#include "features/framework/backup_sync.h"

#include "features/framework/app_providers.h"

namespace zm {

namespace {

// The backup subsystem replaces this with its service; until then there is
// none, and the shell builds no scheduler.
QCoro::Task<BackupServicePtr> noBackupService(fw::Ref) { co_return BackupServicePtr{}; }

QCoro::Task<std::shared_ptr<automation::AppWidgetBridge>> makeWidgetBridge(fw::Ref)
{
    co_return automation::createAppWidgetBridge();
}

QCoro::Task<WidgetSnapshotServicePtr> makeWidgetSnapshotService(fw::Ref ref)
{
    DatabasePtr database = co_await ref.watch(databaseProvider);
    std::shared_ptr<automation::AppWidgetBridge> bridge = co_await ref.watch(appWidgetBridgeProvider);
    // The state starts as an empty LockCheck, and an empty one is passed on as it is, so the
    // service has to accept a check that cannot be called.
    automation::WidgetSnapshotService::LockCheck locked = co_await ref.watch(appLockCheckProvider);
    co_return std::make_shared<automation::WidgetSnapshotService>(std::move(database), std::move(bridge),
                                                                  std::move(locked));
}

} // namespace

// The future completes normally with a null pointer, so a reader must test the pointer and cannot
// rely on an error.
const fw::Provider<BackupServicePtr> zorvelBackupServiceProvider =
    fw::futureProvider<BackupServicePtr>(QStringLiteral("zorvelBackupService"), &noBackupService);
const fw::Provider<std::shared_ptr<automation::AppWidgetBridge>> appWidgetBridgeProvider =
    fw::futureProvider<std::shared_ptr<automation::AppWidgetBridge>>(QStringLiteral("appWidgetBridge"),
                                                                     &makeWidgetBridge);
const fw::Provider<automation::WidgetSnapshotService::LockCheck> appLockCheckProvider =
    fw::stateProvider<automation::WidgetSnapshotService::LockCheck>(QStringLiteral("appLockCheck"),
                                                                    automation::WidgetSnapshotService::LockCheck());
const fw::Provider<WidgetSnapshotServicePtr> widgetSnapshotServiceProvider =
    fw::futureProvider<WidgetSnapshotServicePtr>(QStringLiteral("widgetSnapshotService"), &makeWidgetSnapshotService);
// Starts with zero consecutive failures and no time for a next attempt.
const fw::Provider<SyncBackoffState> syncBackoffStateProvider =
    fw::stateProvider<SyncBackoffState>(QStringLiteral("syncBackoffState"), SyncBackoffState{});

} // namespace zm
