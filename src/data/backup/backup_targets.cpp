// The local backup targets, and the service's target resolution, external
// directory binding, sandbox migration, fallback write and listings.
#include "data/backup/backup_targets.h"

#include "data/backup/backup_service.h"
#include "data/archive/zorvel_archive.h"
#include "data/db/preferences.h"
#include "domain/backup/backup_names.h"
#include "domain/sync/webdav_listing.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace zm::backup {

namespace {

// Reports success through `ok` rather than by the bytes, since an empty file also gives an empty
// array. A read that breaks off after the open can return the part already read, so callers must
// test `ok` before using the result.
QByteArray readWholeFileOrEmpty(const QString& path, bool* ok)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *ok = false;
        return {};
    }
    QByteArray bytes = file.readAll();
    *ok = file.error() == QFileDevice::NoError;
    return bytes;
}

// Gives 0 when the file system has no valid time, which places such an archive after those with a
// later time.
qint64 fileTimeMs(const QFileInfo& info)
{
    const QDateTime modified = info.lastModified();
    return modified.isValid() ? modified.toMSecsSinceEpoch() : 0;
}

std::optional<ZorvelManifest> manifestOfBytes(const QByteArray& bytes)
{
    // Only Failure becomes "no manifest"; an exception of another type still reaches the caller.
    try {
        return archive::extractZorvelManifestOnly(bytes);
    } catch (const Failure&) {
        // No readable manifest: the listing leaves the file out.
        return std::nullopt;
    }
}

} // namespace

void sortBackupsNewestFirst(std::vector<BackupFileMetadata>& backups)
{
    // The strict `< 0` keeps the ordering valid for the sort: equal entries compare false both
    // ways and stay in listing order. With times 100, 300 and 300, both 300s come first, ordered
    // between themselves by name.
    std::stable_sort(backups.begin(), backups.end(), [](const BackupFileMetadata& a, const BackupFileMetadata& b) {
        if (a.modifiedAtMs != b.modifiedAtMs)
            return a.modifiedAtMs > b.modifiedAtMs;
        return compareBackupFileNamesNewestFirst(a.fileName, b.fileName) < 0;
    });
}

std::optional<ZorvelManifest> readManifestOfArchiveFile(const QString& path)
{
    try {
        return archive::extractZorvelManifestFromFile(path);
    } catch (const Failure&) {
        // No readable manifest: the listing leaves the file out.
        return std::nullopt;
    }
}

// ---- the sandbox directory ----------------------------------------------------------------

LocalDirectoryBackupTarget::LocalDirectoryBackupTarget(DirectoryProvider directoryProvider,
                                                       std::shared_ptr<files::FileAccess> fileAccess)
    : m_directoryProvider(std::move(directoryProvider)), m_fileAccess(std::move(fileAccess))
{}

QCoro::Task<std::vector<BackupFileMetadata>> LocalDirectoryBackupTarget::listBackups()
{
    const QString dir = co_await directory();
    std::vector<BackupFileMetadata> out;
    // A directory that was never created counts as an empty history, not as a failure.
    if (!QFileInfo(dir).isDir())
        co_return out;
    // QDir leaves hidden files out unless asked. On Unix the System flag also lets in FIFOs,
    // sockets and device files, which the isFile() test in the loop drops.
    const QFileInfoList entries = QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo& info : entries) {
        if (info.isSymLink() || !info.isFile())
            continue;
        const QString name = info.fileName();
        // Tested before the manifest is read, so unrelated and empty files are never opened.
        if (!isSupportedBackupFileName(name) || info.size() <= 0)
            continue;
        BackupFileMetadata item;
        // Trimmed in the same way as validateFileName trims the names given to the read, write and
        // delete calls.
        item.fileName = name.trimmed();
        item.sizeBytes = info.size();
        item.manifest = readManifestOfArchiveFile(info.absoluteFilePath());
        // The manifest's creation time wins, so copying or moving an archive doesn't change its
        // place in the history: created at 1000 with a file time of 5000, it is listed at 1000. An
        // archive without a manifest stays in the list with its file time.
        item.modifiedAtMs = item.manifest ? item.manifest->createdAtMs : fileTimeMs(info);
        out.push_back(std::move(item));
    }
    sortBackupsNewestFirst(out);
    co_return out;
}

