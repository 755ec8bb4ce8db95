// ZorvelBackupService: the one object per open database through which the application writes, lists and restores
// backup archives and synchronises with a cloud store (namespace zm::backup). This is its frame: the six inputs
// (database, reminder service, FileAccess, HTTP client factory, two directory overrides), the directories it works in
// (the support root joined with "backups" and "attachments"; with no support location it, like BillAttachmentService,
// fails with storageUnavailable, never a temporary fallback), its clock, the three devices that order its disk work
// (the database's exclusive lock, runExclusive; the local backup directory queue, runLocalBackupDirExclusive, one at a
// time in call order; the counter of critical local writes the exit waits for, at most 4 s), the replacement depth,
// the archive workers (inline for small archives, on QThreadPool from offloadRowThreshold rows or offloadByteThreshold
// bytes) and the once-per-object sandbox self-heal (rollback and staging directories, stale ".tmp" files, journal rows
// older than 30 days), which never fails. It hands out its CloudSettings (cloud_settings.h: the settings documents, the
// store configurations and targets, the local policy), its BackupTargets (backup_targets.h: the local, external and
// cloud targets, histories, names, pruning), its ArchiveWriter (archive_writer.h: export, pack, backup creation, the
// automatic backups) and its RestoreJob (restore_job.h). The cloud half builds on it; the sync half's
// notes are in sync_state.h, the automatic jobs' in backup_sync_scheduler.h. Tests stop or watch a run between two
// steps only through the BackupFaultPoints given at construction (backup_fault_points.h); the product gives none.
//
// Archives. Pure rules (names, pruning, the money codec, ETag rules) are in domain/backup/; here the ZIP32 codec
// (zip_archive.h), the snapshot document of the 22 tables (snapshot_document.h, driven by ZM_SNAPSHOT_TABLES), the
// archive and its manifest (zorvel_archive.h, domain/backup/zorvel_manifest.h) and a listing's BackupFileMetadata. Every snapshot
// text that is stored or hashed comes from the canonical writer of core/canonical_json.h, never from nlohmann's dump.
// Speed rules (100,000 records are about 50 MB of database.json):
// - A verified archive holds database.json as its checked text (SnapshotTables, snapshot_text.h): one strict pass that
//   accepts exactly what nlohmann's strict parser accepts (a test and the fuzz target compare the two) and records the
//   tables' row spans; rows are decoded one at a time. Never decode the whole document into JSON nodes: the tree costs
//   ten times the check and ten times the text's size. Rows that must become nodes go through jsontext::parseJsonText
//   (core/json_parse.h), which builds each object once at its final size.
// - Digests of archives and snapshot texts use sha256Hex (core/sha256.h: libcrypto, loaded with dlopen at the first
//   hash, Qt's implementation when it cannot be loaded); QCryptographicHash is for short inputs only.
// - The export reads a table whose row id is separate (a text or two-column key) in storage order and puts each row at
//   its key-order place; walking the key's index reads one random page per row.
// - The ZIP writer deflates entries over 4 MiB in 4 MiB pieces, each primed with the 32 KiB before it and ended by a
//   sync flush, on threads of its own from 2 MiB to deflate; the boundaries depend on sizes only, so the bytes are the
//   same on every machine. exportSnapshotForArchive overlaps reading, writing and compressing (batches of 1,024 rows
//   to one writing thread, at most 16 ahead, into a ZipDeflateStream that hashes the pieces as they pass);
//   exportAll22Tables with packZorvelArchive is the plain path of sync, restore and merge.
//
// Targets. sync::BackupTarget (data/sync/backup_target.h) is implemented by the sandbox directory
// (LocalDirectoryBackupTarget), the bound external directory (ExternalDirectoryBackupTarget) and the cloud stores
// (CloudBackupArchives); a listing reads only each file's tail, central directory and manifest. The external directory is an ExternalBackupDirBinding in
// "backup_external_dir_binding"; while it is unusable, backups and listings fall back to the sandbox and
// "backup_external_dir_needs_rebind" is "true", and the next resolution that finds it again moves the sandbox archives
// into it (BackupTargets, backup_target_service.cpp). FileAccess (file_access.h) serves path bindings (other modes fail with
// unsupportedCapability) and writes every archive file and the receipt with atomicWrite. The service's ArchiveWriter
// (archive_writer.h) exports, packs and creates the backups; pruning after a written archive is best effort
// (backup_pruning.cpp).
//
// Restore: the service's RestoreJob (restore_job.h says how a restore stages, protects, replaces and settles).
#pragma once

