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
// automatic backups), its RestoreJob (restore_job.h) and its SyncEngine (data/sync/sync_engine.h: the cloud sync,
// which reaches the other four only through the interfaces of data/sync/sync_frame.h, filled here by
// ServiceSyncFrame); the sync notes are in data/sync/sync_state.h, the automatic jobs' in backup_sync_scheduler.h.
// Tests stop or watch a run between two steps only through the BackupFaultPoints given at construction
// (backup_fault_points.h); the product gives none.
//
// Archives. Pure rules (names, pruning, the money codec, ETag rules) are in domain/backup/; in data/archive/ the ZIP32 codec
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
#include "data/db/awaited_error.h"
#include "data/backup/backup_targets.h"
#include "data/files/file_access.h"
#include "data/archive/snapshot_document.h"
#include "data/sync/sync_engine.h"
#include "data/sync/sync_state.h"
#include "data/archive/zorvel_archive.h"
#include "data/db/database.h"
#include "data/db/exclusive_lock.h"
#include "data/reminder/reminder_service.h"
#include "data/sync/cloud_store.h"
#include "platform/credential_store.h"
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

class QThread;

namespace zm::backup {

class ServiceSyncFrame;

class ZorvelBackupService {
public:
    using HttpClientFactory = net::HttpClientFactory;
    // Gives a directory path; asked at every use.
    using DirectoryProvider = std::function<QCoro::Task<QString>()>;

    static constexpr qint64 offloadRowThreshold = sync::SyncEngine::offloadRowThreshold;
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
                        std::shared_ptr<platform::CredentialStore> credentialStore = {},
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
    // The cloud sync: the run and its decision, the sync state, the bases,
    // the remote maintenance and the run count the screens watch.
    sync::SyncEngine& syncEngine() const { return *m_syncEngine; }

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
        return sync::SyncEngine::runRootIo<T>(std::move(operation));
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
        if constexpr (std::is_void_v<T>)
            error = co_await db::awaitedErrorOf(action());
        else
            error = co_await db::awaitedErrorOf(action(), value);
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
        if constexpr (std::is_void_v<T>)
            error = co_await db::awaitedErrorOf(action());
        else
            error = co_await db::awaitedErrorOf(action(), value);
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

    // ---- scopes ----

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

    // ---- snapshot and archive ----

    static archive::ValidatedDatabaseRows parseAndValidateAll22Tables(const jsontext::Json& document,
                                                                      const ZorvelManifest* manifest,
                                                                      bool requireSeedInvariants = true);
    static archive::ValidatedDatabaseRows parseAndValidateAll22Tables(const archive::SnapshotTables& tables,
                                                                      const ZorvelManifest* manifest,
                                                                      bool requireSeedInvariants = true);
    static qint64 countTotalTableRows(const archive::SnapshotRows& tables) { return tables.totalRows(); }

    // Verifies inline when fewer than offloadRowThreshold rows are expected
    // and the archive is under 256 KiB, else on a pool thread.
    QCoro::Task<archive::VerifiedZorvelArchive> unpackAndVerifyArchiveOffloaded(QByteArray bytes,
                                                                                qint64 expectedRowCountHint = 0);

    // ---- self-heal ----

    // Starts the sandbox self-heal on the first call; every call returns
    // (waits for) that one run. Never fails.
    QCoro::Task<> ensureSandboxSelfHealedOnce();
    // Deletes journal rows committed before nowMs - 30 days; never fails.
    QCoro::Task<> pruneExpiredWriteCommandsBestEffort(qint64 nowMs);

    // Force-closes the remote sessions of the cached WebDAV and S3 targets;
    // their requests in flight fail. Never fails.
    void abortActiveRemoteSessions();
    // As abortActiveRemoteSessions, and every remote store made later is
    // closed too (CloudSettings::closeRemoteSessionsForExit). Never fails.
    void closeRemoteSessionsForExit();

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

    // ---- fault points ----

    // The injected fault points, else the ones that do nothing (the
    // product's).
    const std::shared_ptr<BackupFaultPoints>& faultPoints() const
    {
        return m_faultPoints ? m_faultPoints : BackupFaultPoints::none();
    }
    // What the pack and verification workers report their thread to; empty
    // without injected fault points.
    std::function<void(QThread*)> archiveObserver() const;

private:
    template <typename T>
    using ValueOf = std::conditional_t<std::is_void_v<T>, int, T>;

    QCoro::Task<> runSelfHeal();

    std::shared_ptr<BackupFaultPoints> m_faultPoints;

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

    // The self-heal run: started once, then only waited for.
    enum class SelfHealState { notStarted, running, done };
    SelfHealState m_selfHealState = SelfHealState::notStarted;
    db::AwaitableEvent m_selfHealEnded;
    // Notified when the last critical local write has ended.
    db::AwaitableEvent m_criticalLocalWritesEnded;

    std::unique_ptr<BackupTargets> m_targets;
    std::unique_ptr<CloudSettings> m_cloudSettings;
    std::unique_ptr<ArchiveWriter> m_archives;
    std::unique_ptr<RestoreJob> m_restoreJob;
    std::unique_ptr<ServiceSyncFrame> m_syncFrame;
    std::unique_ptr<sync::SyncEngine> m_syncEngine;
};

} // namespace zm::backup
