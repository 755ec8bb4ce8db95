/*
 * Forwards store and archive operations to a shared S3Client, passing along whatever session the
 * target holds. A target from the public constructor holds none, so the client opens a session for
 * the single call; runSession builds a second target over the same client with a session set, and
 * work that should share that session has to go through the target given to the body. Names
 * returned by the client are relative to the configured prefix and are narrowed here to one
 * directory level. Writing an ordinary archive leads on to pruning, which lists the archives,
 * selects the surplus and deletes it through the same session.
 */
#include "data/sync/s3/s3_backup_target.h"

#include "core/dropped.h"
#include "core/failure.h"
#include "domain/sync/webdav_listing.h"

#include <algorithm>

namespace zm::sync {

// The client gets a copy of the clock and m_clock takes the original. m_client is declared before
// m_clock, so its initializer runs first and the copy is made before the move empties the
// parameter.
S3BackupTarget::S3BackupTarget(S3Config config, HttpClientFactory factory, Clock clock)
    : m_client(std::make_shared<S3Client>(std::move(config), std::move(factory), clock)), m_clock(std::move(clock))
{}

S3BackupTarget::S3BackupTarget(std::shared_ptr<S3Client> client, S3Client::Session session, Clock clock)
    : m_client(std::move(client)), m_session(std::move(session)), m_clock(std::move(clock))
{}

QCoro::Task<> S3BackupTarget::runSession(SessionBody body)
{
    m_client->requireConfigured();
    // A nested call on a bound target stays on the session it already has, and so neither opens a
    // second one nor closes the outer one when the inner body ends.
    if (m_session) {
        co_await body(*this);
        co_return;
    }
    std::shared_ptr<S3Client> client = m_client;
    Clock clock = m_clock;
    // The action captures the shared client and the clock by value instead of `this`, so the bound
    // target does not depend on this object's members.
    std::function<QCoro::Task<>(S3Client::Session)> action = [client, clock,
                                                              body](S3Client::Session session) -> QCoro::Task<> {
        // `bound` lives in this coroutine's frame. The body may use the reference until its task
        // finishes, but must not keep it for later.
        S3BackupTarget bound(client, session, clock);
        co_await body(bound);
    };
    co_await m_client->runSession(std::move(action));
}

// ---- objects --------------------------------------------------------------------

QCoro::Task<QByteArray> S3BackupTarget::getObject(QString path, TransferProgress onProgress)
{
    QByteArray bytes = co_await m_client->getObject(m_session, path, onProgress);
    co_return bytes;
}

QCoro::Task<std::optional<QByteArray>> S3BackupTarget::getObjectOrNull(QString path)
{
    std::optional<QByteArray> bytes = co_await m_client->getObjectOrNull(m_session, path);
    co_return bytes;
}

QCoro::Task<> S3BackupTarget::putObject(QString path, QByteArray bytes, QString contentType,
                                        TransferProgress onProgress)
{
    // A content type of blanks only counts as none; any other is passed on as given, untrimmed.
    const QString type = contentType.trimmed().isEmpty() ? kOctetStream : contentType;
    co_await m_client->putObject(m_session, path, bytes, onProgress, type);
}

QCoro::Task<std::optional<QString>> S3BackupTarget::putObjectReturningEtag(QString path, QByteArray bytes,
                                                                           QString expectedEtag)
{
    // The ETag travels through one slot on the client, which each answered PUT rewrites, so it is
    // read directly after the await. It is the header's text with its quotes, or nullopt when the
    // answer had none.
    m_client->lastEtag().reset();
    co_await m_client->putObject(m_session, path, bytes, TransferProgress(), kJsonContentType, expectedEtag);
    std::optional<QString> etag = m_client->lastEtag();
    co_return etag;
}

QCoro::Task<> S3BackupTarget::deleteObject(QString path) { co_await m_client->deleteObject(m_session, path); }

QCoro::Task<std::optional<CloudSyncObjectHead>> S3BackupTarget::headObject(QString path)
{
    std::optional<CloudSyncObjectHead> head = co_await m_client->headObjectOrNull(m_session, path);
    co_return head;
}

QCoro::Task<ConditionalGetResult> S3BackupTarget::getObjectConditional(QString path, QString ifNoneMatch)
{
    ConditionalGetResult result = co_await m_client->getObjectConditional(m_session, path, ifNoneMatch);
    co_return result;
}

// ---- directory listings ---------------------------------------------------------

QCoro::Task<std::vector<S3ObjectMetadata>> S3BackupTarget::listDirectory(QString directory)
{
    m_client->requireConfigured();
    const QString dir = validateCloudRelativeSegments(directory, true).join(QLatin1Char('/'));
    const std::vector<S3ObjectMetadata> listed = co_await m_client->listObjects(m_session, dir);
    // For directory "a/b" the lead is "a/b/": "a/b/c.json" becomes "c.json" and is kept, while
    // "a/b/c/d.json" becomes "c/d.json" and is dropped for its slash. For the prefix itself the
    // lead is empty and names stay as they are.
    const QString lead = dir.isEmpty() ? QString() : dir + QLatin1Char('/');
    std::vector<S3ObjectMetadata> out;
    for (S3ObjectMetadata entry : listed) {
        if (!entry.relativeName.startsWith(lead))
            continue;
        entry.relativeName = entry.relativeName.mid(lead.size());
        if (entry.relativeName.isEmpty() || entry.relativeName.contains(QLatin1Char('/')))
            continue;
        out.push_back(std::move(entry));
    }
    co_return out;
}

QCoro::Task<QSet<QString>> S3BackupTarget::listRelativeFileNames(QString directory)
{
    const std::vector<S3ObjectMetadata> entries = co_await listDirectory(directory);
    QSet<QString> names;
    // Temporary objects are hidden in any letter case, "x.TMP" as well as "x.tmp". The listing
    // with metadata below does not apply this filter.
    for (const S3ObjectMetadata& entry : entries)
        if (!entry.relativeName.toLower().endsWith(QLatin1String(".tmp")))
            names.insert(entry.relativeName);
    co_return names;
}

QCoro::Task<std::optional<std::vector<RemoteEntryMetadata>>>
S3BackupTarget::listRelativeEntriesWithMetadataOrNull(QString directory)
{
    const std::vector<S3ObjectMetadata> entries = co_await listDirectory(directory);
    std::vector<RemoteEntryMetadata> out;
    out.reserve(entries.size());
    // A time below 1 stands for unknown, since the listing parser stores 0 for a date it can't
    // read; callers then see nullopt instead of a date in 1970.
    for (const S3ObjectMetadata& entry : entries)
        out.push_back(
            {entry.relativeName, entry.lastModifiedMs >= 1 ? std::optional(entry.lastModifiedMs) : std::nullopt});
    // The optional is set on each return from here: an empty directory gives an empty vector, and
    // a failed listing throws.
    std::optional<std::vector<RemoteEntryMetadata>> result = std::move(out);
    co_return result;
}

// ---- backup archives ------------------------------------------------------------

QCoro::Task<std::vector<backup::BackupFileMetadata>> S3BackupTarget::listBackups()
{
    m_client->requireConfigured();
    const std::vector<S3ObjectMetadata> listed = co_await m_client->listObjects(m_session, QString());
    std::vector<backup::BackupFileMetadata> out;
    for (const S3ObjectMetadata& entry : listed) {
        // Anything in a subdirectory or without a supported archive name is passed over, so
        // pruning, which works from this list, can't select it.
        if (entry.relativeName.contains(QLatin1Char('/')) || !backup::isSupportedBackupFileName(entry.relativeName))
            continue;
        backup::BackupFileMetadata item;
        item.fileName = entry.relativeName;
        item.sizeBytes = entry.size;
        // The store's own time comes first, then the time written in the file name, then 0, which
        // sorts behind every dated archive.
        item.modifiedAtMs = entry.lastModifiedMs >= 1 ? entry.lastModifiedMs
                                                      : parseTimestampFromFileName(entry.relativeName).value_or(0);
        out.push_back(std::move(item));
    }
    // Newest first. Archives with equal times are ordered by name, which also settles the order of
    // those that all ended up with 0.
    std::stable_sort(out.begin(), out.end(),
                     [](const backup::BackupFileMetadata& a, const backup::BackupFileMetadata& b) {
                         if (a.modifiedAtMs != b.modifiedAtMs)
                             return a.modifiedAtMs > b.modifiedAtMs;
                         return backup::compareBackupFileNamesNewestFirst(a.fileName, b.fileName) < 0;
                     });
    co_return out;
}

QCoro::Task<backup::BackupFileMetadata> S3BackupTarget::writeBackup(QString fileName, QByteArray bytes,
                                                                    TransferProgress onProgress)
{
    m_client->requireConfigured();
    const QString name = validateSafeRemoteFileName(fileName);
    co_await m_client->putObject(m_session, name, bytes, onProgress, kOctetStream);
    backup::BackupFileMetadata item;
    item.fileName = name;
    item.sizeBytes = bytes.size();
    // The PUT reports no modification time, so it comes from the name or else from the client's
    // clock. A later listing may show the store's time instead.
    item.modifiedAtMs = parseTimestampFromFileName(name).value_or(m_client->nowMs());
    // Writing a conflict archive does not start a pruning. For other names only a Failure is
    // swallowed below; a different exception still reaches the caller, although the archive is
    // stored.
    if (!backup::isConflictBackupFileName(name)) {
        // Best effort: the archive is stored; what a failed pruning left
        // is pruned by the next write.
        try {
            co_await pruneOldBackups();
        } catch (const Failure&) {
            countDropped(DropReason::backgroundChore);
        }
    }
    co_return item;
}

QCoro::Task<QByteArray> S3BackupTarget::readBackup(QString fileName, TransferProgress onProgress)
{
    m_client->requireConfigured();
    const QString name = validateSafeRemoteFileName(fileName);
    const std::optional<QByteArray> bytes = co_await m_client->getObjectOrNull(m_session, name, onProgress);
    // A missing object is a plain nullopt for the client, but a caller that asked for a certain
    // archive gets a failure with its name.
    if (!bytes)
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("S3 远端对象不存在：") + name);
    QByteArray out = *bytes;
    co_return out;
}