#include "data/backup/archive_writer.h"
#include "data/backup/backup_fault_points.h"
#include "data/backup/cloud_settings.h"
#include "data/backup/restore_job.h"
#include "data/db/awaitable_event.h"
#include "data/backup/backup_targets.h"
#include "data/files/file_access.h"
#include "data/backup/snapshot_document.h"
#include "data/backup/sync_state.h"
#include "data/backup/zorvel_archive.h"
#include "data/db/database.h"
#include "data/db/exclusive_lock.h"
#include "data/reminder/reminder_service.h"
#include "data/sync/cloud_store.h"
#include "data/sync/credential_store.h"
#include "domain/sync/cloud_sync_outcome.h"
#include "domain/sync/cloud_sync_settings.h"
#include "domain/sync/conflict_comparison.h"
#include "domain/sync/sync_decision.h"
#include "domain/sync/local_auto_backup_policy.h"
#include "domain/sync/s3_config.h"
#include "domain/sync/sync_cursor.h"
#include "domain/sync/webdav_config.h"

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <list>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QThread;

namespace zm::backup {

// An event source with any number of listeners; a listener stays until its
// handle is dropped. Runs on the UI loop.
template <typename... Args>
class BroadcastSource {
public:
    using Listener = std::function<void(Args...)>;
    class Handle {
    public:
        Handle(std::shared_ptr<std::list<Listener>> listeners, typename std::list<Listener>::iterator it)
            : m_listeners(std::move(listeners)), m_it(it)
        {}
        ~Handle()
        {
            if (auto listeners = m_listeners.lock())
                listeners->erase(m_it);
        }
        Handle(const Handle&) = delete;
        Handle& operator=(const Handle&) = delete;

    private:
        std::weak_ptr<std::list<Listener>> m_listeners;
        typename std::list<Listener>::iterator m_it;
    };

    std::unique_ptr<Handle> listen(Listener listener)
    {
        m_listeners->push_back(std::move(listener));
        return std::make_unique<Handle>(m_listeners, std::prev(m_listeners->end()));
    }
    // Calls every listener present when the event starts.
    void publish(Args... args)
    {
        const std::list<Listener> now = *m_listeners;
        for (const Listener& listener : now)
            listener(args...);
    }
    int listenerCount() const { return static_cast<int>(m_listeners->size()); }

private:
    std::shared_ptr<std::list<Listener>> m_listeners = std::make_shared<std::list<Listener>>();
};

class ZorvelBackupService {
public:
    using HttpClientFactory = sync::HttpClientFactory;
    // Gives a directory path; asked at every use.
    using DirectoryProvider = std::function<QCoro::Task<QString>()>;

    static constexpr qint64 offloadRowThreshold = 1000;
    static constexpr qint64 offloadByteThreshold = 256 * 1024;
    static constexpr qint64 conflictArchiveAttachmentByteLimit = 125829120;
    static constexpr qint64 staleLeftoverAgeMs = 3600000;
    static constexpr qint64 writeCommandRetentionMs = 2592000000LL;

