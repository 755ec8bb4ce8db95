/*
 * Keeps cloud objects in a map from normalised path to bytes, with content types in a second map
 * under the same keys. Every operation validates its path or file name first, so differently
 * passed paths meet on one key. Backups are ordinary objects whose key has no slash, and their
 * times sit in archiveTimes. No operation waits on real I/O; a Failure thrown inside a coroutine
 * reaches the caller when the task is awaited.
 */
#include "support/in_memory_cloud_store.h"

#include "core/failure.h"
#include "domain/sync/webdav_listing.h"

#include <algorithm>

namespace zm::sync {

QCoro::Task<QByteArray> InMemoryCloudStore::getObject(QString path, TransferProgress onProgress)
{
    const QString key = validateCloudRelativeSegments(path).join(QLatin1Char('/'));
    const auto it = m_objects.constFind(key);
    if (it == m_objects.constEnd())
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("远端同步对象不存在：") + path);
    // Progress is reported once, as complete, and not at all for an empty object.
    QByteArray bytes = *it;
    if (onProgress && !bytes.isEmpty())
        onProgress(bytes.size(), bytes.size());
    co_return bytes;
}

QCoro::Task<std::optional<QByteArray>> InMemoryCloudStore::getObjectOrNull(QString path)
{
    // Absence is a normal result here, where getObject throws; an invalid path is still refused by
    // the validation.
    const QString key = validateCloudRelativeSegments(path).join(QLatin1Char('/'));
    const auto it = m_objects.constFind(key);
    if (it == m_objects.constEnd())
        co_return std::nullopt;
    std::optional<QByteArray> bytes = *it;
    co_return bytes;
}

QCoro::Task<> InMemoryCloudStore::putObject(QString path, QByteArray bytes, QString contentType,
                                            TransferProgress onProgress)
{
    const QString key = validateCloudRelativeSegments(path).join(QLatin1Char('/'));
    // Must run before the move below, which gives the bytes away. Unlike getObject, an empty
    // object reports 0 of 0.
    if (onProgress)
        onProgress(bytes.size(), bytes.size());
    m_objects.insert(key, std::move(bytes));
    m_contentTypes.insert(key, std::move(contentType));
    co_return;
}

QCoro::Task<> InMemoryCloudStore::deleteObject(QString path)
{
    // Removing a key that is not there does nothing, so deleting twice is no error.
    m_objects.remove(validateCloudRelativeSegments(path).join(QLatin1Char('/')));
    co_return;
}

QCoro::Task<QSet<QString>> InMemoryCloudStore::listRelativeFileNames(QString directory)
{
    const QString prefix = validateCloudRelativeSegments(directory, true).join(QLatin1Char('/'));
    // The trailing slash keeps sibling names apart: "sync" becomes "sync/", which matches
    // "sync/head.json" but not "sync2/a". The root gives an empty lead, which every key starts
    // with.
    const QString lead = prefix.isEmpty() ? QString() : prefix + QLatin1Char('/');
    QSet<QString> names;
    for (auto it = m_objects.constBegin(); it != m_objects.constEnd(); ++it) {
        if (!it.key().startsWith(lead))
            continue;
        const QString rest = it.key().mid(lead.size());
        // Only direct children count: "sync/a/b" leaves "a/b" and is skipped. Names ending in .tmp
        // are left out whatever their case.
        if (!rest.contains(QLatin1Char('/')) && !rest.toLower().endsWith(QLatin1String(".tmp")))
            names.insert(rest);
    }
    co_return names;
}

QCoro::Task<std::vector<backup::BackupFileMetadata>> InMemoryCloudStore::listBackups()
{
    std::vector<backup::BackupFileMetadata> out;
    for (auto it = m_objects.constBegin(); it != m_objects.constEnd(); ++it) {
        if (it.key().contains(QLatin1Char('/')) || !backup::isSupportedBackupFileName(it.key()))
            continue;
        backup::BackupFileMetadata item;
        item.fileName = it.key();
        item.sizeBytes = it->size();
        // Gives 0 for an object stored through putObject with no time set, which sorts it after
        // those with positive times.
        item.modifiedAtMs = archiveTimes.value(it.key());
        out.push_back(item);
    }
    // Newest first; equal times fall back to the file name order, so the result does not depend on
    // the map's order.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return a.modifiedAtMs != b.modifiedAtMs ? a.modifiedAtMs > b.modifiedAtMs
                                                : backup::compareBackupFileNamesNewestFirst(a.fileName, b.fileName) < 0;
    });
    co_return out;
}

QCoro::Task<backup::BackupFileMetadata> InMemoryCloudStore::writeBackup(QString fileName, QByteArray bytes,
                                                                        TransferProgress onProgress)
{
    const QString name = validateSafeRemoteFileName(fileName);
    backup::BackupFileMetadata item;
    item.fileName = name;
    // Size and time are taken before the bytes are moved into putObject. A name without a readable
    // timestamp gets time 0.
    item.sizeBytes = bytes.size();
    item.modifiedAtMs = parseTimestampFromFileName(name).value_or(0);
    archiveTimes.insert(name, item.modifiedAtMs);
    co_await putObject(name, std::move(bytes), kOctetStream, std::move(onProgress));
    co_return item;
}

QCoro::Task<QByteArray> InMemoryCloudStore::readBackup(QString fileName, TransferProgress)
{
    // The progress callback is accepted but not called.
    const QString name = validateSafeRemoteFileName(fileName);
    const auto it = m_objects.constFind(name);
    if (it == m_objects.constEnd())
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("远端备份文件不存在"));
    QByteArray bytes = *it;
    co_return bytes;
}

QCoro::Task<> InMemoryCloudStore::deleteBackup(QString fileName)
{
    m_objects.remove(validateSafeRemoteFileName(fileName));
    co_return;
}

} // namespace zm::sync
