// SyncEngine: the cloud sync of one open database (namespace zm::sync), owned by ZorvelBackupService and handed
// out by it (syncEngine()). It owns the run and its decision (sync_run.cpp), the local summary and its caches, the
// attachment checksums, the pending remote images, the incremental image apply and the cursor (sync_state.cpp,
// attachment_apply.cpp), the merge's delta apply (sync_delta_apply.h), the sync bases (sync_base.cpp), the remote
// maintenance (remote_maintenance.cpp) and the control state the screens, the shell and the scheduler share with the
// runs (sync_control.cpp: the run count and its stream, the manual reset signal, attached schedulers, the conflict
// dialog's comparison). It works inside the frame the backup area gives it through the interfaces of
// data/sync/sync_frame.h (the archive writer's, the restore job's and the service's), so data/sync includes nothing
// of data/backup; the database's exclusive lock is taken directly. sync_state.h holds the values and the notes on
// the remote layout, the digest and the run.
#pragma once

#include "data/archive/snapshot_document.h"
#include "data/archive/zorvel_archive.h"
#include "data/db/database.h"
#include "data/files/file_access.h"
#include "data/reminder/reminder_service.h"
#include "data/sync/broadcast_source.h"
#include "data/sync/cloud_store.h"
#include "data/sync/sync_fault_points.h"
#include "data/sync/sync_frame.h"
#include "data/sync/sync_state.h"
#include "domain/sync/cloud_sync_outcome.h"
#include "domain/sync/cloud_sync_settings.h"
#include "domain/sync/conflict_comparison.h"
#include "domain/sync/sync_cursor.h"
#include "domain/sync/sync_decision.h"

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QThread;

namespace zm::sync {

class SyncEngine {
public:
    using SyncStore = sync::CloudSyncObjectStoreHeadExtension;
    static constexpr qint64 digestOffloadRowThreshold = 1000;
    // From this many rows an archive is packed or verified on a pool thread.
    static constexpr qint64 offloadRowThreshold = 1000;

    // Works in `frame` with the archive writer's and restore job's sides,
    // all of which outlive it. Without fault points every point does nothing.
    SyncEngine(std::shared_ptr<db::AppDatabase> database, std::shared_ptr<reminder::ReminderService> reminderService,
               std::shared_ptr<files::FileAccess> fileAccess, SyncFrame& frame, SyncArchives& archives,
               SyncRestores& restores, std::shared_ptr<SyncFaultPoints> faultPoints);
    ~SyncEngine();
    SyncEngine(const SyncEngine&) = delete;
    SyncEngine& operator=(const SyncEngine&) = delete;

    const std::shared_ptr<db::AppDatabase>& database() const { return m_database; }
    const std::shared_ptr<reminder::ReminderService>& reminderService() const { return m_reminderService; }
    SyncArchives& archives() const { return m_archives; }
    SyncRestores& restoreJob() const { return m_restores; }
    SyncFrame& frame() const { return m_frame; }
    // The database's clock, epoch ms.
    qint64 nowMs() const;
    // The fault points (the base object when none were given).
    const std::shared_ptr<SyncFaultPoints>& faultPoints() const { return m_faultPoints; }
    // What the digest workers report their thread to.
    std::function<void(QThread*)> digestObserver() const;

    // ---- control (sync_control.cpp) ----

    // How many remote sessions the runs opened (tests).
    int syncSessionCount() const { return m_syncSessionCount; }
    // A run opened a remote session.
    void countSyncSession() { ++m_syncSessionCount; }
    // Sync runs started and not yet ended (queued ones included).
    qint64 activeSyncCount() const { return m_activeSyncCount; }
    // Calls the listener at once with whether a run is active, then with
    // every change of that (repeats dropped), until the handle is dropped.
    std::unique_ptr<BroadcastSource<bool>::Handle> watchSyncInProgress(std::function<void(bool)> listener);
    // Returns at once when no run is active, else when the count next
    // drops to 0.
    QCoro::Task<> waitForActiveSyncToSettle();
    // A run begins (before it waits for the lock) / ends: the count moves
    // and the in-progress stream emits true on 0 → 1, false on reaching 0.
    void raiseActiveSyncCount();
    void lowerActiveSyncCount();

    // Signals that clear the scheduler's backoff (a manual run's outcome, a
    // saved or cleared store configuration).
    std::unique_ptr<BroadcastSource<>::Handle> watchManualResetSignals(std::function<void()> listener);
    // Also clears a failure of the last manual run: what reset the backoff
    // makes the status start over.
    void emitManualResetSignal()
    {
        setManualRunFailed(false);
        m_manualReset.publish();
    }