    // Stores the inputs; validates none. Without fault points every point
    // does nothing (the application passes none).
    ZorvelBackupService(std::shared_ptr<db::AppDatabase> database,
                        std::shared_ptr<reminder::ReminderService> reminderService,
                        std::shared_ptr<files::FileAccess> fileAccess, HttpClientFactory httpClientFactory = {},
                        DirectoryProvider backupsDirectoryOverride = {},
                        DirectoryProvider attachmentsDirectoryOverride = {},
                        std::shared_ptr<sync::CredentialStore> credentialStore = {},
                        std::shared_ptr<BackupFaultPoints> faultPoints = {});
    ~ZorvelBackupService();
    ZorvelBackupService(const ZorvelBackupService&) = delete;
    ZorvelBackupService& operator=(const ZorvelBackupService&) = delete;

    const std::shared_ptr<db::AppDatabase>& database() const { return m_database; }
    const std::shared_ptr<reminder::ReminderService>& reminderService() const { return m_reminderService; }
    const std::shared_ptr<files::FileAccess>& fileAccess() const { return m_fileAccess; }
    const HttpClientFactory& httpClientFactory() const { return m_httpClientFactory; }
    bool hasBackupsDirectoryOverride() const { return m_hasBackupsDirectoryOverride; }
    // The settings: the sync settings document, the store configurations and
    // their targets, the cloud backup options and the local policy.
    CloudSettings& cloudSettings() const { return *m_cloudSettings; }
    // The archives: export, pack, backup creation, the automatic backups and
    // the backup state.
    ArchiveWriter& archives() const { return *m_archives; }
    // The targets: local, external-directory and cloud, their histories,
    // the names, pruning and deletion.
    BackupTargets& targets() const { return *m_targets; }
    // The restore: from a file or a cloud object, the image staging and
    // swap, the conflict protection archives, the replace.
    RestoreJob& restoreJob() const { return *m_restoreJob; }

    // ---- directories and clock ----

    // The application-support directory. Fails with storageUnavailable
    // "无法访问应用数据目录" when the system names none (no fallback to a
    // temporary directory, whose content the system may purge).
    static QString resolveSupportRoot();
    static QString defaultBackupsDirectory();
    static QString defaultAttachmentsDirectory();
    // The sandbox backups directory and the attachments directory (the
    // override, else the default); neither is created.
    QCoro::Task<QString> backupsDirectory() const;
    QCoro::Task<QString> attachmentsDirectory() const;
    // The database's clock, epoch ms.
    qint64 nowMs() const;

    // ---- ordering devices ----

    // Runs the file operation on the UI loop, detached from the caller's
    // context; its result or error, unchanged.
    template <typename T>
    static QCoro::Task<T> runRootIo(std::function<QCoro::Task<T>()> operation)
    {
        co_return co_await operation();
    }

    // Runs the action under the database's exclusive lock, no time-out.
    template <typename T>
    QCoro::Task<T> runExclusive(std::function<QCoro::Task<T>()> action)
    {
        return m_database->runBackupOrExternalWriteExclusive<T>(std::move(action));
    }

    // Runs the action in the local backup directory queue: one at a time, in
    // call order; its error reaches only its caller. Not re-entrant.
    template <typename T>
    QCoro::Task<T> runLocalBackupDirExclusive(std::function<QCoro::Task<T>()> action)
    {
        db::ExclusiveLock::Acquire acquire = m_localBackupDirQueue->acquire(std::nullopt);
        co_await acquire;
        std::exception_ptr error;
        std::optional<ValueOf<T>> value;
        try {
            if constexpr (std::is_void_v<T>)
                co_await action();
            else
                value.emplace(co_await action());
        } catch (...) {
            error = std::current_exception();
        }
        m_localBackupDirQueue->release();
        if (error)
            std::rethrow_exception(error);
        if constexpr (!std::is_void_v<T>) {
            T out = std::move(*value);
            co_return out;
        }
    }

