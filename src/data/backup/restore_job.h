// RestoreJob: the full restore of one open database (namespace zm::backup), owned by ZorvelBackupService and handed
// out by it (restoreJob()). It owns the restore from bytes, from an archive of the active local target and from a
// cloud object (restore.cpp), the image staging, the swap and the hydration of a data-only archive's images
// (restore_attachments.cpp), the conflict protection archives (conflict_protection.cpp: the restore's protection
// archive, the sync's conflict and orphan archives) and the replace of the 22 tables (restore_tables.h,
// preference_repair.h). It works inside the service's frame: the exclusive lock, the directories, the replacement
// depth, the sync state and the fault points are the service's, and the archives come from its ArchiveWriter.
//
// Under the exclusive lock, the archive is unpacked into a private "zorvel_restore_staging_…" directory beside the
// attachments directory and verified whole (digests both ways, the 22 tables) before anything changes; rows are
// decoded on pool threads straight from the checked text while the local summary is read. Unsaved local data is
// first written as a conflict archive unless a backup, automatic backup, sync or earlier protection archive holds
// its digest. The tables are replaced in one transaction that first compares the write generation (a bill saved
// meanwhile means a retry with a new protection archive, three attempts at most), empties the journal and the
// restore-scoped preferences and repairs the preferences that point into the data. Rows are copied as stored:
// restore is the named exception of the record_writes scan. After the commit the staged images are swapped in
// through a ".bak_" sibling (the self-heal puts it back after a crash), the cursor is marked and the replacement
// announced even when a step failed; the first failure is then reported. A staging that fails removes its
// directory before the failure passes on; one a crash left is removed by the self-heal once it is an hour old. The
// CTest restore_crash (make soak: more rounds) kills a child restore at random points and checks old-or-new tables
// and images; make fuzz runs the archive readers under libFuzzer outside CI.
#pragma once

#include "data/archive/snapshot_document.h"
#include "data/backup/backup_targets.h"
#include "data/sync/sync_state.h"
#include "data/archive/zorvel_archive.h"
#include "data/sync/cloud_store.h"
#include "domain/sync/cloud_sync_outcome.h"
#include "domain/sync/cloud_sync_settings.h"
#include "domain/sync/sync_cursor.h"

#include <QCoro/QCoroTask>

#include <QSet>
#include <QString>
#include <QStringList>

#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace zm::backup {

class ZorvelBackupService;

// The name a restore's staging directory begins with; it sits beside the
// attachments directory and the self-heal removes one older than an hour.
inline const QString kRestoreStagingPrefix = QStringLiteral("zorvel_restore_staging_");

class RestoreJob {
public:
    // Works in the frame of `service`, which owns it and outlives it.
    explicit RestoreJob(ZorvelBackupService& service) : m_service(service) {}
    RestoreJob(const RestoreJob&) = delete;
    RestoreJob& operator=(const RestoreJob&) = delete;

    // What a data-only restore fetched from the cloud store.
    struct HydrationResult {
        bool hadRemoteLookupFailure = false;
        int hydratedCount = 0;
        int missingCount = 0;
        archive::AttachmentDigests missingManifest;
    };

    // Restores the archive in `bytes` under the exclusive lock. The source
    // name (only its base name, after the last slash or backslash, is used) says
    // whether it is a conflict archive and goes with a pending attachment
    // manifest. Returns the archive's manifest (with the hydration counts
    // when a data-only archive fetched or missed images). Fails with the
    // verification's corruptData failures (nothing changed), storageUnavailable
    // "恢复前生成本机未备份增量保护包失败（…），已中止恢复以保护本机未备份数据"
    // when the unsaved local data could not be archived first (unless
    // `allowOverwriteWithoutProtection`), conflict
    // "恢复期间检测到本机持续写入新账单，已安全中止恢复，请稍后重试" after three
    // races with new bills (nothing changed), or, after the data was
    // replaced, the first failure of the attachment, cursor and reminder
    // steps (the replacement is announced all the same).
    QCoro::Task<ZorvelManifest> restoreFromBytes(QByteArray bytes, QString sourceFileName,
                                                 bool allowOverwriteWithoutProtection = false);
    // The same for an archive of the active local target, read by its
    // validated name.
    QCoro::Task<ZorvelManifest> restoreLocalBackup(QString fileName, bool allowOverwriteWithoutProtection = false);
    // The same for a cloud archive; the store also serves the protection
    // archive and the images of a data-only archive.
    QCoro::Task<ZorvelManifest> restoreWebDavBackup(QString fileName, bool allowOverwriteWithoutProtection = false,
                                                    sync::TransferProgress onProgress = {});
    QCoro::Task<ZorvelManifest> restoreS3Backup(QString fileName, bool allowOverwriteWithoutProtection = false,
                                                sync::TransferProgress onProgress = {});
    // Delegates by the selected backend; none fails with validation
    // "云存储通道未启用" before any lock is taken.
    QCoro::Task<ZorvelManifest> restoreActiveCloudBackup(QString fileName, bool allowOverwriteWithoutProtection = false,
                                                         sync::TransferProgress onProgress = {});
    // The common body; the caller holds the exclusive lock.
    QCoro::Task<ZorvelManifest> restoreFromBytesUnlocked(QByteArray bytes, bool allowOverwriteWithoutProtection,
                                                         QString sourceFileName,
                                                         std::shared_ptr<sync::CloudBackupStore> explicitStore = {});

