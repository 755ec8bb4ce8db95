/*
 * Builds conflict archive names whose "conflict_" prefix is what isConflictBackupFileName tests,
 * which keeps them out of selectNonConflictBackupsToPrune.
 */
#include "domain/backup/conflict_names.h"

#include "domain/backup/backup_names.h"
#include "domain/sync/cloud_sync_settings.h"

namespace zm::backup {

QString formatConflictBackupFileName(const QString& deviceId, const QStringList& existingNames,
                                     const QDateTime& localTime)
{
    // The time stamp has the digit form the collision pattern expects, so a taken name gets its
    // number right after the stamp.
    const QString name = QStringLiteral("conflict_") + sync::shortDeviceId(deviceId) + QLatin1Char('_')
        + localTime.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".zorvel");
    return resolveCollisionSafeBackupFileName(name, existingNames);
}

QString remoteSnapshotDeviceId(const QString& snapshotSha256)
{
    return QStringLiteral("remote") + snapshotSha256.left(4);
}

} // namespace zm::backup