    // Whether the last manual run failed with a Failure (until a manual run
    // ends with an outcome or a store configuration is saved or cleared):
    // the listener hears the current value at once, then every change.
    std::unique_ptr<BroadcastSource<bool>::Handle> watchManualRunFailed(std::function<void(bool)> listener);
    bool manualRunFailed() const { return m_manualRunFailed; }

    // A scheduler attaches: counted, and the digest cache follows table
    // changes from now on. Detaching lowers the count (not below 0); at 0
    // the cache stops listening.
    void registerAttachedScheduler();
    void unregisterAttachedScheduler();
    int attachedSchedulerCount() const { return m_attachedSchedulerCount; }

    // The comparison the conflict dialog shows: the local tables against
    // the remote archive of the outcome's head (else the store's head),
    // else the cursor's stored summary when it belongs to that head's
    // revision (or no head is known), else the local side alone with the
    // head's counts. Remote and stored-summary problems fall back silently;
    // fails only when the local tables cannot be read or a local money value
    // is malformed.
    QCoro::Task<sync::SyncConflictComparison>
    inspectCurrentConflictComparison(std::optional<sync::CloudSyncOutcome> outcome = std::nullopt);

    BroadcastSource<bool>& syncInProgressEvents() { return m_syncInProgress; }
    BroadcastSource<>& manualResetEvents() { return m_manualReset; }

    // The trimmed ETag when it is a reliable strong content ETag, else none.
    static std::optional<QString> sanitizeHeadEtag(const std::optional<QString>& etag);

    // The head of the store's folder: missing without a body, legacyFormat
    // for format 1, else valid with the head and its sanitized ETag. Fails
    // with corruptData "远端 sync/head.json 解析失败" (no JSON), "远端
    // sync/head.json 格式损坏" (no object), the head's own failures, or the
    // store's. The store must outlive the call.
    QCoro::Task<RemoteHeadProbe> readRemoteSyncHead(SyncStore* store);
    // Writes the head (two-space JSON) to "sync/head.json", If-Match the
    // sanitized expected ETag when there is one. After a failed write it
    // reads the head back: the same revision, digest and path count as
    // landed (success with the remote head); a head naming revisionPath
    // keeps the archive; otherwise the archive is deleted (errors ignored).
    // Then the write's error is rethrown; also when the read-back fails.
    QCoro::Task<CommittedSyncHead> commitSyncHeadSafely(sync::CloudSyncHead head, QString revisionPath,
                                                        SyncStore* store,
                                                        std::optional<QString> expectedEtag = std::nullopt);

    // The summary of the local data, from the cache while neither the 22
    // tables, the write generation nor the referenced attachments' checksums
    // changed. Failures: the database's, the checksum collection's, a bad
    // pending checksum ("附件摘要格式无效：" + path).
    QCoro::Task<LocalSyncSnapshotSummary> computeLocalSyncSnapshotSummary();
    // The dataSha256 of a fresh summary.
    QCoro::Task<QString> computeCanonicalStateDigest();
    // The digests of the referenced paths, in path order: from disk, else
    // from the pending manifest; paths in neither are left out.
    static archive::AttachmentDigests referencedAttachmentChecksums(const QStringList& paths,
                                                                    const archive::AttachmentDigests& disk,
                                                                    const archive::AttachmentDigests& pending);
    // The digest of the rows and checksums: on a pool thread from 1,000 rows
    // in total, inline below; its failure arrives unchanged.
    QCoro::Task<QString> computeDigestOffloaded(archive::AttachmentDigests attachmentChecksums,
                                                archive::SnapshotRows tables);
    QCoro::Task<QString> computeDigestOffloaded(archive::AttachmentDigests attachmentChecksums,
                                                std::shared_ptr<const archive::SnapshotRows> tables);
    QCoro::Task<QString> computeDigestOffloaded(archive::AttachmentDigests attachmentChecksums, jsontext::Json tables);
    // The same digest over the canonical text of the tables (what
    // snapshotJsonText writes) holding `totalRows` rows, by the same rule.
    QCoro::Task<QString> computeDigestOfTextOffloaded(archive::AttachmentDigests attachmentChecksums,
                                                      QByteArray tablesText, qint64 totalRows);
    // Marks the cached summary stale and clears it.
    void invalidateLocalTableDigestCache();
    // Listens to the database's table changes when nothing does yet.
    void ensureDirtyTrackingSubscription();
    // Stops listening (the last scheduler detached).
    void dropDirtyTrackingSubscription();
    bool hasDirtyTrackingSubscription() const { return m_dirtyTracking != nullptr; }
    // How many times the summary read the tables (tests, benchmarks).
    int summaryTableReads() const { return m_summaryTableReads; }