    // Writes each (archive path, digest) entry from `rawEntries` into
    // `stagingDir`, flushed, and reads it back through SHA-256. Fails with
    // corruptData "拒绝越界的附件暂存路径：", "暂存附件文件缺失：" or
    // "暂存附件哈希校验失败：" + path; file errors as storageUnavailable.
    QCoro::Task<> stageAndVerifyAttachmentsOnSameFs(archive::AttachmentBytes rawEntries, DigestsByPath entries,
                                                    QString stagingDir);
    // Puts the staged directory in place of the attachments directory
    // (pinned draft images carried over), keeping the old one until the new
    // one is there and putting it back on failure. Fails with
    // storageUnavailable (a storageUnavailable Failure unchanged, anything
    // else "切换本地附件目录失败，已自动回滚原附件数据").
    QCoro::Task<> swapStagedAttachmentsAtomically(QString backupDir, QString stagingDir, QString targetDir);
    // Fetches the images a data-only archive references from the store (the
    // given one, else the active one): local copies of a digest reused, each
    // download checked. Store failures become counts; fails only through
    // the local staging and apply.
    QCoro::Task<HydrationResult> hydrateConflictAttachmentsUnlocked(std::shared_ptr<sync::CloudBackupStore> store,
                                                                    ZorvelManifest manifest, QString sourceFileName);
    // Deletes the files of the attachments directory that are not in
    // `keep` (relative paths and bare names), ".tmp" files and pinned draft
    // images kept. Failed deletes are ignored.
    QCoro::Task<> cleanUnreferencedAttachmentsAfterPureDataRestore(QSet<QString> keep);

    // ---- conflict protection archives (conflict_protection.cpp) ----

    // Writes the local data as a conflict archive to the active local
    // backup location (and, when given, to `cloudBackupTarget`, whose
    // failure is ignored) and gives its name. With a store and images over
    // 120 MiB, or some missing on disk, the archive carries their digests
    // instead: the images the head lacks are uploaded and a reference lock
    // is written. Write, pack, upload and lock failures pass.
    QCoro::Task<QString> archiveLocalSnapshotAsConflictProtection(
        archive::AttachmentDigests attChecksums, archive::SnapshotRows tables, sync::CloudSyncSettings settings,
        std::shared_ptr<sync::CloudBackupStore> store, std::shared_ptr<sync::CloudBackupStore> cloudBackupTarget = {},
        std::optional<sync::CloudSyncHead> remoteHead = std::nullopt);
    // Keeps a remote snapshot found without a valid head as
    // "conflict_remote<2 hex>_…" locally and in the store's backups; the
    // same bytes again in this process give the remembered name while that
    // file exists. The store's write failure passes (the name is then
    // already remembered).
    QCoro::Task<QString> archiveOrphanRemoteSnapshotIfNeeded(std::shared_ptr<sync::CloudBackupStore> store,
                                                             QByteArray bytes);

