// SyncFaultPoints: the places where a sync run lets a caller observe a step
// or make it fail (namespace zm::sync). The sync engine takes one object
// (the backup service's BackupFaultPoints, which extends it); every point of
// the base class does nothing. A throw at a point is a failure there, a
// SIGKILL a crash there.
#pragma once

#include <QCoro/QCoroTask>

#include <QString>

#include <memory>

class QThread;

namespace zm::sync {

class SyncFaultPoints {
public:
    virtual ~SyncFaultPoints() = default;

    // Before each replacing transaction of a pull or merge, and after it
    // committed (a throw there is a failure after the commit).
    virtual QCoro::Task<> beforeSyncReplaceTransaction();
    virtual QCoro::Task<> afterSyncReplaceCommitted();
    // In the incremental image swap: before each staged file is renamed into
    // place (a throw fails that rename) and after every file was moved out.
    virtual void beforeStagedAttachmentRename(const QString& livePath);
    virtual void afterAttachmentsMovedOut();
    // The thread each digest ran on.
    virtual void digestWorkRanOn(QThread* thread);
};

} // namespace zm::sync
