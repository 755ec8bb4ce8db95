// ArchiveWriter: the backup archives one open database writes (namespace zm::backup), owned by ZorvelBackupService
// and handed out by it (archives()). It owns the export of the 22 tables (one read transaction; for an archive the
// text is written and deflated while it is read), the pack with its manifest (packZorvelArchive, zorvel_archive.h;
// inline below ZorvelBackupService::offloadRowThreshold rows, else on a pool thread), the local images an archive
// takes, the creation of backups (in memory for the share sheet; written into a file for the save dialog, the active
// local target and the selected cloud store), the local automatic backup, the silent cloud backup and the archive after a sync,
// and the state that says whether an automatic backup is due: the last times and the digests of what the last
// backups held, stored as preferences. It works inside the service's frame: the database, the directories, the
// exclusive lock, the targets, the settings and the fault points are the service's.
//
// The digest recorded with a backup is the canonical digest of the tables and image checksums that were packed,
// never of the live data after the write: a record saved while the archive was made is not counted as backed up, so
// the next automatic backup and the restore's protection archive see it.
#pragma once

#include "data/archive/snapshot_document.h"
#include "data/archive/zorvel_archive.h"
#include "data/files/file_access.h"
#include "data/sync/cloud_store.h"
#include "domain/sync/local_auto_backup_policy.h"

#include <QCoro/QCoroTask>

#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace zm::backup {

class ZorvelBackupService;

// Removes the file at `path` when the frame that holds it ends, unless it
// was moved away or `path` was cleared first (a removal that fails is
// ignored: the file is a ".tmp" name no listing takes).
struct SpoolFileRemoval {
    QString path;
    explicit SpoolFileRemoval(QString file) : path(std::move(file)) {}
    SpoolFileRemoval(const SpoolFileRemoval&) = delete;
    SpoolFileRemoval& operator=(const SpoolFileRemoval&) = delete;
    ~SpoolFileRemoval();
};

class ArchiveWriter {
public:
    // Works in the frame of `service`, which owns it and outlives it.
    explicit ArchiveWriter(ZorvelBackupService& service) : m_service(service) {}
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    // ---- export and pack ----

    // The 22 tables, read in one read transaction of the database.
    QCoro::Task<archive::SnapshotRows> exportAll22Tables();
    // The same tables as an archive takes them (exportSnapshotForArchive):
    // read in one read transaction while their text is written and deflated
    // on other threads. Failures: the database's and the writer's.
    QCoro::Task<archive::ExportedSnapshot> exportSnapshotForArchive();

    // Packs inline below offloadRowThreshold rows, else on a pool thread;
    // failures arrive unchanged.
    QCoro::Task<archive::PackedZorvelBackup>
    packArchiveOffloaded(archive::AttachmentBytes attachments, qint64 createdAtMs, bool includeAttachments,
                         archive::SnapshotRows tables, archive::AttachmentDigests remoteAttachmentManifest = {});
    // The same for rows the caller shares: neither copied nor freed on the
    // calling thread.
    QCoro::Task<archive::PackedZorvelBackup>
    packArchiveOffloaded(archive::AttachmentBytes attachments, qint64 createdAtMs, bool includeAttachments,
                         std::shared_ptr<const archive::SnapshotRows> tables,
                         archive::AttachmentDigests remoteAttachmentManifest = {});
    // The same for an exported snapshot (its database.json is deflated
    // already), by the same rule over its row count.
    QCoro::Task<archive::PackedZorvelBackup>
    packArchiveOffloaded(archive::AttachmentBytes attachments, qint64 createdAtMs, bool includeAttachments,
                         archive::ExportedSnapshot snapshot, archive::AttachmentDigests remoteAttachmentManifest = {});

