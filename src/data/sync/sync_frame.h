// What the sync engine asks of the backup area it runs inside (namespace zm::sync): three interfaces that
// ZorvelBackupService fills (data/backup/sync_frame.cpp), so that data/sync includes nothing of data/backup.
// SyncArchives is the archive writer's side a run uses (export, pack, the archive after a sync, a local image, the
// verification of a fetched archive); SyncRestores the restore job's (the conflict and orphan archives, the
// conflict report); SyncFrame the service's frame (directories, the self-heal, the replacement depth, the staging
// sequence, the critical local writes, the journal prune, the settings and the store they select). Each call fails
// as the object behind it does.
#pragma once

#include "data/archive/snapshot_document.h"
#include "data/archive/zorvel_archive.h"
#include "data/sync/cloud_store.h"
#include "domain/sync/cloud_sync_outcome.h"
#include "domain/sync/cloud_sync_settings.h"
#include "domain/sync/s3_config.h"
#include "domain/sync/sync_cursor.h"
#include "domain/sync/webdav_config.h"

#include <QCoro/QCoroTask>

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace zm::sync {

// The settings in effect with the configuration of the backend they select
// (the S3 configuration only where S3 is selected).
struct CloudSyncSelection {
    sync::CloudSyncSettings settings;
    sync::WebDavConfig webDav;
    std::optional<sync::S3Config> s3;
};

class SyncArchives {
public:
    virtual ~SyncArchives() = default;
    // The 22 tables, read in one read transaction.
    virtual QCoro::Task<archive::SnapshotRows> exportAll22Tables() = 0;
    // Packs the rows with the images (inline for small ones, else on a pool
    // thread).
    virtual QCoro::Task<archive::PackedZorvelBackup> packArchiveOffloaded(archive::AttachmentBytes attachments,
                                                                          qint64 createdAtMs, bool includeAttachments,
                                                                          archive::SnapshotRows tables) = 0;
    virtual QCoro::Task<archive::PackedZorvelBackup>
    packArchiveOffloaded(archive::AttachmentBytes attachments, qint64 createdAtMs, bool includeAttachments,
                         std::shared_ptr<const archive::SnapshotRows> tables) = 0;
    // The bytes of one local image; storageUnavailable when it is unreadable.
    virtual QCoro::Task<QByteArray> readSingleLocalAttachmentBytes(QString archivePath) = 0;
    // The cloud backup a sync writes when the interval passed; its file name.
    virtual QCoro::Task<std::optional<QString>>
    maybeCreateSyncArchiveBackup(qint64 intervalMs, sync::CloudBackupStore* store, bool includeAttachments,
                                 std::shared_ptr<const archive::SnapshotRows> tables, qint64 nowMs) = 0;
    virtual QCoro::Task<std::optional<QString>>
    maybeCreateSyncArchiveBackup(qint64 intervalMs, sync::CloudBackupStore* store, bool includeAttachments,
                                 archive::SnapshotRows tables, qint64 nowMs) = 0;
    // Unpacks and verifies an archive (on a pool thread when it is large).
    virtual QCoro::Task<archive::VerifiedZorvelArchive>
    unpackAndVerifyArchiveOffloaded(QByteArray bytes, qint64 expectedRowCountHint = 0) = 0;
};

class SyncRestores {
public:
    virtual ~SyncRestores() = default;
    // The conflict archive of the local side; its file name.
    virtual QCoro::Task<QString> archiveLocalSnapshotAsConflictProtection(
        archive::AttachmentDigests attChecksums, archive::SnapshotRows tables, sync::CloudSyncSettings settings,
        std::shared_ptr<sync::CloudBackupStore> store, std::shared_ptr<sync::CloudBackupStore> cloudBackupTarget,
        std::optional<sync::CloudSyncHead> remoteHead) = 0;
    // Keeps a remote snapshot found without a valid head; its file name.
    virtual QCoro::Task<QString> archiveOrphanRemoteSnapshotIfNeeded(std::shared_ptr<sync::CloudBackupStore> store,
                                                                     QByteArray bytes) = 0;
    // Ends a run that met a conflict: archives, comparison, cursor.
    virtual QCoro::Task<sync::CloudSyncOutcome>
    preserveConflictAndReport(std::shared_ptr<sync::CloudBackupStore> store, sync::LocalSyncCursor cursor,
                              bool isFreshSeed, archive::AttachmentDigests attChecksums, QString dataSha256,
                              archive::SnapshotRows tables, std::optional<QByteArray> orphanBytes,
                              std::optional<sync::CloudSyncHead> head, sync::CloudSyncSettings settings,
                              std::optional<jsontext::Json> preloadedRemoteTables = std::nullopt) = 0;
};

class SyncFrame {
public:
    virtual ~SyncFrame() = default;
    virtual QCoro::Task<QString> attachmentsDirectory() = 0;
    // Waits for (or runs) the sandbox self-heal; never fails.
    virtual QCoro::Task<> ensureSandboxSelfHealedOnce() = 0;
    // Deletes journal rows older than 30 days before nowMs; never fails.
    virtual QCoro::Task<> pruneExpiredWriteCommandsBestEffort(qint64 nowMs) = 0;
    // Around every whole-database replacement.
    virtual void raiseReplaceInProgressDepth() = 0;
    virtual void lowerReplaceInProgressDepth() = 0;
    virtual int nextAttachmentStagingSequence() = 0;
    // Runs the action counted as a critical local write (the exit waits for
    // it); its error passes unchanged.
    virtual QCoro::Task<> runCriticalLocalDiskWrite(std::function<QCoro::Task<>()> action) = 0;
    // The settings and the selected backend's configuration in one read.
    virtual QCoro::Task<CloudSyncSelection> getCloudSyncSelection() = 0;
    virtual QCoro::Task<sync::CloudSyncSettings> getCloudSyncSettings() = 0;
    // The cached store of a configuration.
    virtual std::shared_ptr<sync::CloudBackupStore> webDavTargetFor(const sync::WebDavConfig& config) = 0;
    virtual std::shared_ptr<sync::CloudBackupStore> s3TargetFor(const sync::S3Config& config) = 0;
    // The store the settings select; none when none is usable.
    virtual QCoro::Task<std::shared_ptr<sync::CloudBackupStore>> getActiveObjectStoreOrNull() = 0;
};

} // namespace zm::sync
