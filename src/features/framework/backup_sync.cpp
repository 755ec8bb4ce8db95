#include "features/framework/backup_sync.h"

namespace zm {

namespace {

// The backup subsystem replaces these with its services; until then there
// is none, and the shell builds no scheduler and pushes no widget snapshot.
QCoro::Task<BackupServicePtr> noBackupService(fw::Ref)
{
    co_return BackupServicePtr{};
}

QCoro::Task<WidgetSnapshotServicePtr> noWidgetSnapshotService(fw::Ref)
{
    co_return WidgetSnapshotServicePtr{};
}

} // namespace

const fw::Provider<BackupServicePtr> zorvelBackupServiceProvider =
    fw::futureProvider<BackupServicePtr>(QStringLiteral("zorvelBackupService"), &noBackupService);
const fw::Provider<WidgetSnapshotServicePtr> widgetSnapshotServiceProvider =
    fw::futureProvider<WidgetSnapshotServicePtr>(QStringLiteral("widgetSnapshotService"), &noWidgetSnapshotService);
const fw::Provider<SyncBackoffState> syncBackoffStateProvider =
    fw::stateProvider<SyncBackoffState>(QStringLiteral("syncBackoffState"), SyncBackoffState{});

} // namespace zm
