// The names of conflict archives: the archives that keep one side of a sync
// conflict, or the device's data before a restore replaced it.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace zm::backup {

// "conflict_" + shortDeviceId(deviceId) + "_" + local year, month, day +
// "_" + hour, minute, second + ".zorvel", made collision-free (case
// ignored) against `existingNames` with "_2", "_3", … before the extension.
QString formatConflictBackupFileName(const QString& deviceId, const QStringList& existingNames,
                                     const QDateTime& localTime);

// The device part of an archive of a remote snapshot: "remote" + the first
// four hex digits of its SHA-256 (shortened like any device id).
QString remoteSnapshotDeviceId(const QString& snapshotSha256);

} // namespace zm::backup