    // Runs the action as a critical local disk write: counted while it runs,
    // so that the exit waits for it; its error passes unchanged after the
    // count was lowered.
    template <typename T>
    QCoro::Task<T> runCriticalLocalDiskWrite(std::function<QCoro::Task<T>()> action)
    {
        ++m_criticalLocalWriteDepth;
        std::exception_ptr error;
        std::optional<ValueOf<T>> value;
        try {
            if constexpr (std::is_void_v<T>)
                co_await action();
            else
                value.emplace(co_await action());
        } catch (...) {
            error = std::current_exception();
        }
        if (--m_criticalLocalWriteDepth <= 0) {
            m_criticalLocalWriteDepth = 0;
            m_criticalLocalWritesEnded.notifyAll();
        }
        if (error)
            std::rethrow_exception(error);
        if constexpr (!std::is_void_v<T>) {
            T out = std::move(*value);
            co_return out;
        }
    }

    // Returns once no critical write is in flight, or after at most 4 s.
    QCoro::Task<> waitForCriticalLocalWriteToFinish();
    int criticalLocalWriteDepth() const { return m_criticalLocalWriteDepth; }

    // ---- replacement depth, staging sequence, silent maintenance ----

    // Raised around every whole-database replacement (restore, pull, merge).
    int replaceInProgressDepth() const { return m_replaceInProgressDepth; }
    void raiseReplaceInProgressDepth() { ++m_replaceInProgressDepth; }
    void lowerReplaceInProgressDepth() { m_replaceInProgressDepth = std::max(0, m_replaceInProgressDepth - 1); }
    // The next value of the staging sequence (1 for the first pair).
    int nextAttachmentStagingSequence() { return ++m_attachmentStagingSequence; }
    int attachmentStagingSequence() const { return m_attachmentStagingSequence; }

    // ---- sync control (sync_control.cpp) ----

    // The replacement depth under the name the scheduler reads.
    int dataReplacementDepth() const { return m_replaceInProgressDepth; }
    // Runs the task with the silent-maintenance depth raised; after it ended
    // (or failed) two zero-delay turns of the event loop run, so that the
    // table changes it caused are seen inside the scope, then the depth is
    // lowered (not below 0). Its failure passes on unchanged.
    QCoro::Task<> runInSilentMaintenanceScope(std::function<QCoro::Task<>()> action);
    int silentMaintenanceDepth() const { return m_silentMaintenanceDepth; }
    // The same with the background-capture depth (captured payment events).
    QCoro::Task<> runInBackgroundCaptureScope(std::function<QCoro::Task<>()> action);
    int backgroundCaptureDepth() const { return m_backgroundCaptureDepth; }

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
    void emitManualResetSignal() { m_manualReset.publish(); }

    // A scheduler attaches: counted, and the digest cache follows table
    // changes from now on. Detaching lowers the count (not below 0); at 0
    // the cache stops listening.
    void registerAttachedScheduler();
    void unregisterAttachedScheduler();
    int attachedSchedulerCount() const { return m_attachedSchedulerCount; }

    // Force-closes the remote sessions of the cached WebDAV and S3 targets;
    // their requests in flight fail. Never fails.
    void abortActiveRemoteSessions();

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

    // ---- snapshot and archive ----

    static ValidatedDatabaseRows parseAndValidateAll22Tables(const jsontext::Json& document,
                                                             const ZorvelManifest* manifest,
                                                             bool requireSeedInvariants = true);
    static ValidatedDatabaseRows parseAndValidateAll22Tables(const SnapshotTables& tables,
                                                             const ZorvelManifest* manifest,
                                                             bool requireSeedInvariants = true);
    static qint64 countTotalTableRows(const SnapshotRows& tables) { return tables.totalRows(); }

    // Verifies inline when fewer than offloadRowThreshold rows are expected
    // and the archive is under 256 KiB, else on a pool thread.
    QCoro::Task<VerifiedZorvelArchive> unpackAndVerifyArchiveOffloaded(QByteArray bytes,
                                                                       qint64 expectedRowCountHint = 0);

