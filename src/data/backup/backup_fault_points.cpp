/*
 * Gives the hooks their default behaviour: each hook body is empty, the rename does the real move,
 * and one shared do-nothing object can be handed out.
 */
#include "data/backup/backup_fault_points.h"

#include <QDir>

namespace zm::backup {

QCoro::Task<> BackupFaultPoints::beforeRestoreReplaceTransaction(int) { co_return; }

QCoro::Task<> BackupFaultPoints::afterRestoreReplaceCommitted() { co_return; }

void BackupFaultPoints::beforeRestoreStaging(archive::AttachmentBytes&) {}

bool BackupFaultPoints::renameStagedAttachments(const QString& from, const QString& to)
{
    return QDir().rename(from, to);
}

QCoro::Task<> BackupFaultPoints::afterBackupPacked() { co_return; }

void BackupFaultPoints::archiveWorkRanOn(QThread*) {}

const std::shared_ptr<BackupFaultPoints>& BackupFaultPoints::none()
{
    // Built on the first call, which C++ makes thread-safe for a function-local static.
    static const std::shared_ptr<BackupFaultPoints> nothing = std::make_shared<BackupFaultPoints>();
    return nothing;
}

} // namespace zm::backup