// The name check and the directory lookup stand outside the try block, so their failures keep
// their own code and message. Only creating the directory and running `write` are reported as the
// common write failure.
QCoro::Task<BackupFileMetadata> LocalDirectoryBackupTarget::writeArchiveFile(QString fileName, WriteStep write,
                                                                             ManifestRead readManifest)
{
    const QString name = validateFileName(fileName);
    const QString dir = co_await directory();
    const QString path = QDir(dir).filePath(name);
    try {
        // mkpath also succeeds when the directory already exists. The empty message is never seen,
        // because the handler below replaces it.
        if (!QDir().mkpath(dir))
            throw Failure(FailureCode::storageUnavailable, QString());
        co_await write(path);
    } catch (const Failure&) {
        // Every write failure reaches the caller as this one message.
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("写入本地备份文件失败"));
    }
    // Built only after the write has finished, because QFileInfo caches what it reads and would
    // otherwise describe the file as it was before.
    const QFileInfo info(path);
    BackupFileMetadata item;
    item.fileName = name;
    item.sizeBytes = info.size();
    // A missing manifest doesn't undo the write: the archive is in place and is described by its
    // file time instead.
    item.manifest = readManifest(path);
    item.modifiedAtMs = item.manifest ? item.manifest->createdAtMs : fileTimeMs(info);
    co_return item;
}

QCoro::Task<BackupFileMetadata> LocalDirectoryBackupTarget::writeBackup(QString fileName, QByteArray bytes,
                                                                        sync::TransferProgress)
{
    const std::shared_ptr<files::FileAccess> access = m_fileAccess;
    // The closure holds its own references to the file access and the bytes. writeArchiveFile
    // keeps the closure in its coroutine frame while awaiting it, so the captures outlive each
    // suspension. Without a FileAccess object the static atomic write is used.
    auto write = [access, bytes](QString path) -> QCoro::Task<> {
        if (access)
            co_await access->atomicWriteFile(path, bytes);
        else
            co_await files::FileAccess::atomicWrite(path, bytes);
    };
    // Parses the bytes already in memory, which saves reading the new file back; the path is
    // ignored.
    auto manifest = [bytes](const QString&) { return manifestOfBytes(bytes); };
    BackupFileMetadata item = co_await writeArchiveFile(std::move(fileName), std::move(write), std::move(manifest));
    co_return item;
}

QCoro::Task<BackupFileMetadata> LocalDirectoryBackupTarget::writeBackupFile(QString fileName, QString sourcePath,
                                                                            sync::TransferProgress)
{
    const std::shared_ptr<files::FileAccess> access = m_fileAccess;
    auto write = [access, sourcePath](QString path) -> QCoro::Task<> {
        if (access)
            co_await access->atomicWriteFileFrom(path, sourcePath);
        else
            co_await files::FileAccess::atomicWriteFrom(path, sourcePath);
    };
    // The manifest is read from the destination, since `sourcePath` may no longer exist once the
    // file has been moved into place.
    BackupFileMetadata item =
        co_await writeArchiveFile(std::move(fileName), std::move(write), &readManifestOfArchiveFile);
    co_return item;
}

QCoro::Task<QByteArray> LocalDirectoryBackupTarget::readBackup(QString fileName, sync::TransferProgress)
{
    const QString name = validateFileName(fileName);
    const QString path = QDir(co_await directory()).filePath(name);
    // A directory of that name gives the same failure as a missing file.
    if (!QFileInfo(path).isFile())
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("本地备份文件不存在"));
    bool ok = false;
    QByteArray bytes = readWholeFileOrEmpty(path, &ok);
    if (!ok)
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("无法读取本地备份文件"));
    co_return bytes;
}

QCoro::Task<> LocalDirectoryBackupTarget::deleteBackup(QString fileName)
{
    const QString name = validateFileName(fileName);
    const QString path = QDir(co_await directory()).filePath(name);
    const QFileInfo info(path);
    // Deleting a name that isn't there succeeds quietly. exists() follows links and is false for a
    // dangling one, so isSymLink() is asked too and the link itself is removed.
    if ((info.exists() || info.isSymLink()) && !QFile::remove(path))
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("删除本地备份文件失败"));
}

