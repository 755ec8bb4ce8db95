/*
 * Passes the calls of the sync engine's three interfaces on to the backup service or to one of the
 * parts it hands out, with no checks, state or error handling of its own. The asynchronous methods
 * return the task they receive instead of awaiting it, so they are plain functions, and a failure
 * inside the task surfaces where the caller awaits it. Arguments taken by value are moved on,
 * because snapshots and archives can be large.
 */
#include "data/backup/service_sync_frame.h"

#include "data/backup/backup_service.h"

namespace zm::backup {

QCoro::Task<QString> ServiceSyncFrame::attachmentsDirectory() { return m_service.attachmentsDirectory(); }

QCoro::Task<> ServiceSyncFrame::ensureSandboxSelfHealedOnce() { return m_service.ensureSandboxSelfHealedOnce(); }

// The caller supplies the time and no clock is read here, so one run can judge everything against
// the same instant.
QCoro::Task<> ServiceSyncFrame::pruneExpiredWriteCommandsBestEffort(qint64 nowMs)
{
    return m_service.pruneExpiredWriteCommandsBestEffort(nowMs);
}

// No guard object comes back, so the caller has to match each raise with one
// lowerReplaceInProgressDepth, on failing paths too.
void ServiceSyncFrame::raiseReplaceInProgressDepth() { m_service.raiseReplaceInProgressDepth(); }

void ServiceSyncFrame::lowerReplaceInProgressDepth() { m_service.lowerReplaceInProgressDepth(); }

int ServiceSyncFrame::nextAttachmentStagingSequence() { return m_service.nextAttachmentStagingSequence(); }

QCoro::Task<> ServiceSyncFrame::runCriticalLocalDiskWrite(std::function<QCoro::Task<>()> action)
{
    // The explicit void selects the form of the template for an action without a result. Moving
    // the function hands over whatever it captured instead of copying it.
    return m_service.runCriticalLocalDiskWrite<void>(std::move(action));
}

QCoro::Task<sync::CloudSyncSelection> ServiceSyncFrame::getCloudSyncSelection()
{
    return m_service.cloudSettings().getCloudSyncSelection();
}

QCoro::Task<sync::CloudSyncSettings> ServiceSyncFrame::getCloudSyncSettings()
{
    return m_service.cloudSettings().getCloudSyncSettings();
}

// Answers at once for a configuration the caller already holds, whereas getActiveObjectStoreOrNull
// has to be awaited.
std::shared_ptr<sync::CloudBackupStore> ServiceSyncFrame::webDavTargetFor(const sync::WebDavConfig& config)
{
    return m_service.cloudSettings().webDavTargetFor(config);
}

std::shared_ptr<sync::CloudBackupStore> ServiceSyncFrame::s3TargetFor(const sync::S3Config& config)
{
    return m_service.cloudSettings().s3TargetFor(config);
}

QCoro::Task<std::shared_ptr<sync::CloudBackupStore>> ServiceSyncFrame::getActiveObjectStoreOrNull()
{
    return m_service.targets().getActiveObjectStoreOrNull();
}

QCoro::Task<archive::SnapshotRows> ServiceSyncFrame::exportAll22Tables()
{
    return m_service.archives().exportAll22Tables();
}

// Gives the rows up to the archive writer. A caller that no longer needs them should pass them
// with std::move, since an lvalue argument copies the whole snapshot first.
QCoro::Task<archive::PackedZorvelBackup> ServiceSyncFrame::packArchiveOffloaded(archive::AttachmentBytes attachments,
                                                                                qint64 createdAtMs,
                                                                                bool includeAttachments,
                                                                                archive::SnapshotRows tables)
{
    return m_service.archives().packArchiveOffloaded(std::move(attachments), createdAtMs, includeAttachments,
                                                     std::move(tables));
}

// Here the caller can keep its own share of one immutable snapshot: moving the pointer passes on a
// reference count and no rows, so the same rows can serve further steps of the sync.
QCoro::Task<archive::PackedZorvelBackup>
ServiceSyncFrame::packArchiveOffloaded(archive::AttachmentBytes attachments, qint64 createdAtMs,
                                       bool includeAttachments, std::shared_ptr<const archive::SnapshotRows> tables)
{
    return m_service.archives().packArchiveOffloaded(std::move(attachments), createdAtMs, includeAttachments,
                                                     std::move(tables));
}

QCoro::Task<QByteArray> ServiceSyncFrame::readSingleLocalAttachmentBytes(QString archivePath)
{
    return m_service.archives().readSingleLocalAttachmentBytes(std::move(archivePath));
}

// The store is a raw pointer without ownership, so the caller must keep the store alive until the
// returned task has finished.
QCoro::Task<std::optional<QString>>
ServiceSyncFrame::maybeCreateSyncArchiveBackup(qint64 intervalMs, sync::CloudBackupStore* store,
                                               bool includeAttachments,
                                               std::shared_ptr<const archive::SnapshotRows> tables, qint64 nowMs)
{
    return m_service.archives().maybeCreateSyncArchiveBackup(intervalMs, store, includeAttachments, std::move(tables),
                                                             nowMs);
}

QCoro::Task<std::optional<QString>>
ServiceSyncFrame::maybeCreateSyncArchiveBackup(qint64 intervalMs, sync::CloudBackupStore* store,
                                               bool includeAttachments, archive::SnapshotRows tables, qint64 nowMs)
{
    return m_service.archives().maybeCreateSyncArchiveBackup(intervalMs, store, includeAttachments, std::move(tables),
                                                             nowMs);
}

// Goes to the service itself, unlike the other archive calls above, which go through archives().
QCoro::Task<archive::VerifiedZorvelArchive>
ServiceSyncFrame::unpackAndVerifyArchiveOffloaded(QByteArray bytes, qint64 expectedRowCountHint)
{
    return m_service.unpackAndVerifyArchiveOffloaded(std::move(bytes), expectedRowCountHint);
}

// Both stores travel as shared pointers, so they can be held across the whole task. An absent
// remoteHead stays an empty optional and is not replaced by a default head.
QCoro::Task<QString> ServiceSyncFrame::archiveLocalSnapshotAsConflictProtection(
    archive::AttachmentDigests attChecksums, archive::SnapshotRows tables, sync::CloudSyncSettings settings,
    std::shared_ptr<sync::CloudBackupStore> store, std::shared_ptr<sync::CloudBackupStore> cloudBackupTarget,
    std::optional<sync::CloudSyncHead> remoteHead)
{
    return m_service.restoreJob().archiveLocalSnapshotAsConflictProtection(
        std::move(attChecksums), std::move(tables), std::move(settings), std::move(store), std::move(cloudBackupTarget),
        std::move(remoteHead));
}

QCoro::Task<QString>
ServiceSyncFrame::archiveOrphanRemoteSnapshotIfNeeded(std::shared_ptr<sync::CloudBackupStore> store, QByteArray bytes)
{
    return m_service.restoreJob().archiveOrphanRemoteSnapshotIfNeeded(std::move(store), std::move(bytes));
}

// Everything but isFreshSeed is moved away, so no parameter may be read after the forwarding call.
// Absent orphan bytes, head or preloaded tables are passed on as absent, and what that means is
// left to the restore job.
QCoro::Task<sync::CloudSyncOutcome> ServiceSyncFrame::preserveConflictAndReport(
    std::shared_ptr<sync::CloudBackupStore> store, sync::LocalSyncCursor cursor, bool isFreshSeed,
    archive::AttachmentDigests attChecksums, QString dataSha256, archive::SnapshotRows tables,
    std::optional<QByteArray> orphanBytes, std::optional<sync::CloudSyncHead> head, sync::CloudSyncSettings settings,
    std::optional<jsontext::Json> preloadedRemoteTables)
{
    return m_service.restoreJob().preserveConflictAndReport(std::move(store), std::move(cursor), isFreshSeed,
                                                            std::move(attChecksums), std::move(dataSha256),
                                                            std::move(tables), std::move(orphanBytes), std::move(head),
                                                            std::move(settings), std::move(preloadedRemoteTables));
}

} // namespace zm::backup
