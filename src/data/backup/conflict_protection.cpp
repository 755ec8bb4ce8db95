// Conflict protection archives of ZorvelBackupService: data that is about
// to be replaced, or that a conflict leaves on one side only, is kept as an
// ordinary backup archive named "conflict_…" in the active local backup
// location (and among the cloud backups when a target is given). Images
// that are too large to copy, or not all on disk, stay in the cloud store
// and a reference lock keeps them from garbage collection.
#include "data/backup/backup_service.h"

#include "core/dropped.h"
#include "domain/backup/archive_paths.h"
#include "domain/backup/conflict_names.h"
#include "domain/sync/attachment_objects.h"
#include "domain/sync/conflict_comparison.h"
#include "domain/sync/conflict_ref_lock.h"

#include <QDateTime>
#include <QSet>

namespace zm::backup {

namespace {

// QSet iterates in no defined order, so the names are sorted to give the name builder the same
// list for the same set.
QStringList sortedNames(const QSet<QString>& names)
{
    QStringList out(names.begin(), names.end());
    out.sort();
    return out;
}

} // namespace

// Builds the archive in one of two shapes and writes it to the local location. Either the images
// on disk go into the archive, or the archive carries rows and digests while the images stay in
// `store` under a reference lock. The returned record says which target took the file and under
// what name, which readWrittenConflictArchive needs.
QCoro::Task<LocalBackupWrite> RestoreJob::writeConflictArchive(QString archiveName, qint64 createdAtMs,
                                                               archive::AttachmentDigests attChecksums,
                                                               archive::SnapshotRows tables,
                                                               std::shared_ptr<sync::CloudBackupStore> store,
                                                               std::optional<sync::CloudSyncHead> remoteHead)
{
    // What of the referenced images is on disk, and how large it is.
    const archive::AttachmentDigests onDisk = co_await m_service.syncEngine().collectLocalAttachmentChecksums();
    // Paths are normalized before the lookup and the insert, so `present` holds archive paths that
    // the later steps can compare directly.
    QSet<QString> present;
    for (auto it = attChecksums.cbegin(); it != attChecksums.cend(); ++it)
        if (onDisk.contains(normalizeAttachmentArchivePath(it.key())))
            present.insert(normalizeAttachmentArchivePath(it.key()));
    // One absent image is enough: with 5 referenced and 4 on disk, 4 < 5 makes this true and,
    // given a store, sends the archive down the lock path however small the images are.
    const bool missing = present.size() < attChecksums.size();
    qint64 size = 0;
    if (!present.isEmpty())
        size = co_await m_service.targets().computeTotalLocalAttachmentsBytes(present);

    // The archive is written into a file, its images read a batch at a time.
    const auto rows = std::make_shared<const archive::SnapshotRows>(std::move(tables));
    ArchiveWriter::SpooledBackup spooled;
    // Without a store there is nowhere to leave images, so whatever is on disk goes into the
    // archive, even above the limit or with some missing. With a store, the images go in when they
    // fit the limit (a size equal to it still fits) and none is missing.
    if (!store || attChecksums.isEmpty()
        || (size <= ZorvelBackupService::conflictArchiveAttachmentByteLimit && !missing)) {
        spooled = co_await m_service.archives().spoolArchiveOfRows(createdAtMs, true, rows, present);
    } else {
        // The images stay in the store: upload what the head lacks, then the lock.
        QSet<QString> known;
        // Names the head already lists count as uploaded. Without a head the set starts empty, and
        // each image on disk is uploaded.
        if (remoteHead)
            for (const QString& name : remoteHead->attachmentFiles())
                known.insert(name);
        QStringList objectNames;
        sync::OrderedDigests manifest;
        // The manifest and the name list take each referenced image before the skip below, so the
        // lock also covers objects that were already in the store and images this device cannot
        // supply.
        for (auto it = attChecksums.cbegin(); it != attChecksums.cend(); ++it) {
            const QString path = normalizeAttachmentArchivePath(it.key());
            const QString digest = it.value().toLower();
            manifest.emplace_back(path, digest);
            const QString objectName = sync::buildAttachmentObjectName(path, digest);
            objectNames << objectName;
            if (known.contains(objectName) || !present.contains(path))
                continue;
            // One image is read and sent per pass, so the images are not held in memory together.
            // A failed read or upload leaves the method here, before the lock or the archive is
            // written.
            const QByteArray bytes = co_await m_service.archives().readSingleLocalAttachmentBytes(path);
            co_await store->putObject(sync::kSyncAttachmentsDir + QLatin1Char('/') + objectName, bytes);
            // Two entries that yield the same object name are uploaded once.
            known.insert(objectName);
        }
        // The lock is stored under a path derived from the archive name and goes up before the
        // archive is written, so an archive without images does not appear locally before its lock
        // exists.
        const sync::ConflictAttachmentRefLock lock(archiveName, createdAtMs, objectNames, manifest);
        const QByteArray lockBytes = jsontext::dump(lock.toJson()).toUtf8();
        co_await store->putObject(sync::conflictRefLockPath(archiveName), lockBytes,
                                  QStringLiteral("application/json; charset=utf-8"));
        // No image bytes go in (false and an empty set); the digests are handed over instead.
        spooled = co_await m_service.archives().spoolArchiveOfRows(createdAtMs, false, rows, {}, attChecksums);
    }
    // The target moves the file into place; what a failure leaves goes here.
    const SpoolFileRemoval removal{spooled.path};
    LocalBackupWrite written =
        co_await m_service.targets().writeFileToLocalWithFallback(createdAtMs, archiveName, spooled.path);
    co_return written;
}

// Reads the archive back through the target and file name recorded by the write, not the active
// location, because the fallback may have put it elsewhere.
QCoro::Task<QByteArray> RestoreJob::readWrittenConflictArchive(LocalBackupWrite written)
{
    const std::shared_ptr<sync::BackupTarget> target = written.targetUsed;
    QByteArray bytes = co_await target->readBackup(written.saved.fileName);
    co_return bytes;
}

// Keeps the local rows as a conflict archive and returns its name. `store` is where large or
// incomplete images stay, while `cloudBackupTarget`, which may be null, receives a copy of the
// archive. A failure of the local write reaches the caller; a Failure while copying to the cloud
// does not.
QCoro::Task<QString> RestoreJob::archiveLocalSnapshotAsConflictProtection(
    archive::AttachmentDigests attChecksums, archive::SnapshotRows tables, sync::CloudSyncSettings settings,
    std::shared_ptr<sync::CloudBackupStore> store, std::shared_ptr<sync::CloudBackupStore> cloudBackupTarget,
    std::optional<sync::CloudSyncHead> remoteHead)
{
    // One clock reading serves both the archive's creation time and its name, where it appears as
    // local time.
    const qint64 now = m_service.nowMs();
    const QSet<QString> existing =
        co_await m_service.targets().collectExistingConflictAndBackupFileNames(cloudBackupTarget.get());
    const QString name = formatConflictBackupFileName(settings.deviceId(), sortedNames(existing),
                                                      QDateTime::fromMSecsSinceEpoch(now).toLocalTime());
    const LocalBackupWrite written = co_await writeConflictArchive(name, now, std::move(attChecksums),
                                                                   std::move(tables), store, std::move(remoteHead));
    if (cloudBackupTarget) {
        try {
            const QByteArray bytes = co_await readWrittenConflictArchive(written);
            co_await cloudBackupTarget->writeBackup(name, bytes);
        } catch (const Failure&) {
            // Dropped: the local archive is the protection; the cloud copy is
            // extra.
            countDropped(DropReason::backgroundChore);
        }
    }
    co_return name;
}

// Keeps remote bytes as they are, without unpacking them. The job remembers the digest and name of
// the last such archive, so the same bytes arriving again give the earlier name while that file
// still exists locally; if it was deleted, a new archive is written.
QCoro::Task<QString> RestoreJob::archiveOrphanRemoteSnapshotIfNeeded(std::shared_ptr<sync::CloudBackupStore> store,
                                                                     QByteArray bytes)
{
    const QString digest = sha256Hex(bytes);
    if (m_orphanArchive && m_orphanArchive->first == digest) {
        // Copied before the wait, so the returned name does not depend on the member once the
        // coroutine resumes.
        QString remembered = m_orphanArchive->second;
        if (co_await m_service.targets().doesActiveLocalBackupExist(remembered))
            co_return remembered;
    }
    const qint64 now = m_service.nowMs();
    const QSet<QString> existing = co_await m_service.targets().collectExistingConflictAndBackupFileNames(store.get());
    // The id in the name comes from the digest of the bytes, not from this device's settings.
    const QString name = formatConflictBackupFileName(remoteSnapshotDeviceId(digest), sortedNames(existing),
                                                      QDateTime::fromMSecsSinceEpoch(now).toLocalTime());
    co_await m_service.targets().writeBytesToLocalWithFallback(now, name, bytes);
    // Remembered before the upload: if that fails, the next call with the same bytes finds the
    // local file and does not write a second one.
    m_orphanArchive = std::make_pair(digest, name);
    if (store)
        co_await store->writeBackup(name, bytes);
    co_return name;
}

// Reports a conflict after making sure an archive of the local data exists. The order is orphan,
// comparison, archive, cursor, cloud copy. `store` must not be null, since it is dereferenced on
// every path that reaches the cursor step.
QCoro::Task<sync::CloudSyncOutcome>
RestoreJob::preserveConflictAndReport(std::shared_ptr<sync::CloudBackupStore> store, sync::LocalSyncCursor cursor,
                                      bool isFreshSeed, archive::AttachmentDigests attChecksums, QString dataSha256,
                                      archive::SnapshotRows tables, std::optional<QByteArray> orphanBytes,
                                      std::optional<sync::CloudSyncHead> head, sync::CloudSyncSettings settings,
                                      std::optional<jsontext::Json> preloadedRemoteTables)
{
    std::optional<QString> orphanName;
    if (orphanBytes)
        orphanName = co_await archiveOrphanRemoteSnapshotIfNeeded(store, *orphanBytes);

    // The remote side of the comparison, best effort.
    std::optional<jsontext::Json> remoteTables = std::move(preloadedRemoteTables);
    // Tables the caller already loaded win over a download. With no head, or when the object is
    // gone, the comparison runs without remote tables.
    if (!remoteTables && head) {
        try {
            const std::optional<QByteArray> bytes = co_await store->getObjectOrNull(head->databasePath());
            if (bytes) {
                const archive::VerifiedZorvelArchive verified =
                    co_await m_service.unpackAndVerifyArchiveOffloaded(*bytes, head->recordCount());
                remoteTables = verified.tables.toJson();
            }
        } catch (const Failure&) {
            // The comparison then counts the head alone.
            remoteTables.reset();
        }
    }
    const sync::SyncConflictComparison comparison =
        sync::computeSyncConflictComparison(settings.deviceName(), archive::snapshotJson(tables), head, remoteTables);
    const QString summaryJson = jsontext::dump(comparison.toJson());

    // The archive: the orphan's for a fresh seed, the earlier one of this
    // digest while it exists, else a new one.
    QString archiveName;
    bool reused = false;
    if (orphanName && isFreshSeed) {
        archiveName = *orphanName;
        // A repeated report of unchanged local data has the same digest as the cursor, so it
        // points to the archive made the first time instead of adding another on each sync.
        reused = true;
    } else if (cursor.lastConflictSha256 == dataSha256 && cursor.lastConflictFileName
               && !cursor.lastConflictFileName->isEmpty()) {
        const QString earlier = *cursor.lastConflictFileName;
        if (co_await m_service.targets().doesActiveLocalBackupExist(earlier)) {
            archiveName = earlier;
            reused = true;
        }
    }
    std::optional<LocalBackupWrite> written;
    if (!reused) {
        const qint64 now = m_service.nowMs();
        const QSet<QString> existing =
            co_await m_service.targets().collectExistingConflictAndBackupFileNames(store.get());
        archiveName = formatConflictBackupFileName(settings.deviceId(), sortedNames(existing),
                                                   QDateTime::fromMSecsSinceEpoch(now).toLocalTime());
        // Arguments are copied, not moved: `head` is still needed for the outcome below.
        written = co_await writeConflictArchive(archiveName, now, attChecksums, tables, store, head);
    }

    const QString fingerprint = store->targetFingerprint();
    // The cursor is written when at least one of the four values changed, so repeating the same
    // report costs no write. It is saved before the upload below, so that if the upload fails, the
    // next report finds this archive by its digest and takes the re-upload branch.
    if (cursor.lastConflictFileName != archiveName || cursor.lastConflictSha256 != dataSha256
        || cursor.lastConflictSummaryJson != summaryJson || cursor.targetFingerprint != fingerprint) {
        sync::LocalSyncCursor::Change change;
        change.lastConflictFileName = archiveName;
        change.lastConflictSha256 = dataSha256;
        change.lastConflictSummaryJson = summaryJson;
        change.targetFingerprint = fingerprint;
        co_await m_service.syncEngine().saveSyncCursor(cursor.copyWith(change), settings);
    }

    // A new archive must reach the store: a failure here goes to the caller, unlike in the branch
    // below.
    if (written) {
        const QByteArray bytes = co_await readWrittenConflictArchive(*written);
        co_await store->writeBackup(archiveName, bytes);
    } else if (archiveName != orphanName) {
        // An orphan archive is left out because its own method handles its upload. Without an
        // orphan the optional is empty and compares unequal to any name, so a reused archive gets
        // here.
        try {
            co_await reuploadConflictArchiveIfMissing(store, archiveName);
        } catch (const Failure&) {
            // Dropped: the cloud copy is retried by the next report.
            countDropped(DropReason::backgroundChore);
        }
    }
    sync::CloudSyncOutcome outcome;
    outcome.status = sync::CloudSyncStatus::conflict;
    outcome.head = head;
    outcome.conflictFileName = archiveName;
    co_return outcome;
}

// Compares by file name alone, and a listed name ends the call before the local file is read.
// Otherwise the archive is read from the active local location, where the caller has just checked
// that it exists.
QCoro::Task<> RestoreJob::reuploadConflictArchiveIfMissing(std::shared_ptr<sync::CloudBackupStore> store,
                                                           QString archiveName)
{
    const std::vector<BackupFileMetadata> listed = co_await store->listBackups();
    for (const BackupFileMetadata& item : listed)
        if (item.fileName == archiveName)
            co_return;
    const ActiveLocalTarget local = co_await m_service.targets().resolveActiveLocalTarget();
    const QByteArray bytes = co_await local.target->readBackup(archiveName);
    co_await store->writeBackup(archiveName, bytes);
}

} // namespace zm::backup