    // ---- self-heal ----

    // Starts the sandbox self-heal on the first call; every call returns
    // (waits for) that one run. Never fails.
    QCoro::Task<> ensureSandboxSelfHealedOnce();
    // Deletes journal rows committed before nowMs - 30 days; never fails.
    QCoro::Task<> pruneExpiredWriteCommandsBestEffort(qint64 nowMs);

    // ---- the sync state (sync_state.cpp, attachment_apply.cpp) ----

    using SyncStore = sync::CloudSyncObjectStoreHeadExtension;
    static constexpr qint64 digestOffloadRowThreshold = 1000;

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
    static AttachmentDigests referencedAttachmentChecksums(const QStringList& paths, const AttachmentDigests& disk,
                                                           const AttachmentDigests& pending);
    // The digest of the rows and checksums: on a pool thread from 1,000 rows
    // in total, inline below; its failure arrives unchanged.
    QCoro::Task<QString> computeDigestOffloaded(AttachmentDigests attachmentChecksums, SnapshotRows tables);
    QCoro::Task<QString> computeDigestOffloaded(AttachmentDigests attachmentChecksums,
                                                std::shared_ptr<const SnapshotRows> tables);
    QCoro::Task<QString> computeDigestOffloaded(AttachmentDigests attachmentChecksums, jsontext::Json tables);
    // The same digest over the canonical text of the tables (what
    // snapshotJsonText writes) holding `totalRows` rows, by the same rule.
    QCoro::Task<QString> computeDigestOfTextOffloaded(AttachmentDigests attachmentChecksums, QByteArray tablesText,
                                                      qint64 totalRows);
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
    QCoro::Task<AttachmentDigests> collectLocalAttachmentChecksums();
    // Forgets the in-memory cache; the next collection reloads the file.
    void dropAttachmentHashCache() { m_attachmentHashCache.reset(); }
    // The path of the cache file.
    static QString attachmentHashCachePath(const QString& attachmentsDirectory);