    // Ends a sync run that met a conflict: the orphan snapshot archived
    // first when given; the comparison of both sides (the remote tables
    // preloaded or read by the head, best effort); the archive of this
    // digest reused while it exists (the orphan's for a fresh seed), else a
    // new conflict archive; the cursor's conflict record; the new archive
    // uploaded to `store` (its failure passes), a reused one re-uploaded
    // when the store lacks it (failures ignored). Gives the conflict
    // outcome with the archive's name.
    QCoro::Task<sync::CloudSyncOutcome>
    preserveConflictAndReport(std::shared_ptr<sync::CloudBackupStore> store, sync::LocalSyncCursor cursor,
                              bool isFreshSeed, archive::AttachmentDigests attChecksums, QString dataSha256,
                              archive::SnapshotRows tables, std::optional<QByteArray> orphanBytes,
                              std::optional<sync::CloudSyncHead> head, sync::CloudSyncSettings settings,
                              std::optional<jsontext::Json> preloadedRemoteTables = std::nullopt);

    // Finishes the image swap of a restore whose tables were committed by a
    // process that ended before its images were in place: the staged
    // directory the commit recorded becomes the attachments directory.
    // Runs at every start (the scheduler's) and first in the self-heal;
    // never fails (a swap that fails again is tried at the next start).
    QCoro::Task<> completeInterruptedRestoreSwap();

private:
    ZorvelBackupService& m_service;

    // The restore's steps.
    QCoro::Task<ZorvelManifest> restoreStagedArchive(QByteArray bytes, bool allowOverwriteWithoutProtection,
                                                     QString sourceFileName,
                                                     std::shared_ptr<sync::CloudBackupStore> explicitStore,
                                                     QString tempDir,
                                                     std::optional<sync::AttachmentStagingDirs>& attachmentStaging);
    // The digest of the archive's data, computed the first time a protection
    // decision needs it (restore.cpp).
    struct IncomingRestoreDigest;
    // Reads the local summary unless given the one read for this attempt.
    QCoro::Task<> protectLocalDataBeforeRestore(std::optional<sync::LocalSyncSnapshotSummary> summary,
                                                std::shared_ptr<IncomingRestoreDigest> incoming,
                                                bool allowOverwriteWithoutProtection,
                                                std::shared_ptr<sync::CloudBackupStore> explicitStore);
    static void deleteRestoreScopedPreferences(db::Connection& c);
    QCoro::Task<> writeProtectionArchive(sync::LocalSyncSnapshotSummary summary, sync::LocalSyncCursor cursor,
                                         std::shared_ptr<sync::CloudBackupStore> explicitStore);
    QCoro::Task<> markCursorFullyReplaced();
    QCoro::Task<std::optional<sync::AttachmentStagingDirs>>
    stageReferencedAttachments(archive::AttachmentBytes rawEntries, ZorvelManifest manifest, QStringList referenced);
    QCoro::Task<ZorvelManifest> settleAttachmentsAfterReplace(ZorvelManifest manifest, QString sourceFileName,
                                                              std::shared_ptr<sync::CloudBackupStore> explicitStore,
                                                              std::optional<sync::AttachmentStagingDirs> staging,
                                                              QStringList referenced);
    // Writes a conflict archive into a file (ArchiveWriter::spoolArchiveOfRows)
    // that the active local location takes, and gives where it went. Fails
    // like the spool, the uploads and the local write; no file is left then.
    QCoro::Task<LocalBackupWrite> writeConflictArchive(QString archiveName, qint64 createdAtMs,
                                                       archive::AttachmentDigests attChecksums,
                                                       archive::SnapshotRows tables,
                                                       std::shared_ptr<sync::CloudBackupStore> store,
                                                       std::optional<sync::CloudSyncHead> remoteHead);
    // The bytes of a conflict archive writeConflictArchive wrote, read back
    // from the target that took it, for a cloud copy; the target's read
    // failures pass.
    QCoro::Task<QByteArray> readWrittenConflictArchive(LocalBackupWrite written);
    QCoro::Task<> reuploadConflictArchiveIfMissing(std::shared_ptr<sync::CloudBackupStore> store, QString archiveName);
    // The last orphan snapshot archived in this process: digest and name.
    std::optional<std::pair<QString, QString>> m_orphanArchive;
};

// Whether the error is the restore's refusal for want of a protection
// archive (a Failure whose message begins "恢复前生成本机未备份增量保护包失败"):
// the screens then offer the restore without one.
bool isRestoreProtectionArchiveFailure(std::exception_ptr error);

} // namespace zm::backup
