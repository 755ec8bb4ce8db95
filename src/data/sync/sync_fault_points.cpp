/*
 * Supplies do-nothing defaults, so a subclass overrides only the points it needs.
 */
#include "data/sync/sync_fault_points.h"

namespace zm::sync {

// Without co_return this would be no coroutine and return no task.
QCoro::Task<> SyncFaultPoints::beforeSyncReplaceTransaction() { co_return; }

QCoro::Task<> SyncFaultPoints::afterSyncReplaceCommitted() { co_return; }

void SyncFaultPoints::beforeStagedAttachmentRename(const QString&) {}

void SyncFaultPoints::afterAttachmentsMovedOut() {}

void SyncFaultPoints::digestWorkRanOn(QThread*) {}

} // namespace zm::sync