    // Archive path -> digest of every regular file under the attachments
    // directory (".tmp" names skipped), hashing only files whose size or
    // modification time differ from the cache; the cache lives in memory
    // and beside the directory in "attachments.hash_cache.json" (a damaged
    // file is ignored, a failed write too). {} without a directory. File
    // errors and paths that do not normalise fail the collection.
    QCoro::Task<archive::AttachmentDigests> collectLocalAttachmentChecksums();
    // Forgets the in-memory cache; the next collection reloads the file.
    void dropAttachmentHashCache() { m_attachmentHashCache.reset(); }
    // The path of the cache file.
    static QString attachmentHashCachePath(const QString& attachmentsDirectory);

    // Whether both maps hold the same paths with the same digests (letter
    // case ignored).
    static bool sameChecksumsMap(const archive::AttachmentDigests& local, const archive::AttachmentDigests& target);
    // Creates an empty staging directory beside the attachments directory
    // (P + ".staging_" + suffix) and names the rollback one (P + ".bak_" +
    // suffix); the suffix is the time, "_" and the staging sequence.
    QCoro::Task<AttachmentStagingDirs> prepareSiblingAttachmentStagingDir();
    // Stages what differs from the target manifest: new contents written,
    // contents present locally under another path copied, each staged file
    // hashed against its digest. Fails with corruptData "拒绝越界的附件暂存路径：",
    // "暂存附件文件缺失：", "本地复用附件缺失：" or "暂存附件哈希校验失败：" + path;
    // never touches the attachments directory.
    QCoro::Task<IncrementalAttachmentStaging>
    stageIncrementalAttachmentsOnSameFs(archive::AttachmentBytes newContents, archive::AttachmentDigests targetManifest,
                                        archive::AttachmentDigests localChecksums,
                                        QMap<QString, QString> localPathByDigest, QString stagingDir,
                                        QString attachmentsDir);
    // The swap, as a critical local write: marker, moved-out files into the
    // rollback directory, staged files into place, marker removed. Any
    // failure puts every file back and fails with storageUnavailable (a
    // storageUnavailable Failure unchanged, anything else "切换本地附件目录失败，
    // 已自动回滚原附件数据").
    QCoro::Task<> applyIncrementalAttachmentsAtomically(QString backupDir, IncrementalAttachmentStaging staging,
                                                        QString stagingDir, QString attachmentsDir);

    // The pending manifest (read once, then from memory); none for a
    // missing, blank or unreadable document.
    QCoro::Task<std::optional<PendingRemoteAttachmentManifest>> readPendingRemoteAttachmentManifest();
    // Stores the manifest (clears instead when it is empty without a name).
    QCoro::Task<> savePendingRemoteAttachmentManifest(archive::AttachmentDigests manifest,
                                                      std::optional<QString> sourceFileName);
    QCoro::Task<> clearPendingRemoteAttachmentManifest();
    // Makes `manifest` (none: no manifest) the one in memory without a
    // write: a transaction of the caller's has just stored it.
    void rememberPendingRemoteAttachmentManifest(std::optional<PendingRemoteAttachmentManifest> manifest)
    {
        m_pendingManifest = std::move(manifest);
        m_pendingManifestLoaded = true;
    }
    // Fetches what the pending manifest still misses, in the running store
    // session: entries no record mentions are dropped, local copies reused,
    // each digest downloaded once and checked; then the manifest shrinks or
    // is cleared. Database, checksum, name and file failures propagate.
    QCoro::Task<> tryHydratePendingRemoteAttachmentsInSession(SyncStore* store);

    // The live locks' object names and the expired locks' file names under
    // "sync/conflict_refs". Any listing, download or parse failure fails it
    // ("冲突附件引用锁格式损坏：" + name for a document that is no object).
    QCoro::Task<ProtectedConflictAttachments> readProtectedConflictAttachmentsStrict(SyncStore* store, qint64 nowMs);
    // The store's last server time when known and above 0, else localNowMs.
    static qint64 resolveCalibratedGcNowMs(const SyncStore& store, qint64 localNowMs);

    // ---- the sync run (sync_run.cpp) ----