QCoro::Task<> S3BackupTarget::deleteBackup(QString fileName)
{
    m_client->requireConfigured();
    const QString name = validateSafeRemoteFileName(fileName);
    co_await m_client->deleteObject(m_session, name);
}

QCoro::Task<QStringList> S3BackupTarget::pruneOldBackups()
{
    m_client->requireConfigured();
    const qint64 keep = m_client->config().keepCount;
    // A keep count of 0 or less turns pruning off: nothing is listed and nothing deleted.
    if (keep < 1)
        co_return QStringList();
    const std::vector<backup::BackupFileMetadata> list = co_await listBackups();
    std::vector<backup::BackupRetentionItem> items;
    items.reserve(list.size());
    for (const auto& item : list)
        items.push_back(item.toRetentionItem());
    // The count is capped before the cast to int, so a huge setting means "keep nearly everything"
    // and can't wrap to a small or negative number.
    const QStringList doomed = backup::selectNonConflictBackupsToPrune(items, int(std::min<qint64>(keep, INT_MAX)));
    for (const QString& name : doomed)
        co_await deleteBackup(name);
    co_return doomed;
}

// ---- the service's factories ----------------------------------------------------

void addS3StoreFactories(CloudStoreFactories& factories)
{
    factories.s3Target = [](const S3Config& config, HttpClientFactory factory, Clock clock) {
        return std::make_shared<S3BackupTarget>(config, std::move(factory), std::move(clock));
    };
    // The parameters are taken by value and the target is a local of the coroutine, so all of them
    // last until the awaited test has finished, whatever the caller does with its own copies.
    factories.testS3Connection = [](S3Config config, HttpClientFactory factory, Clock clock) -> QCoro::Task<> {
        S3BackupTarget target(std::move(config), std::move(factory), std::move(clock));
        co_await target.testConnection();
    };
}

} // namespace zm::sync
