// BackupFaultPoints: the places where backup, restore and sync let a caller
// observe a step or make it fail (namespace zm::backup). The service takes
// one object at construction; the application passes none, and every point
// of the base class does nothing, so in the product each is an empty call.
// Tests derive from it to stop a run between two steps (a throw there is a
// failure at that point, a SIGKILL a crash there) or to see which thread did
// a piece of work.
#pragma once

#include "data/backup/zorvel_archive.h"

#include <QCoro/QCoroTask>

#include <QString>

class QThread;

namespace zm::backup {

class BackupFaultPoints {
public:
    virtual ~BackupFaultPoints() = default;

    // Before each replacing transaction of a restore (attempt 0–2).
    virtual QCoro::Task<> beforeRestoreReplaceTransaction(int attempt);
    // After a restore's replacing transaction committed, before its images
    // are swapped in.
    virtual QCoro::Task<> afterRestoreReplaceCommitted();
    // Before a restore stages the archive's images; the entries may be
    // changed.
    virtual void beforeRestoreStaging(AttachmentBytes& entries);
    // The rename of a restore's staged attachments directory into place;
    // returns whether it succeeded. The base renames.
    virtual bool renameStagedAttachments(const QString& from, const QString& to);
    // Between packing a backup and recording it.
    virtual QCoro::Task<> afterBackupPacked();
    // Before each replacing transaction of a pull or merge, and after it
    // committed (a throw there is a failure after the commit).
    virtual QCoro::Task<> beforeSyncReplaceTransaction();
    virtual QCoro::Task<> afterSyncReplaceCommitted();
    // In the incremental image swap: before each staged file is renamed into
    // place (a throw fails that rename) and after every file was moved out.
    virtual void beforeStagedAttachmentRename(const QString& livePath);
    virtual void afterAttachmentsMovedOut();
    // The thread each pack or verification, and each digest, ran on.
    virtual void archiveWorkRanOn(QThread* thread);
    virtual void digestWorkRanOn(QThread* thread);

    // The object that does nothing at every point.
    static const std::shared_ptr<BackupFaultPoints>& none();
};

} // namespace zm::backup