    // A manual run under the exclusive lock, counted while it waits and
    // runs; after an outcome the manual reset signal is sent. Fails with the
    // run's Failure (nothing further done), see syncNowUnlocked.
    QCoro::Task<sync::CloudSyncOutcome> syncNow(sync::TransferProgress onProgress = {},
                                                std::optional<sync::SyncConflictResolution> resolution = std::nullopt);
    // The run itself; the caller holds the exclusive lock. Selects the store
    // (validation "尚未启用云同步通道，请先选择 WebDAV 或 S3 对象存储", "WebDAV
    // 未配置，无法执行多端同步", "S3 对象存储未配置，无法执行多端同步" before any
    // request), hydrates pending images, then decides and acts, restarting
    // an attempt that met a local write (conflict "同步期间本地账本持续写入，
    // 已中止覆写以保护新账单，请稍后重试" on the fourth). None only for an
    // automatic exit run that met a divergence: nothing ran.
    QCoro::Task<std::optional<sync::CloudSyncOutcome>>
    syncNowUnlocked(bool automatic, sync::TransferProgress onProgress, std::optional<sync::AutoTriggerSource> source,
                    std::optional<sync::SyncConflictResolution> resolution = std::nullopt);
    // ---- sync bases (sync_base.cpp) ----

    // A common ancestor read back: its attachment checksums (archive path ->
    // lower-case digest) and its data-only archive.
    struct SyncBaseSnapshot {
        archive::AttachmentDigests attachmentChecksums;
        QByteArray lightweightDbBytes;
    };
    using SyncTableLoader = std::function<QCoro::Task<archive::SnapshotRows>()>;

    // The attachments directory's cleaned path + ".sync_base" (a sibling).
    QCoro::Task<QString> syncBaseDirectory() const;
    // The first 16 hex digits of the SHA-256 of the fingerprint's UTF-8.
    static QString syncBaseKeyForTarget(const QString& targetFingerprint);
    // "base_" + key + "_r" + revision + "_" + the digest's first 16 digits
    // (lower-cased); validation "非法的同步数据摘要：" for a shorter digest.
    static QString syncBaseStem(const QString& dataSha256, qint64 revision, const QString& targetKey);
    // Writes stem.zorvel and stem.meta.json (each atomically, as a critical
    // local write), then deletes the target's bases beyond the three newest
    // revisions except the one just written. Never fails.
    QCoro::Task<> writeSyncBaseSnapshot(archive::AttachmentDigests attachmentManifest, QString dataSha256,
                                        QByteArray archiveBytes, qint64 revision, QString targetFingerprint);
    // Whether the base of (target, revision, digest) is there with a
    // matching archive checksum. Never fails.
    QCoro::Task<bool> isSyncBaseValid(QString dataSha256, qint64 revision, QString targetFingerprint);
    // Packs the loader's tables as the base unless a valid one exists (the
    // loader is then not called). Loading and packing failures pass.
    QCoro::Task<> ensureSyncBaseSavedIfMissing(archive::AttachmentDigests attachmentChecksums, QString dataSha256,
                                               SyncTableLoader loadTables, qint64 revision, QString targetFingerprint);
    // The ancestor of a merge: the verified local base of the cursor's
    // revision and digest; else the target's legacy base when its content
    // digests to the cursor's; else the store's archive of that revision
    // when it digests so (checksums from the local, else the remote map).
    // None when nothing trustworthy is found; never fails.
    QCoro::Task<std::optional<SyncBaseSnapshot>> loadSyncBaseOrRemoteAncestor(
        QString lastSyncedDataSha256, qint64 lastSyncedRevision, archive::AttachmentDigests localAttachmentChecksums,
        archive::AttachmentDigests remoteAttachmentChecksums, SyncStore* store, QString targetFingerprint);

    // ---- remote maintenance (remote_maintenance.cpp) ----

    // Deletes the revision archives that newRevision superseded (all but the
    // new and the previous head's and those of the 4 newest revisions below
    // it), in order, stopping at the first failure. Nothing for revision 1
    // or less. Never fails.
    QCoro::Task<> pruneSupersededRemoteRevisionsBestEffort(qint64 newRevision,
                                                           std::optional<QString> previousDatabasePath,
                                                           QString newRevisionPath, SyncStore* store);
    // At most once every 24 h by the calibrated clock: stale revision
    // archives above the head, ".tmp" objects older than a day, attachment
    // objects no head or live lock names once 30 days pending (tracked in
    // "sync/gc_pending.json", written If-Match where the ETag is reliable),
    // expired locks and the local journal; then stores the time. The first
    // maintenance of a remote at revision 1 only stores the time. Any
    // failure but a refused pending-file write ends it without storing the
    // time. Never fails.
    QCoro::Task<> runLowFrequencyRemoteMaintenanceIfNeeded(sync::CloudSyncHead head, qint64 localNowMs,
                                                           SyncStore* store);

