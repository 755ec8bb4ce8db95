// BackupFaultPoints: the places where backup and restore let a caller
// observe a step or make it fail, with the sync run's (SyncFaultPoints,
// data/sync/sync_fault_points.h) (namespace zm::backup). The service takes
// one object at construction; the application passes none, and every point
// of the base class does nothing, so in the product each is an empty call.
// Tests derive from it to stop a run between two steps (a throw there is a
// failure at that point, a SIGKILL a crash there) or to see which thread did
// a piece of work.
#pragma once

#include "data/archive/zorvel_archive.h"
#include "data/sync/sync_fault_points.h"

#include <QCoro/QCoroTask>

#include <QString>

class QThread;

namespace zm::backup {

class BackupFaultPoints : public sync::SyncFaultPoints {
public:
    // Before each replacing transaction of a restore (attempt 0–2).
    virtual QCoro::Task<> beforeRestoreReplaceTransaction(int attempt);
    // After a restore's replacing transaction committed, before its images
    // are swapped in.
    virtual QCoro::Task<> afterRestoreReplaceCommitted();
    // Before a restore stages the archive's images; the entries may be
    // changed.
    virtual void beforeRestoreStaging(archive::AttachmentBytes& entries);
    // The rename of a restore's staged attachments directory into place;
    // returns whether it succeeded. The base renames.
    virtual bool renameStagedAttachments(const QString& from, const QString& to);
    // Between packing a backup and recording it.
    virtual QCoro::Task<> afterBackupPacked();
    // The thread each pack or verification ran on.
    virtual void archiveWorkRanOn(QThread* thread);

    // The object that does nothing at every point.
    static const std::shared_ptr<BackupFaultPoints>& none();
};

} // namespace zm::backup
