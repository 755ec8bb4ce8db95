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
#include "data/files/file_access.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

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
    // storageUnavailable "本地备份文件不存在" for a missing file.
    QCoro::Task<QByteArray> readBackup(QString fileName,
                                       sync::TransferProgress onProgress = sync::TransferProgress()) override;
    QCoro::Task<> deleteBackup(QString fileName) override;

private:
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

} // namespace zm::backup
