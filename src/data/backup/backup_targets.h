// The two local places that hold backup archives: the sandbox backups
// directory (LocalDirectoryBackupTarget) and the directory the user bound
// (ExternalDirectoryBackupTarget, through FileAccess), plus the records the
// backup service's target resolution and fallback write give.
//
// A file counts as an archive when its lower-cased name does not end ".tmp"
// and ends ".zorvel" or ".zorvelzip"; empty files are never listed. A
// listing reads only the tail, central directory and manifest of each file;
// an archive without a readable manifest is listed with its file time.
#pragma once

#include "data/sync/backup_target.h"
#include "data/db/database.h"
#include "data/files/file_access.h"
#include "data/sync/cloud_store.h"

#include <QCoro/QCoroTask>

#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zm::backup {

// The metadata of a listing, newest first: larger modifiedAtMs first, equal
// times by compareBackupFileNamesNewestFirst.
void sortBackupsNewestFirst(std::vector<BackupFileMetadata>& backups);

// The manifest of the archive file at `path`, read from its tail, central
// directory and manifest entry only; none for any failure.
std::optional<ZorvelManifest> readManifestOfArchiveFile(const QString& path);

// The sandbox backups directory. Every file operation runs on the UI loop.
class LocalDirectoryBackupTarget final : public sync::BackupTarget {
public:
    using DirectoryProvider = std::function<QCoro::Task<QString>()>;
    explicit LocalDirectoryBackupTarget(DirectoryProvider directoryProvider,
                                        std::shared_ptr<files::FileAccess> fileAccess = {});

    // The trimmed name; validation "非法的备份文件名：" + the name as given for
    // an empty name, "." or "..", or one holding "/", "\" or U+0000.
    static QString validateFileName(const QString& fileName) { return files::validateBackupFileName(fileName); }

    QCoro::Task<QString> directory() const { return m_directoryProvider(); }

    // The regular archive files directly inside (symbolic links not
    // followed), newest first; empty when the directory is missing.
    QCoro::Task<std::vector<BackupFileMetadata>> listBackups() override;
    // Creates the directory and writes the file atomically; storageUnavailable
    // "写入本地备份文件失败" when that fails. Size from the file system, time
    // from the archive's manifest, else the file's.
    QCoro::Task<BackupFileMetadata> writeBackup(QString fileName, QByteArray bytes,
                                                sync::TransferProgress onProgress = sync::TransferProgress()) override;
    // The same for a finished archive file, moved into place (copied when
    // it lies on another file system) rather than read.
    QCoro::Task<BackupFileMetadata>
    writeBackupFile(QString fileName, QString sourcePath,
                    sync::TransferProgress onProgress = sync::TransferProgress()) override;
    // storageUnavailable "本地备份文件不存在" for a missing file.
    QCoro::Task<QByteArray> readBackup(QString fileName,
                                       sync::TransferProgress onProgress = sync::TransferProgress()) override;
    QCoro::Task<> deleteBackup(QString fileName) override;

private:
    // What a write puts at the archive's path, and how the written file's
    // manifest is read (none when it has no readable one).
    using WriteStep = std::function<QCoro::Task<>(QString path)>;
    using ManifestRead = std::function<std::optional<ZorvelManifest>(const QString& path)>;
    // The two writes' frame: the name checked, the directory made, `write`
    // run and the written file described as writeBackup says; any failure of
    // the directory or the write is storageUnavailable "写入本地备份文件失败".
    QCoro::Task<BackupFileMetadata> writeArchiveFile(QString fileName, WriteStep write, ManifestRead readManifest);

    DirectoryProvider m_directoryProvider;
    std::shared_ptr<files::FileAccess> m_fileAccess;
};

// The bound external directory, reached through FileAccess.
class ExternalDirectoryBackupTarget final : public sync::BackupTarget {
public:
    ExternalDirectoryBackupTarget(files::ExternalBackupDirBinding binding,
                                  std::shared_ptr<files::FileAccess> fileAccess, std::function<qint64()> nowMs);

    const files::ExternalBackupDirBinding& binding() const { return m_binding; }
    const std::shared_ptr<files::FileAccess>& fileAccess() const { return m_fileAccess; }

    // FileAccess's listing (its failure), archive names only; entries of
    // size 0 or less left out except in bookmark mode. Path mode reads each
    // manifest; the time is the manifest's, else the listing's when 1 or
    // more, else the one in the name, else 0. Newest first.
    QCoro::Task<std::vector<BackupFileMetadata>> listBackups() override;
    // FileAccess's write; size of the bytes, time from the manifest, else
    // the clock.
    QCoro::Task<BackupFileMetadata> writeBackup(QString fileName, QByteArray bytes,
                                                sync::TransferProgress onProgress = sync::TransferProgress()) override;
    QCoro::Task<QByteArray> readBackup(QString fileName,
                                       sync::TransferProgress onProgress = sync::TransferProgress()) override;
    QCoro::Task<> deleteBackup(QString fileName) override;

private:
    files::ExternalBackupDirBinding m_binding;
    std::shared_ptr<files::FileAccess> m_fileAccess;
    std::function<qint64()> m_nowMs;
};