    // The files of the attachments directory whose archive paths are in
    // `wanted` (".tmp" files and files whose path does not normalise are
    // skipped); an empty map when the directory is missing. File errors
    // propagate as storageUnavailable "无法读取本地图片附件".
    QCoro::Task<archive::AttachmentBytes> collectLocalAttachments(QSet<QString> wanted);
    // The bytes of one attachment file; file errors propagate as
    // storageUnavailable "无法读取本地图片附件".
    QCoro::Task<QByteArray> readSingleLocalAttachmentBytes(QString archivePath);

    // ---- backup creation ----

    // An archive and the canonical digest of exactly what it packed.
    struct PackedBackupWithDigest {
        archive::PackedZorvelBackup packed;
        QString dataSha256;
    };

    // A backup archive written to a file of the backups directory (a ".tmp"
    // name no listing takes; the system's temporary directory when the
    // backups directory cannot be made), its manifest and the canonical
    // digest of what it packed.
    struct SpooledBackup {
        QString path;
        ZorvelManifest manifest;
        QString dataSha256;
    };
    // Writes the archive createBackupBytesWithDigest packs (the same bytes)
    // into a new file without holding it: the tables' text is deflated and
    // hashed piece by piece as it is read, and the images go in a batch at a
    // time. Fails like createBackupBytesWithDigest, with storageUnavailable
    // "写入本地备份文件失败" when the file cannot be written; no file is left
    // then.
    QCoro::Task<SpooledBackup> spoolBackupWithDigest(std::optional<bool> includeAttachments);
    // Writes the archive packArchiveOffloaded makes of `tables` (the same
    // bytes) into a new file as spoolBackupWithDigest does: the rows' text is
    // deflated piece by piece and the image files of `images` (archive paths,
    // when `includeAttachments`) go in a batch at a time; without images the
    // archive carries `remoteAttachmentManifest`. Gives the file and its
    // manifest (dataSha256 empty). Fails like packArchiveOffloaded, as
    // collectLocalAttachments for the image reads, and with
    // storageUnavailable "写入本地备份文件失败" when the file cannot be written;
    // no file is left then.
    QCoro::Task<SpooledBackup> spoolArchiveOfRows(qint64 createdAtMs, bool includeAttachments,
                                                  std::shared_ptr<const archive::SnapshotRows> tables,
                                                  QSet<QString> images,
                                                  archive::AttachmentDigests remoteAttachmentManifest = {});
    // The files of the attachments directory whose archive paths are in
    // `wanted`, as collectLocalAttachments finds them, without reading them.
    QCoro::Task<std::vector<archive::AttachmentFile>> listLocalAttachmentFiles(QSet<QString> wanted);

    // Packs the 22 tables (one transaction) with the referenced images when
    // attachments are included (none given: the selected store's
    // include_attachments, WebDAV's for no backend). Packing failures pass.
    QCoro::Task<archive::PackedZorvelBackup> createBackupBytes(std::optional<bool> includeAttachments = std::nullopt);
    // createBackupBytes with the digest of the packed tables and images.
    QCoro::Task<PackedBackupWithDigest> createBackupBytesWithDigest(std::optional<bool> includeAttachments);
    // A backup written to the active local target, its state recorded,
    // then the target pruned (best effort); under the exclusive lock.
    QCoro::Task<BackupFileMetadata> createLocalBackup();
    QCoro::Task<BackupFileMetadata> createLocalBackupUnlocked();
    // Builds an archive and hands it to the share sheet (which fails on this
    // platform with its unsupportedCapability); records nothing.
    QCoro::Task<QString> shareBackup(std::shared_ptr<files::FileAccess> fileAccess);
    // Writes an archive into a file as spoolBackupWithDigest does, has the
    // dialog's place take it (FileAccess::saveFile) and records the backup
    // state; a cancelled dialog records nothing and leaves no file. Gives the
    // file name. Fails like spoolBackupWithDigest and saveFile.
    QCoro::Task<QString> exportBackupToSaveLocation(std::shared_ptr<files::FileAccess> fileAccess);
    // Saves an existing archive of the selected cloud store (validation
    // "云存储通道未启用" without one) or of the active local target through
    // the dialog; nothing recorded, nothing verified.
    QCoro::Task<QString> exportExistingBackup(std::shared_ptr<files::FileAccess> fileAccess, QString fileName,
                                              bool fromCloud);
    // Uploads a new archive to the selected store (validation
    // "请先选择并配置云存储通道（WebDAV 或 S3）" without one); under the lock.
    QCoro::Task<BackupFileMetadata> uploadToActiveCloudBackup(sync::TransferProgress onProgress = {});
    // The uploads: validation "WebDAV 未配置" / "S3 对象存储未配置" when not
    // configured; the name avoids the listed ones; the state is recorded.
    QCoro::Task<BackupFileMetadata> uploadBackupToWebDavUnlocked(sync::TransferProgress onProgress = {});
    QCoro::Task<BackupFileMetadata> uploadBackupToS3Unlocked(sync::TransferProgress onProgress = {});