    // The stored cursor (the initial one for a missing or unreadable row).
    QCoro::Task<sync::LocalSyncCursor> getSyncCursor();
    static sync::LocalSyncCursor decodeSyncCursor(const std::optional<QString>& text);
    // The cursor now and after every write of the preferences table.
    std::unique_ptr<db::Subscription> watchSyncCursor(std::function<void(sync::LocalSyncCursor)> onCursor,
                                                      std::function<void(std::exception_ptr)> onError = {});
    // Stores the cursor and, with ensureSettings, the settings document
    // when none is stored; both in one transaction.
    QCoro::Task<> saveSyncCursor(sync::LocalSyncCursor cursor,
                                 std::optional<sync::CloudSyncSettings> ensureSettings = std::nullopt);
    // The same write as a body for a transaction the caller runs (a pull or
    // merge stores its cursor with the rows it commits).
    static std::function<void(db::Connection&)>
    syncCursorWrite(const sync::LocalSyncCursor& cursor,
                    const std::optional<sync::CloudSyncSettings>& ensureSettings = std::nullopt);

    // The run's file steps on the UI loop, the critical writes through the
    // frame (the exit waits for them).
    template <typename T>
    static QCoro::Task<T> runRootIo(std::function<QCoro::Task<T>()> operation)
    {
        co_return co_await operation();
    }
    template <typename T>
    QCoro::Task<T> runCriticalLocalDiskWrite(std::function<QCoro::Task<T>()> action)
    {
        if constexpr (std::is_void_v<T>) {
            co_await m_frame.runCriticalLocalDiskWrite(std::move(action));
        } else {
            std::optional<T> value;
            co_await m_frame.runCriticalLocalDiskWrite(
                [&value, &action]() -> QCoro::Task<> { value.emplace(co_await action()); });
            T out = std::move(*value);
            co_return out;
        }
    }
    QCoro::Task<QString> attachmentsDirectory() const { return m_frame.attachmentsDirectory(); }
    int nextAttachmentStagingSequence() { return m_frame.nextAttachmentStagingSequence(); }
    QCoro::Task<archive::VerifiedZorvelArchive> unpackAndVerifyArchiveOffloaded(QByteArray bytes,
                                                                                qint64 expectedRowCountHint = 0)
    {
        return m_archives.unpackAndVerifyArchiveOffloaded(std::move(bytes), expectedRowCountHint);
    }

private:
    // The cached summary (one per engine).
    struct DigestCache {
        bool dirty = true;
        std::optional<qint64> writeGen;
        std::optional<QStringList> referencedPaths;
        std::optional<QString> dataSha256;
        std::optional<QByteArray> attachmentJson;
        std::optional<bool> isFreshSeed;
    };
    struct HashCacheEntry {
        qint64 modifiedMs = 0;
        QString sha256;
        qint64 size = 0;
    };
    DigestCache m_digestCache;
    std::unique_ptr<QObject> m_dirtyTracking;
    int m_summaryTableReads = 0;
    std::optional<QHash<QString, HashCacheEntry>> m_attachmentHashCache;
    bool m_pendingManifestLoaded = false;
    std::optional<PendingRemoteAttachmentManifest> m_pendingManifest;

    // The maintenance's steps (remote_maintenance.cpp); they fail.
    QCoro::Task<> runRemoteMaintenance(sync::CloudSyncHead head, qint64 localNowMs, SyncStore* store);
    QCoro::Task<> collectUnreferencedAttachments(sync::CloudSyncHead head,
                                                 std::vector<sync::RemoteEntryMetadata> attachments,
                                                 std::optional<std::vector<sync::RemoteEntryMetadata>> revisions,
                                                 qint64 now, SyncStore* store);
    QCoro::Task<> storeLastMaintenanceTime(qint64 now);

    std::shared_ptr<db::AppDatabase> m_database;
    std::shared_ptr<reminder::ReminderService> m_reminderService;
    std::shared_ptr<files::FileAccess> m_fileAccess;
    SyncFrame& m_frame;
    SyncArchives& m_archives;
    SyncRestores& m_restores;
    bool m_hasFaultPoints = false;
    std::shared_ptr<SyncFaultPoints> m_faultPoints;

    qint64 m_activeSyncCount = 0;
    int m_attachedSchedulerCount = 0;
    int m_syncSessionCount = 0;
    BroadcastSource<bool> m_syncInProgress;
    BroadcastSource<> m_manualReset;
    bool m_manualRunFailed = false;
    BroadcastSource<bool> m_manualRunFailedEvents;
    void setManualRunFailed(bool failed);
};

} // namespace zm::sync