// ---- the external directory ---------------------------------------------------------------

ExternalDirectoryBackupTarget::ExternalDirectoryBackupTarget(files::ExternalBackupDirBinding binding,
                                                             std::shared_ptr<files::FileAccess> fileAccess,
                                                             std::function<qint64()> nowMs)
    : m_binding(std::move(binding)), m_fileAccess(std::move(fileAccess)), m_nowMs(std::move(nowMs))
{}

QCoro::Task<std::vector<BackupFileMetadata>> ExternalDirectoryBackupTarget::listBackups()
{
    // The local copies live in the coroutine frame, so the file access and the binding stay valid
    // and unchanged while the listing is awaited.
    const std::shared_ptr<files::FileAccess> access = m_fileAccess;
    const files::ExternalBackupDirBinding binding = m_binding;
    const std::vector<files::ExternalBackupFileEntry> entries = co_await access->listExternalDirectoryFiles(binding);
    const bool bookmark = binding.mode == files::ExternalBackupDirMode::appleBookmark;
    std::vector<BackupFileMetadata> out;
    for (const files::ExternalBackupFileEntry& entry : entries) {
        const QString name = entry.fileName.trimmed();
        if (!isSupportedBackupFileName(name))
            continue;
        // A bookmark directory may report no size, so a size of 0 there doesn't prove the file
        // empty.
        if (!bookmark && entry.sizeBytes <= 0)
            continue;
        BackupFileMetadata item;
        item.fileName = name;
        item.sizeBytes = entry.sizeBytes;
        // Only in path mode is the locator used as a directory path. In the other modes the
        // manifest stays empty and the time comes from the steps below.
        if (binding.mode == files::ExternalBackupDirMode::path)
            item.manifest = readManifestOfArchiveFile(QDir(binding.locator).filePath(name));
        // Falls from the best source to the weakest. With no manifest and a listed time of 0, the
        // timestamp in the file name is used; a name without one gives 0 and sorts after every
        // dated archive.
        if (item.manifest)
            item.modifiedAtMs = item.manifest->createdAtMs;
        else if (entry.modifiedAtMs >= 1)
            item.modifiedAtMs = entry.modifiedAtMs;
        else
            item.modifiedAtMs = sync::parseTimestampFromFileName(name).value_or(0);
        out.push_back(std::move(item));
    }
    sortBackupsNewestFirst(out);
    co_return out;
}

// A failure of the external write passes through unchanged, unlike the sandbox write, which
// replaces it with one message.
QCoro::Task<BackupFileMetadata> ExternalDirectoryBackupTarget::writeBackup(QString fileName, QByteArray bytes,
                                                                           sync::TransferProgress)
{
    const QString name = files::validateBackupFileName(fileName);
    const std::shared_ptr<files::FileAccess> access = m_fileAccess;
    co_await access->writeExternalDirectoryFile(m_binding, name, bytes);
    BackupFileMetadata item;
    item.fileName = name;
    // The size is taken from the bytes handed over, so the result doesn't depend on the directory
    // being able to report one.
    item.sizeBytes = bytes.size();
    item.manifest = manifestOfBytes(bytes);
    // The clock stands in only when the bytes hold no readable manifest; the directory isn't asked
    // for the file's time.
    item.modifiedAtMs = item.manifest ? item.manifest->createdAtMs : m_nowMs();
    co_return item;
}

QCoro::Task<QByteArray> ExternalDirectoryBackupTarget::readBackup(QString fileName, sync::TransferProgress)
{
    const QString name = files::validateBackupFileName(fileName);
    const std::shared_ptr<files::FileAccess> access = m_fileAccess;
    // Unlike the sandbox read, there is no existence check first: a missing file is whatever
    // FileAccess makes of it.
    QByteArray bytes = co_await access->readExternalDirectoryFile(m_binding, name);
    co_return bytes;
}

QCoro::Task<> ExternalDirectoryBackupTarget::deleteBackup(QString fileName)
{
    // Checked before the directory is touched, so a name holding a path separator can't reach
    // outside it.
    const QString name = files::validateBackupFileName(fileName);
    const std::shared_ptr<files::FileAccess> access = m_fileAccess;
    co_await access->deleteExternalDirectoryFile(m_binding, name);
}

} // namespace zm::backup