    // Whether both maps hold the same paths with the same digests (letter
    // case ignored).
    static bool sameChecksumsMap(const AttachmentDigests& local, const AttachmentDigests& target);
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
    stageIncrementalAttachmentsOnSameFs(AttachmentBytes newContents, AttachmentDigests targetManifest,
                                        AttachmentDigests localChecksums, QMap<QString, QString> localPathByDigest,
                                        QString stagingDir, QString attachmentsDir);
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
    QCoro::Task<> savePendingRemoteAttachmentManifest(AttachmentDigests manifest,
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
    // ---- automatic cloud sync (cloud_auto_sync.cpp) ----

    // The automatic run for a trigger: none when the trigger is off, the
    // backend none or not configured, or a schedule not due (tested again
    // inside the lock, where a due scheduled run also records its start time
    // once the sync returned). Counted as active before it waits for the
    // lock. None also when the run did nothing (an exit run that met a
    // divergence). The sync's failures pass unchanged and leave the schedule
    // record alone.
    QCoro::Task<std::optional<sync::CloudSyncOutcome>> runCloudAutoSyncForTrigger(sync::AutoTriggerSource source);
    // The start time of the last completed scheduled run; none when the row
    // is missing or not a decimal integer.
    QCoro::Task<std::optional<qint64>> getLastCloudScheduleCheckAtMs();
    QCoro::Task<> recordCloudScheduleCheckAtMs(qint64 ms);
    // Whether the store of the backend has a complete configuration (false
    // for none).
    QCoro::Task<bool> isCloudBackendConfigured(sync::CloudBackendType backend);

    // How many remote sessions the runs opened (tests).
    int syncSessionCount() const { return m_syncSessionCount; }
    // A run opened a remote session.
    void countSyncSession() { ++m_syncSessionCount; }

    // ---- fault points ----

    // The injected fault points, else the ones that do nothing (the
    // product's).
    const std::shared_ptr<BackupFaultPoints>& faultPoints() const
    {
        return m_faultPoints ? m_faultPoints : BackupFaultPoints::none();
    }
    // What the pack, verification and digest workers report their thread
    // to; empty without injected fault points.
    std::function<void(QThread*)> archiveObserver() const;
    std::function<void(QThread*)> digestObserver() const;

    // ---- sync bases (sync_base.cpp) ----

    // A common ancestor read back: its attachment checksums (archive path ->
    // lower-case digest) and its data-only archive.
    struct SyncBaseSnapshot {
        AttachmentDigests attachmentChecksums;
        QByteArray lightweightDbBytes;
    };
    using SyncTableLoader = std::function<QCoro::Task<SnapshotRows>()>;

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
    QCoro::Task<> writeSyncBaseSnapshot(AttachmentDigests attachmentManifest, QString dataSha256,
                                        QByteArray archiveBytes, qint64 revision, QString targetFingerprint);
    // Whether the base of (target, revision, digest) is there with a
    // matching archive checksum. Never fails.
    QCoro::Task<bool> isSyncBaseValid(QString dataSha256, qint64 revision, QString targetFingerprint);
    // Packs the loader's tables as the base unless a valid one exists (the
    // loader is then not called). Loading and packing failures pass.
    QCoro::Task<> ensureSyncBaseSavedIfMissing(AttachmentDigests attachmentChecksums, QString dataSha256,
                                               SyncTableLoader loadTables, qint64 revision, QString targetFingerprint);
    // The ancestor of a merge: the verified local base of the cursor's
    // revision and digest; else the target's legacy base when its content
    // digests to the cursor's; else the store's archive of that revision
    // when it digests so (checksums from the local, else the remote map).
    // None when nothing trustworthy is found; never fails.
    QCoro::Task<std::optional<SyncBaseSnapshot>> loadSyncBaseOrRemoteAncestor(
        QString lastSyncedDataSha256, qint64 lastSyncedRevision, AttachmentDigests localAttachmentChecksums,
        AttachmentDigests remoteAttachmentChecksums, SyncStore* store, QString targetFingerprint);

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

private:
    template <typename T>
    using ValueOf = std::conditional_t<std::is_void_v<T>, int, T>;

    // The cached summary (one per service).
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

    QCoro::Task<> runSelfHeal();

    std::shared_ptr<BackupFaultPoints> m_faultPoints;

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
    HttpClientFactory m_httpClientFactory;
    DirectoryProvider m_backupsDirectoryProvider;
    DirectoryProvider m_attachmentsDirectoryProvider;
    bool m_hasBackupsDirectoryOverride = false;

    std::unique_ptr<QObject> m_context;
    std::unique_ptr<db::ExclusiveLock> m_localBackupDirQueue;
    int m_criticalLocalWriteDepth = 0;
    int m_replaceInProgressDepth = 0;
    int m_attachmentStagingSequence = 0;
    int m_silentMaintenanceDepth = 0;
    int m_backgroundCaptureDepth = 0;
    qint64 m_activeSyncCount = 0;
    int m_attachedSchedulerCount = 0;
    int m_syncSessionCount = 0;

    // The self-heal run: started once, then only waited for.
    enum class SelfHealState { notStarted, running, done };
    SelfHealState m_selfHealState = SelfHealState::notStarted;
    db::AwaitableEvent m_selfHealEnded;
    // Notified when the last critical local write has ended.
    db::AwaitableEvent m_criticalLocalWritesEnded;

    BroadcastSource<bool> m_syncInProgress;
    BroadcastSource<> m_manualReset;

    std::unique_ptr<BackupTargets> m_targets;
    std::unique_ptr<CloudSettings> m_cloudSettings;
    std::unique_ptr<ArchiveWriter> m_archives;
    std::unique_ptr<RestoreJob> m_restoreJob;
};

} // namespace zm::backup