    // ---- automatic backups ----

    // The local automatic backup for a trigger: none unless the policy
    // enables it, the schedule interval elapsed (checked before any digest)
    // and the data changed since the last local backup; under the lock.
    QCoro::Task<std::optional<BackupFileMetadata>> runLocalAutoBackupForTrigger(sync::AutoTriggerSource source);
    QCoro::Task<std::optional<BackupFileMetadata>> runLocalAutoBackupForTriggerUnlocked(sync::AutoTriggerSource source);
    // The silent cloud backup: none without a backend (no lock taken), with
    // automatic backup off or unconfigured, inside the interval
    // (auto_backup_interval_hours, 24 when not positive) or with unchanged
    // data; else the upload. Failures pass.
    QCoro::Task<std::optional<BackupFileMetadata>> runSilentAutoBackupIfNeeded();
    QCoro::Task<std::optional<BackupFileMetadata>> runSilentAutoBackupIfNeededUnlocked();
    // The archive after a sync: none inside the interval; else packs the
    // given tables (images when included), writes it to the store and
    // records the state with the digest of what was packed. Any failure
    // gives none.
    QCoro::Task<std::optional<QString>> maybeCreateSyncArchiveBackup(qint64 intervalMs, sync::CloudBackupStore* store,
                                                                     bool includeAttachments,
                                                                     archive::SnapshotRows tables, qint64 nowMs);
    // The same over rows the caller shares: neither copied nor freed on the
    // calling thread.
    QCoro::Task<std::optional<QString>>
    maybeCreateSyncArchiveBackup(qint64 intervalMs, sync::CloudBackupStore* store, bool includeAttachments,
                                 std::shared_ptr<const archive::SnapshotRows> tables, qint64 nowMs);

    // ---- the backup state ----

    // Whether the canonical digest differs from the one recorded at the last
    // cloud, dialog or sync backup (none recorded: true).
    QCoro::Task<bool> hasLocalDataChanged();
    // The same against the last local backup.
    QCoro::Task<bool> hasLocalDataChangedForLocalBackup();
    // How many digests the two change tests computed (tests).
    int changeTestDigestCount() const { return m_changeTestDigestCount; }
    // The recorded times; none when missing or not a decimal integer.
    QCoro::Task<std::optional<qint64>> getLastBackupAtMs();
    QCoro::Task<std::optional<qint64>> getLastLocalAutoBackupAtMs();
    // Stores the time and the digest of what the backup holds, in one
    // transaction (cloud, dialog and sync archives; local backups).
    QCoro::Task<> recordCompletedBackupState(qint64 createdAtMs, QString dataSha256);
    QCoro::Task<> recordCompletedLocalBackupState(qint64 createdAtMs, QString dataSha256);

private:
    ZorvelBackupService& m_service;
    int m_changeTestDigestCount = 0;
};

} // namespace zm::backup