// Which local target is in force.
struct ActiveLocalTarget {
    // The binding in force, none when none is bound or it is unusable.
    std::optional<files::ExternalBackupDirBinding> externalBinding;
    // A binding exists but its directory is not accessible.
    bool fellBackToSandbox = false;
    std::shared_ptr<sync::BackupTarget> target;
};

// What a write with fallback to the sandbox wrote, and where.
struct LocalBackupWrite {
    BackupFileMetadata saved;
    std::shared_ptr<sync::BackupTarget> targetUsed;
};

class ZorvelBackupService;

// BackupTargets: the places one open database's backups go (owned by ZorvelBackupService and handed out by it,
// targets()): the sandbox directory, the external directory the user bound (its binding and needs-rebind flag in the
// preferences, the sandbox's migration into it, the fallback write), the selected cloud store's history, the names
// of the archives the sync wrote, pruning after a backup and the deletions. It works inside the service's frame:
// the exclusive lock, the local backup directory queue, the settings and the clock are the service's.
class BackupTargets {
public:
    // Works in the frame of `service`, which owns it and outlives it;
    // `localTarget` is the sandbox directory's target.
    BackupTargets(ZorvelBackupService& service, std::shared_ptr<LocalDirectoryBackupTarget> localTarget)
        : m_service(service), m_localTarget(std::move(localTarget))
    {}
    BackupTargets(const BackupTargets&) = delete;
    BackupTargets& operator=(const BackupTargets&) = delete;

    // ---- names ----

    // The name, or, when the sandbox backups directory holds a file of that
    // name, stem + "_" + n + extension for the first free n from 2.
    QCoro::Task<QString> resolveUniqueLocalBackupFileName(QString fileName);

    // ---- targets (backup_target_service.cpp) ----

    // The sandbox backups directory's target.
    const std::shared_ptr<LocalDirectoryBackupTarget>& localTarget() const { return m_localTarget; }

    // The stored binding, none for a missing, blank or undecodable row.
    QCoro::Task<std::optional<files::ExternalBackupDirBinding>> getExternalBackupDirBinding();
    // The binding now and after every change of the preferences table.
    std::unique_ptr<db::Subscription>
    watchExternalBackupDirBinding(std::function<void(std::optional<files::ExternalBackupDirBinding>)> onBinding,
                                  std::function<void(std::exception_ptr)> onError = {});
    // Whether the stored flag is "true" (a missing row is false).
    QCoro::Task<bool> getExternalBackupNeedsRebind();
    std::unique_ptr<db::Subscription>
    watchExternalBackupNeedsRebind(std::function<void(bool)> onValue,
                                   std::function<void(std::exception_ptr)> onError = {});
    // Stores "true" or "false" only when the flag differs.
    QCoro::Task<> setExternalBackupNeedsRebindIfChanged(bool value);

    // The local target in force: the sandbox without a binding or when the
    // bound directory is not accessible (needs-rebind then becomes true);
    // else the external target (a refreshed locator stored, best effort),
    // after, with migrateSandbox, the sandbox archives were moved into it in
    // the local backup directory queue (failures ignored); needs-rebind
    // then becomes false. Code already inside the queue passes false.
    QCoro::Task<ActiveLocalTarget> resolveActiveLocalTarget(bool migrateSandbox = true);
    // Lets the user choose a directory (the chooser starts in the current
    // path binding's locator), then under the exclusive lock: creates a
    // missing path-mode directory whose parent exists, checks it
    // (storageUnavailable "所选外部备份目录不可访问或无读写权限"), copies the
    // previous directory's archives into it (best effort; identical files
    // skipped, other files of the same name get a collision-safe name),
    // migrates the sandbox (its failure fails the bind) and stores the
    // binding with needs-rebind "false". The picker's failures (a cancelled
    // choice too) end it with nothing stored.
    QCoro::Task<files::ExternalBackupDirBinding>
    bindExternalBackupDirectory(std::shared_ptr<files::FileAccess> fileAccess);
    // Shows the bound directory; validation "尚未绑定外部备份目录" without one.
    QCoro::Task<> openBoundExternalBackupDirectory(std::shared_ptr<files::FileAccess> fileAccess);
    // Moves the sandbox archives into the external directory: empty ones
    // deleted, one already there byte for byte deleted without a write,
    // others written (under a collision-safe name) and then deleted; each
    // archive best effort. Fails only when the external listing fails.
    QCoro::Task<> migrateSandboxBackupsIntoExternal(files::ExternalBackupDirBinding binding,
                                                    std::shared_ptr<files::FileAccess> fileAccess);
    // Writes an archive to the active local target (name: the given one,
    // else the dated name of nowMs clear of the target's names), falling
    // back to the sandbox when the external listing or write fails (which
    // sets needs-rebind). Only the sandbox write's failure reaches the
    // caller.
    QCoro::Task<LocalBackupWrite> writeBytesToLocalWithFallback(qint64 nowMs, std::optional<QString> fileName,
                                                                QByteArray bytes);
    // The same for a finished archive file (writeBackupFile), which is gone
    // or left for the caller to remove afterwards.
    QCoro::Task<LocalBackupWrite> writeFileToLocalWithFallback(qint64 nowMs, std::optional<QString> fileName,
                                                               QString sourcePath);
    // The active local history, newest first; a failing external listing
    // sets needs-rebind and lists the sandbox.
    QCoro::Task<std::vector<BackupFileMetadata>> listLocalBackups();
    // The stored configuration's target's listing, the archives this
    // device's sync wrote marked `syncArchive`; failures pass.
    QCoro::Task<std::vector<BackupFileMetadata>> listWebDavBackups();
    QCoro::Task<std::vector<BackupFileMetadata>> listS3Backups();
    // Adds `fileName` to the names of the archives the sync wrote (the
    // newest 200 are kept).
    QCoro::Task<> recordSyncArchiveName(QString fileName);

    // ---- pruning and deletion (backup_pruning.cpp) ----

    // Removes empty archives, then deletes the ordinary archives beyond the
    // policy's keep count (never `keepFileName`, never a conflict archive),
    // stopping at the first failed deletion (its failure).
    QCoro::Task<> pruneBackupsOnTargetIfNeeded(QString keepFileName, std::shared_ptr<sync::BackupTarget> target);
    // Deletes the archives of size 0 or less on a sandbox or path-mode
    // external target (bookmark directories may report no size). Never
    // fails.
    QCoro::Task<> cleanupZeroByteBrokenBackupsBestEffort(std::shared_ptr<sync::BackupTarget> target);
    // Validate the names (validation "非法的备份文件名：" + name before any
    // lock), drop repeats, then delete under the exclusive lock; the count
    // of files deleted. A deleted archive named in the cursor's conflict
    // record clears the record.
    QCoro::Task<> deleteLocalBackup(QString fileName);
    QCoro::Task<int> deleteLocalBackups(QStringList fileNames);
    QCoro::Task<int> deleteLocalBackupsUnlocked(QStringList fileNames);
    // The same on the selected cloud store (validation "云存储通道未启用",
    // "WebDAV 未配置" or "S3 对象存储未配置"); a failure stops at its name.
    // Each deleted conflict archive's lock is marked deleted.
    QCoro::Task<> deleteActiveCloudBackup(QString fileName);
    QCoro::Task<int> deleteActiveCloudBackups(QStringList fileNames);
    QCoro::Task<int> deleteActiveCloudBackupsUnlocked(QStringList fileNames);
    // Marks the lock "sync/conflict_refs/<name>.json" of a conflict archive
    // deleted at the store's calibrated time, once. Never fails.
    QCoro::Task<> markCloudConflictRefLockDeletedBestEffort(sync::CloudSyncObjectStoreHeadExtension* store,
                                                            QString fileName);
    // The names in the active external directory, the sandbox and the
    // store's history (each that fails adds nothing); store may be null.
    QCoro::Task<QSet<QString>> collectExistingConflictAndBackupFileNames(sync::CloudBackupStore* store);
    // Whether the active local history holds exactly this name (a failing
    // external listing sets needs-rebind and asks the sandbox).
    QCoro::Task<bool> doesActiveLocalBackupExist(QString fileName);
    // The total size of the attachment files whose archive paths are in
    // the set (".tmp" files and paths that do not normalise skipped); 0
    // without a directory. File errors fail it.
    QCoro::Task<qint64> computeTotalLocalAttachmentsBytes(QSet<QString> archivePaths);

    // `listed` with the archives the sync wrote marked.
    QCoro::Task<std::vector<BackupFileMetadata>> markSyncArchives(std::vector<BackupFileMetadata> listed);

    // ---- the selected store ----

    // The selected backend's cached target when its configuration is
    // configured, else null.
    QCoro::Task<std::shared_ptr<sync::CloudBackupStore>> getActiveObjectStoreOrNull();

private:
    // The fallback write of writeBytesToLocalWithFallback over a store step.
    QCoro::Task<LocalBackupWrite> writeToLocalWithFallback(
        qint64 nowMs, std::optional<QString> fileName,
        std::function<QCoro::Task<BackupFileMetadata>(std::shared_ptr<sync::BackupTarget>, QString)> writeArchive);

    ZorvelBackupService& m_service;
    std::shared_ptr<LocalDirectoryBackupTarget> m_localTarget;
    bool m_sandboxMigrationRunning = false;
};

} // namespace zm::backup
