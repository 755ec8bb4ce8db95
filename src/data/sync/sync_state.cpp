// The sync state of SyncEngine that reads, writes or watches: the
// remote head, the local snapshot summary and its cache, the local attachment
// checksums, the pending remote attachments, the conflict locks and the
// cursor. The incremental attachment apply is in attachment_apply.cpp.
#include "data/sync/sync_engine.h"
#include "core/dropped.h"
#include "data/db/awaited_error.h"

#include "core/sha256.h"
#include "data/archive/attachment_files.h"

#include "core/canonical_json.h"
#include "data/db/background_work.h"
#include "data/db/preferences.h"
#include "domain/backup/archive_paths.h"
#include "domain/backup/backup_names.h"
#include "domain/ledger/record_images.h"
#include "domain/sync/attachment_objects.h"
#include "domain/sync/conflict_ref_lock.h"
#include "domain/sync/sync_digest.h"
#include "core/json_text.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QThread>

namespace zm::sync {

using sync::CloudSyncHead;

namespace {

// Being noreturn, it lets callers dereference an optional straight after the check that calls
// this, with no else branch.
[[noreturn]] void throwSyncStateCorrupt(const QString& message) { throw Failure(FailureCode::corruptData, message); }

// Strict UTF-8 and JSON; none when either fails.
std::optional<jsontext::Json> decodeStrictSyncJson(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes an error instead of state kept
    // for a next chunk. hasError only tells something after decode has run, so the order of the
    // two calls matters.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    jsontext::Json value = jsontext::parseOrDiscarded(text.toStdString());
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

// The checksums of the referenced paths: from disk, else from the pending
// manifest, else left out.

// The fresh-seed test over typed rows: the 19 tables by their counts, the
// book, category and currency lists through the JSON rule.
bool isFreshSeedRows(const archive::SnapshotRows& rows, qint64 attachmentCount)
{
    // One attachment is enough to rule out a seed, so the tables are not even counted then.
    if (attachmentCount != 0)
        return false;
    const auto counts = rows.rowCounts();
    const auto& names = archive::snapshotTableNames();
    // names and counts are read with the same index, so rowCounts must keep the order of
    // snapshotTableNames. One row in a table other than the three named here ends the test.
    for (int i = 0; i < archive::kSnapshotTableCount; ++i) {
        if (names[i] != QLatin1String("account_book") && names[i] != QLatin1String("record_category")
            && names[i] != QLatin1String("currency") && counts[i] != 0)
            return false;
    }
    // These limits come before the JSON step, so a ledger with 17 categories or two books is
    // turned down without building any JSON. At most 1 book, 1 currency and 16 categories reach
    // the rule below.
    if (rows.accountBooks.size() > 1 || rows.currencies.size() > 1 || rows.recordCategories.size() > 16)
        return false;
    // Copying just the three lists is enough, since the loop has shown the other tables to be
    // empty. The zero passed as attachment count was checked at the top.
    archive::SnapshotRows small;
    small.accountBooks = rows.accountBooks;
    small.recordCategories = rows.recordCategories;
    small.currencies = rows.currencies;
    return sync::isFreshSeedSnapshot(archive::snapshotJson(small), 0);
}

// Joins the canonical text of the tables with that of the attachments, tables first.
// computeDigestOfTextOffloaded makes the same call for text that already exists. The two must stay
// in step, or the same data would get two digests depending on the route.
QString digestOfRows(const archive::AttachmentDigests& attachments, const archive::SnapshotRows& rows)
{
    const QByteArray attachmentText = sync::canonicalSyncAttachmentsText(attachments);
    return sync::syncDigestOfCanonicalTexts(archive::snapshotJsonText(rows), attachmentText);
}

// Hashes from the open device. A file that can't be opened and one that fails while being read
// both end as storageUnavailable, so no empty digest gets into a checksum map or the hash cache.
QString hashAttachmentFile(const QString& path)
{
    QFile file(path);
    const std::optional<QByteArray> digest =
        file.open(QIODevice::ReadOnly) ? crypto::sha256OfDevice(file) : std::nullopt;
    if (!digest)
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("无法读取本地图片附件"));
    return QString::fromLatin1(digest->toHex());
}

// Writes the bytes to path + ".tmp_" + nowMs (flushed) and renames it over
// the path; file errors fail with storageUnavailable.
void writeAttachmentThroughTemporary(const QString& path, const QByteArray& bytes, qint64 nowMs)
{
    // The temporary sits beside its target, so the rename stays within one directory: img/a.jpg
    // with nowMs 1700 is first written as img/a.jpg.tmp_1700.
    const QString temporary = path + QStringLiteral(".tmp_") + QString::number(nowMs);
    QFile file(temporary);
    // A short write counts as a failure too, as on a full disk. The partial temporary is removed
    // before the throw, and the file at path has not been touched yet.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()) {
        file.remove();
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("无法写入本地图片附件"));
    }
    file.close();
    // QFile::rename refuses a target that exists, so the old file has to go first.
    QFile::remove(path);
    if (!QFile::rename(temporary, path)) {
        QFile::remove(temporary);
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("无法写入本地图片附件"));
    }
}

// Gives the path inside the attachments directory. The prefix is 12 characters long, so
// attachments/2024/a.jpg becomes 2024/a.jpg. A path without the prefix comes back unchanged.
QString attachmentRelativePath(const QString& archivePath)
{
    return archivePath.startsWith(QLatin1String("attachments/")) ? archivePath.mid(12) : archivePath;
}

} // namespace

// ---- the remote head --------------------------------------------------------------

QCoro::Task<RemoteHeadProbe> SyncEngine::readRemoteSyncHead(SyncStore* store)
{
    const sync::ConditionalGetResult read = co_await store->getObjectConditional(sync::kSyncHeadPath);
    RemoteHeadProbe probe;
    // With no bytes the probe goes back as constructed, without a head or ETag. Callers have to
    // look at the state before they use the head.
    if (!read.bytes)
        co_return probe;
    const std::optional<jsontext::Json> document = decodeStrictSyncJson(*read.bytes);
    // Damage throws instead of returning the empty probe, so a broken head can't be mistaken for
    // one that does not exist.
    if (!document)
        throwSyncStateCorrupt(QStringLiteral("远端 sync/head.json 解析失败"));
    if (!document->is_object())
        throwSyncStateCorrupt(QStringLiteral("远端 sync/head.json 格式损坏"));
    // The legacy test has to come before fromJson, which is meant for the current format. A legacy
    // probe carries only its state: no head and no ETag.
    if (sync::isLegacyCloudSyncHeadJson(*document)) {
        probe.state = RemoteHeadProbeState::legacyFormat;
        co_return probe;
    }
    probe.head = CloudSyncHead::fromJson(*document);
    probe.state = RemoteHeadProbeState::valid;
    probe.etag = sanitizeHeadEtag(read.etag);
    co_return probe;
}

// Writes the head under the expected ETag and, on an error, finds out what really happened. If the
// remote head is this one, the write counts as done. If it names revisionPath but differs
// otherwise, the archive stays and the error is thrown. In the remaining cases the archive at
// revisionPath is deleted before the error is thrown. If the read back fails as well, nothing is
// deleted, because the head may name the archive.
QCoro::Task<CommittedSyncHead> SyncEngine::commitSyncHeadSafely(CloudSyncHead head, QString revisionPath,
                                                                SyncStore* store, std::optional<QString> expectedEtag)
{
    const QByteArray bytes = head.toIndentedJsonBytes();
    const QString precondition = sanitizeHeadEtag(expectedEtag).value_or(QString());
    // The outer optional is filled when the write succeeds; the inner one is the ETag the store
    // returned, which may be missing. The error is taken as a value because C++ does not allow
    // co_await inside a catch handler, and the recovery below has to await.
    std::optional<std::optional<QString>> etag;
    const std::exception_ptr writeError =
        co_await db::awaitedErrorOf(store->putObjectReturningEtag(sync::kSyncHeadPath, bytes, precondition), etag);
    if (!writeError) {
        CommittedSyncHead committed{sanitizeHeadEtag(*etag), head};
        co_return committed;
    }
    // The answer may have been lost after the head landed: read it back; when
    // that fails too, the write's error is the one reported.
    std::optional<RemoteHeadProbe> probe;
    if (co_await db::awaitedErrorOf(readRemoteSyncHead(store), probe))
        std::rethrow_exception(writeError);
    if (probe->state == RemoteHeadProbeState::valid) {
        const CloudSyncHead& remote = *probe->head;
        // Revision, digest and path must all agree. A head with the same revision number but
        // another digest or archive path is somebody else's write and must not be reported as this
        // one.
        if (remote.revision() == head.revision() && remote.dataSha256() == head.dataSha256().toLower()
            && remote.databasePath() == revisionPath) {
            // The ETag from the read back goes with the head, since the failed write gave none.
            // The next conditional write needs it as its precondition.
            CommittedSyncHead landed{probe->etag, remote};
            co_return landed;
        }
        // The remote head points at this archive although its revision or digest differs. Deleting
        // the archive would leave that head naming an object that is gone.
        if (remote.databasePath() == revisionPath)
            std::rethrow_exception(writeError);
    }
    // Reached when the remote head is absent, legacy or names another archive. A Failure from the
    // delete is swallowed so that it can't replace the write error the caller has to see; other
    // exception types pass through.
    try {
        co_await store->deleteObject(revisionPath);
    } catch (const Failure&) {
        // Dropped: the maintenance removes an archive no head names.
        countDropped(DropReason::backgroundChore);
    }
    std::rethrow_exception(writeError);
}

// ---- the local snapshot summary --------------------------------------------------------

void SyncEngine::ensureDirtyTrackingSubscription()
{
    if (m_dirtyTracking)
        return;
    // This object is the context of both connections. Destroying it cuts them together, which is
    // how the subscription is dropped, and a set pointer is what marks it as active.
    m_dirtyTracking = std::make_unique<QObject>();
    // Sets the dirty flag on the first announced table that belongs to the snapshot. Announcements
    // naming only other tables leave the flag alone, though the write generation is compared
    // separately.
    QObject::connect(m_database.get(), &db::AppDatabase::tablesUpdated, m_dirtyTracking.get(),
                     [this](const QSet<QString>& tables) {
                         // Already stale: no need to walk the names again.
                         if (m_digestCache.dirty)
                             return;
                         for (const QString& table : tables) {
                             if (archive::isSnapshotTableName(table)) {
                                 m_digestCache.dirty = true;
                                 return;
                             }
                         }
                     });
    // When the database object goes away, the tracker resets itself, so the next call of
    // ensureDirtyTrackingSubscription connects to the database then in use instead of returning
    // early.
    QObject::connect(m_database.get(), &QObject::destroyed, m_dirtyTracking.get(), [this] { m_dirtyTracking.reset(); });
}

void SyncEngine::dropDirtyTrackingSubscription() { m_dirtyTracking.reset(); }

// Replaces the cache with an empty one. Its optionals are then unset, so the hit test in
// computeLocalSyncSnapshotSummary fails whatever the write generation is.
void SyncEngine::invalidateLocalTableDigestCache() { m_digestCache = DigestCache{}; }

namespace {

// The digest of rows shared with the worker, which only reads them: inline
// below the offload threshold, else on a pool thread.
QCoro::Task<QString> digestOfSharedRows(archive::AttachmentDigests attachmentChecksums,
                                        std::shared_ptr<const archive::SnapshotRows> input,
                                        std::function<void(QThread*)> observer)
{
    // The comparison is strict: a count equal to the threshold already goes to a worker. The
    // observer is told the thread that does the hashing, so it is called right before digestOfRows
    // on either route.
    if (input->totalRows() < SyncEngine::digestOffloadRowThreshold) {
        if (observer)
            observer(QThread::currentThread());
        co_return digestOfRows(attachmentChecksums, *input);
    }
    // The closure holds its own share of the rows, so they live until the worker has finished,
    // even if the awaiting side lets go of its pointer.
    auto work = [input, attachmentChecksums, observer]() {
        if (observer)
            observer(QThread::currentThread());
        return digestOfRows(attachmentChecksums, *input);
    };
    QCoro::Task<QString> job = runInBackground(std::move(work));
    QString digest = co_await std::move(job);
    co_return digest;
}

// The attachment paths the rows reference: inline below the offload
// threshold, else on a pool thread (a walk over every record's images).
QCoro::Task<QStringList> referencedPathsOfSharedRows(std::shared_ptr<const archive::SnapshotRows> input)
{
    if (input->totalRows() < SyncEngine::digestOffloadRowThreshold)
        co_return archive::extractReferencedAttachmentArchivePathsFromTables(*input);
    auto work = [input]() { return archive::extractReferencedAttachmentArchivePathsFromTables(*input); };
    QCoro::Task<QStringList> job = runInBackground(std::move(work));
    QStringList paths = co_await std::move(job);
    co_return paths;
}

} // namespace

QCoro::Task<QString> SyncEngine::computeDigestOffloaded(archive::AttachmentDigests attachmentChecksums,
                                                        archive::SnapshotRows tables)
{
    // The rows are moved into shared ownership, so a caller that moves its argument in pays for no
    // copy of the tables.
    auto input = std::make_shared<archive::SnapshotRows>(std::move(tables));
    QString digest = co_await digestOfSharedRows(std::move(attachmentChecksums), std::move(input), digestObserver());
    co_return digest;
}

// For callers that already hold the canonical text of the tables. The row count has to be passed
// in, because it can't be read off the text and it decides between inline and pool thread.
QCoro::Task<QString> SyncEngine::computeDigestOfTextOffloaded(archive::AttachmentDigests attachmentChecksums,
                                                              QByteArray tablesText, qint64 totalRows)
{
    const std::function<void(QThread*)> observer = digestObserver();
    // One lambda serves both routes, so they can't drift apart. Note the swap: it takes the
    // checksums first, while syncDigestOfCanonicalTexts wants the tables' text first.
    const auto digest = [](const archive::AttachmentDigests& checksums, const QByteArray& text) {
        return sync::syncDigestOfCanonicalTexts(text, sync::canonicalSyncAttachmentsText(checksums));
    };
    if (totalRows < digestOffloadRowThreshold) {
        if (observer)
            observer(QThread::currentThread());
        co_return digest(attachmentChecksums, tablesText);
    }
    auto work = [digest, attachmentChecksums, tablesText, observer]() {
        if (observer)
            observer(QThread::currentThread());
        return digest(attachmentChecksums, tablesText);
    };
    QCoro::Task<QString> job = runInBackground(std::move(work));
    QString result = co_await std::move(job);
    co_return result;
}

// The caller may keep its pointer and read the rows while the digest is computed. It must not
// change them before the await ends, since a worker may be reading them.
QCoro::Task<QString> SyncEngine::computeDigestOffloaded(archive::AttachmentDigests attachmentChecksums,
                                                        std::shared_ptr<const archive::SnapshotRows> tables)
{
    QString digest = co_await digestOfSharedRows(std::move(attachmentChecksums), std::move(tables), digestObserver());
    co_return digest;
}

QCoro::Task<QString> SyncEngine::computeDigestOffloaded(archive::AttachmentDigests attachmentChecksums,
                                                        jsontext::Json tables)
{
    const std::function<void(QThread*)> observer = digestObserver();
    // Counts the rows as the sum of the array sizes. An object with arrays of 3 and 2 entries and
    // one plain string gives 5. A value that is not an object counts as 0 and is digested inline.
    qint64 rows = 0;
    if (tables.is_object()) {
        for (const auto& [name, list] : tables.items())
            rows += list.is_array() ? static_cast<qint64>(list.size()) : 0;
    }
    if (rows < digestOffloadRowThreshold) {
        if (observer)
            observer(QThread::currentThread());
        co_return sync::computeCanonicalSyncDataSha256(attachmentChecksums, tables);
    }
    auto input = std::make_shared<jsontext::Json>(std::move(tables));
    auto work = [input, attachmentChecksums, observer]() {
        if (observer)
            observer(QThread::currentThread());
        return sync::computeCanonicalSyncDataSha256(attachmentChecksums, *input);
    };
    QCoro::Task<QString> job = runInBackground(std::move(work));
    QString digest = co_await std::move(job);
    co_return digest;
}

// Gives the digest, the checksums and the fresh-seed flag of the local data, from the cache when
// nothing has moved, else from a full read of the tables. On a cache hit the tables of the summary
// stay unfilled, so a caller that needs the rows must not take them for an empty ledger.
QCoro::Task<LocalSyncSnapshotSummary> SyncEngine::computeLocalSyncSnapshotSummary()
{
    // The dirty marks of finished writes arrived with their table
    // announcements, before their awaiters resumed; a write still running
    // moves the write generation the cache is checked against.
    ensureDirtyTrackingSubscription();

    LocalSyncSnapshotSummary summary;
    // Disk checksums and the pending manifest are read on each call, before the cache is
    // consulted, because files can change without any table write. The dirty flag and the
    // generation would not show that.
    summary.allDiskAttChecksums = co_await collectLocalAttachmentChecksums();
    const std::optional<PendingRemoteAttachmentManifest> pending = co_await readPendingRemoteAttachmentManifest();
    const archive::AttachmentDigests pendingManifest = pending ? pending->manifest : archive::AttachmentDigests();

    const DigestCache cached = m_digestCache;
    const qint64 currentGen = m_database->writeGeneration();
    if (!cached.dirty && cached.writeGen == currentGen && cached.referencedPaths && cached.dataSha256
        && cached.isFreshSeed) {
        archive::AttachmentDigests checksums = SyncEngine::referencedAttachmentChecksums(
            *cached.referencedPaths, summary.allDiskAttChecksums, pendingManifest);
        // The database part is known to be unchanged here; this compares the attachment part. If a
        // referenced image now has another digest, the texts differ and the full read follows. If
        // a path moves from pending to disk with the same digest, the text is the same and the
        // cache still holds.
        if (sync::canonicalSyncAttachmentsText(checksums) == cached.attachmentJson) {
            summary.attChecksums = std::move(checksums);
            summary.dataSha256 = *cached.dataSha256;
            summary.isFreshSeed = *cached.isFreshSeed;
            summary.writeGen = currentGen;
            co_return summary;
        }
    }

    // Cleared before the read, not after it. A write that lands during one of the awaits below
    // sets the flag again, and the check at the end sees it. Clearing it afterwards would wipe out
    // that mark.
    m_digestCache.dirty = false;
    // Taken before the export, so a write during the export makes the current generation differ
    // from this one.
    const qint64 readGen = m_database->writeGeneration();
    // The rows go to the workers and come back: no copy of a large ledger.
    auto shared = std::make_shared<archive::SnapshotRows>(co_await archives().exportAll22Tables());
    ++m_summaryTableReads;
    const QStringList paths = co_await referencedPathsOfSharedRows(shared);
    summary.attChecksums =
        SyncEngine::referencedAttachmentChecksums(paths, summary.allDiskAttChecksums, pendingManifest);
    const QByteArray attachmentJson = sync::canonicalSyncAttachmentsText(summary.attChecksums);
    // Counts the referenced attachments, not the files on disk, so a leftover file that no record
    // uses does not stop the data from counting as a fresh seed.
    summary.isFreshSeed = isFreshSeedRows(*shared, summary.attChecksums.size());
    summary.dataSha256 = co_await digestOfSharedRows(summary.attChecksums, shared, digestObserver());
    summary.writeGen = readGen;
    // The rows can be moved out only now that the path walk, the seed test and the digest are done
    // with them. Moved earlier, the digest would be taken over emptied tables.
    summary.tables = std::move(*shared);

    // Stores the result only if no write came in between. With readGen 41 and a generation now at
    // 42, the summary is still returned, marked 41, but not cached, so the next call reads the
    // tables again.
    if (!m_digestCache.dirty && m_database->writeGeneration() == readGen) {
        m_digestCache.writeGen = readGen;
        m_digestCache.referencedPaths = paths;
        m_digestCache.dataSha256 = summary.dataSha256;
        m_digestCache.attachmentJson = attachmentJson;
        m_digestCache.isFreshSeed = summary.isFreshSeed;
    }
    co_return summary;
}

// Disk wins over the pending manifest, and a path found in neither is left out. For paths a, b and
// c, with a=11 on disk and a=22, b=33 pending, the result is a=11, b=33.
archive::AttachmentDigests SyncEngine::referencedAttachmentChecksums(const QStringList& paths,
                                                                     const archive::AttachmentDigests& disk,
                                                                     const archive::AttachmentDigests& pending)
{
    archive::AttachmentDigests out;
    for (const QString& path : paths) {
        if (auto it = disk.constFind(path); it != disk.constEnd())
            out.insert(path, *it);
        else if (auto p = pending.constFind(path); p != pending.constEnd())
            out.insert(path, *p);
    }
    return out;
}

QCoro::Task<QString> SyncEngine::computeCanonicalStateDigest()
{
    const LocalSyncSnapshotSummary summary = co_await computeLocalSyncSnapshotSummary();
    QString digest = summary.dataSha256;
    co_return digest;
}

// ---- local attachment checksums --------------------------------------------------------

QString SyncEngine::attachmentHashCachePath(const QString& attachmentsDirectory)
{
    // cleanPath drops a trailing slash, so the file lands beside the directory and not in it:
    // /data/attachments/ gives /data/attachments.hash_cache.json. The walk over the attachments
    // therefore does not meet its own cache.
    return QDir::cleanPath(attachmentsDirectory) + QStringLiteral(".hash_cache.json");
}

QCoro::Task<archive::AttachmentDigests> SyncEngine::collectLocalAttachmentChecksums()
{
    const QString directory = QDir::cleanPath(co_await attachmentsDirectory());
    std::function<QCoro::Task<archive::AttachmentDigests>()> work =
        [this, directory]() -> QCoro::Task<archive::AttachmentDigests> {
        archive::AttachmentDigests result;
        // No directory means no attachments, not an error. The cache is set to an empty map, which
        // counts as loaded, so the file is not read again afterwards and files that appear later
        // are hashed anew.
        if (!QFileInfo(directory).isDir()) {
            m_attachmentHashCache = QHash<QString, HashCacheEntry>();
            co_return result;
        }
        const QString cachePath = attachmentHashCachePath(directory);
        // An unset cache triggers the load; an empty one does not. A cache file that is missing,
        // unreadable or damaged just leaves the map empty, which costs a full rehash and nothing
        // else.
        if (!m_attachmentHashCache) {
            QHash<QString, HashCacheEntry> loaded;
            QFile file(cachePath);
            if (file.open(QIODevice::ReadOnly)) {
                const std::optional<jsontext::Json> document = decodeStrictSyncJson(file.readAll());
                if (document && document->is_object()) {
                    for (const auto& [key, value] : document->items()) {
                        if (!value.is_object())
                            continue;
                        auto s = value.find("s");
                        auto m = value.find("m");
                        auto h = value.find("h");
                        // The types are checked before get is called, and a digest must be 64
                        // characters long, the length of a SHA-256 in hex. An entry that fails is
                        // skipped, so that one file is hashed again.
                        if (s == value.end() || m == value.end() || h == value.end() || !s->is_number_integer()
                            || !m->is_number_integer() || !h->is_string()
                            || h->get_ref<const std::string&>().size() != 64)
                            continue;
                        // The braces fill HashCacheEntry in the order modified time, digest, size,
                        // which is not the order of the lookups above. The same order is used when
                        // next is filled below.
                        loaded.insert(
                            jsontext::fromStd(key),
                            HashCacheEntry{m->get<qint64>(), jsontext::stringOf(*h).toLower(), s->get<qint64>()});
                    }
                }
            }
            m_attachmentHashCache = std::move(loaded);
        }
        // next is built only from files the walk finds, so entries of deleted files drop out by
        // themselves. previous stays unchanged as the reference for the whole walk.
        const QHash<QString, HashCacheEntry> previous = *m_attachmentHashCache;
        QHash<QString, HashCacheEntry> next;
        bool changed = false;
        archive::forEachAttachmentFile(directory, [&](const QString& key, const QFileInfo& info) {
            const qint64 size = info.size();
            const qint64 modifiedMs = info.lastModified().toMSecsSinceEpoch();
            QString digest;
            auto known = previous.constFind(key);
            // The stored digest is reused only when both size and modification time agree. A new
            // or changed file is read in full, and one that can't be read fails the whole
            // collection.
            if (known != previous.constEnd() && known->size == size && known->modifiedMs == modifiedMs) {
                digest = known->sha256;
            } else {
                digest = hashAttachmentFile(info.filePath());
                changed = true;
            }
            next.insert(key, HashCacheEntry{modifiedMs, digest, size});
            result.insert(key, digest);
        });
        // Catches plain deletions, where nothing was rehashed: three entries before and two now. A
        // deletion paired with a new file keeps the count equal, but hashing the new file has set
        // changed already.
        if (next.size() != previous.size())
            changed = true;
        m_attachmentHashCache = next;
        if (changed) {
            jsontext::Json document = jsontext::Json::object();
            // result and next were filled with the same keys, so the lookup in next does not
            // insert an empty entry.
            for (auto e = result.cbegin(); e != result.cend(); ++e) {
                const HashCacheEntry& entry = next[e.key()];
                jsontext::Json value = jsontext::Json::object();
                value["s"] = entry.size;
                value["m"] = entry.modifiedMs;
                value["h"] = entry.sha256.toStdString();
                document[e.key().toStdString()] = std::move(value);
            }
            // QSaveFile puts the new content in place only on commit, so a broken write leaves the
            // former cache file. Errors are ignored here because the digests can be computed again
            // from the attachments.
            QSaveFile file(cachePath);
            if (file.open(QIODevice::WriteOnly)) {
                file.write(QByteArray::fromStdString(jsontext::dumpText(document)));
                file.commit();
            }
        }
        co_return result;
    };
    archive::AttachmentDigests checksums = co_await runRootIo<archive::AttachmentDigests>(std::move(work));
    co_return checksums;
}

// ---- pending remote attachments ---------------------------------------------------------

namespace {

// None stands for nothing pending and covers an absent, blank or malformed preference alike.
// Digests are lowercased and paths normalised here, so later lookups can compare them directly.
std::optional<PendingRemoteAttachmentManifest> decodePendingManifest(const std::optional<QString>& text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    const std::optional<jsontext::Json> document = jsontext::tryParse(*text);
    if (!document || !document->is_object())
        return std::nullopt;
    PendingRemoteAttachmentManifest out;
    // A null name is treated like a missing one, but a name of another type discards the whole
    // text.
    if (auto it = document->find("sourceFileName"); it != document->end() && !it->is_null()) {
        if (!it->is_string())
            return std::nullopt;
        out.sourceFileName = jsontext::stringOf(*it);
    }
    if (auto it = document->find("manifest"); it != document->end() && it->is_object()) {
        for (const auto& [key, value] : it->items()) {
            if (!value.is_string())
                continue;
            const QString path = jsontext::fromStd(key).trimmed();
            const QString digest = jsontext::stringOf(value).trimmed();
            if (path.isEmpty() || digest.isEmpty())
                continue;
            try {
                // Entries that are blank or not strings are skipped one by one, while a path that
                // can't be normalised discards the entire manifest.
                out.manifest.insert(backup::normalizeAttachmentArchivePath(path), digest.toLower());
            } catch (const Failure&) {
                return std::nullopt;
            }
        }
    }
    // An empty manifest with a source name is kept: for a conflict archive, the hydration can
    // still fill the list from its lock.
    if (out.manifest.isEmpty() && jsontext::isBlank(out.sourceFileName))
        return std::nullopt;
    return out;
}

} // namespace

// The counterpart of decodePendingManifest. An absent source name leaves its key out, while
// manifest is written even when it is empty.
QString pendingAttachmentManifestText(const PendingRemoteAttachmentManifest& pending)
{
    jsontext::Json document = jsontext::Json::object();
    if (pending.sourceFileName)
        document["sourceFileName"] = pending.sourceFileName->toStdString();
    jsontext::Json entries = jsontext::Json::object();
    for (auto it = pending.manifest.cbegin(); it != pending.manifest.cend(); ++it)
        entries[it.key().toStdString()] = it.value().toStdString();
    document["manifest"] = std::move(entries);
    return jsontext::dump(document);
}

QString pendingAttachmentSwapText(const AttachmentStagingDirs& dirs)
{
    jsontext::Json doc = jsontext::Json::object();
    doc["backup"] = dirs.backupDir.toStdString();
    doc["staging"] = dirs.stagingDir.toStdString();
    doc["target"] = dirs.targetDir.toStdString();
    return QString::fromStdString(jsontext::dumpText(doc));
}

QCoro::Task<std::optional<PendingRemoteAttachmentManifest>> SyncEngine::readPendingRemoteAttachmentManifest()
{
    // The loaded flag is separate from the optional, so that nothing pending is also a remembered
    // answer and does not cause a database read on each call.
    if (!m_pendingManifestLoaded) {
        auto read = [](db::Connection& c) {
            return db::readPreference(c, db::prefs::cloudSyncPendingRemoteAttManifest);
        };
        const std::optional<QString> text = co_await m_database->read(std::move(read));
        m_pendingManifest = decodePendingManifest(text);
        m_pendingManifestLoaded = true;
    }
    std::optional<PendingRemoteAttachmentManifest> out = m_pendingManifest;
    co_return out;
}

QCoro::Task<> SyncEngine::savePendingRemoteAttachmentManifest(archive::AttachmentDigests manifest,
                                                              std::optional<QString> sourceFileName)
{
    // The same rule as in the decoder: with neither entries nor a name there is nothing to
    // remember, so the preference is removed instead of stored empty.
    if (manifest.isEmpty() && jsontext::isBlank(sourceFileName)) {
        co_await clearPendingRemoteAttachmentManifest();
        co_return;
    }
    const std::optional<QString> stored =
        jsontext::isBlank(sourceFileName) ? std::nullopt : std::optional<QString>(sourceFileName->trimmed());
    const QString text = pendingAttachmentManifestText(PendingRemoteAttachmentManifest{manifest, stored});
    auto write = [text](db::Connection& c) {
        db::writePreference(c, db::prefs::cloudSyncPendingRemoteAttManifest, text);
    };
    co_await m_database->write(std::move(write));
    // Memory follows only after the write has succeeded. If the write throws, the remembered
    // manifest still matches what was stored before.
    m_pendingManifest = PendingRemoteAttachmentManifest{manifest, stored};
    m_pendingManifestLoaded = true;
}

QCoro::Task<> SyncEngine::clearPendingRemoteAttachmentManifest()
{
    // Skips the delete when the preference is known to be gone. A needless write would move the
    // write generation and make the next summary read all the tables again.
    if (m_pendingManifestLoaded && !m_pendingManifest)
        co_return;
    auto remove = [](db::Connection& c) { db::deletePreference(c, db::prefs::cloudSyncPendingRemoteAttManifest); };
    co_await m_database->write(std::move(remove));
    m_pendingManifest.reset();
    m_pendingManifestLoaded = true;
}

// Fetches the images that a restored snapshot mentions but this device lacks. The wanted list is
// pruned to what the records still use, then each entry is met by the file in place, a local copy
// or a download. The files are written in one critical section, and what could not be fetched is
// stored for the next run. Store failures do not end the run; local read and write failures do.
QCoro::Task<> SyncEngine::tryHydratePendingRemoteAttachmentsInSession(SyncStore* store)
{
    const std::optional<PendingRemoteAttachmentManifest> pending = co_await readPendingRemoteAttachmentManifest();
    if (!pending)
        co_return;
    archive::AttachmentDigests missing = pending->manifest;
    QHash<QString, QString> objectNameByDigest;
    bool lookupFailed = false;

    // A conflict archive's lock names the objects (and, for an empty list,
    // the work itself).
    if (pending->sourceFileName && backup::isConflictBackupFileName(*pending->sourceFileName)) {
        try {
            const std::optional<QByteArray> bytes =
                co_await store->getObjectOrNull(sync::conflictRefLockPath(*pending->sourceFileName));
            // A missing lock is not a failure: the object names are then built from path and
            // digest. A damaged lock throws, and the handler below turns that into lookupFailed.
            if (bytes) {
                const std::optional<jsontext::Json> document = decodeStrictSyncJson(*bytes);
                if (!document)
                    throwSyncStateCorrupt(QStringLiteral("冲突附件引用锁格式损坏：") + *pending->sourceFileName);
                if (document->is_object()) {
                    const sync::ConflictAttachmentRefLock lock = sync::ConflictAttachmentRefLock::fromJson(*document);
                    // The lock's list is only a fallback. A manifest that already has entries,
                    // perhaps the remainder of an earlier run, is not widened by it.
                    if (missing.isEmpty() && !lock.attachmentManifest().empty()) {
                        for (const auto& [path, digest] : lock.attachmentManifest())
                            missing.insert(path, digest);
                    }
                    for (const QString& name : lock.attachmentFiles()) {
                        // Each name has its own handler, so one that can't be parsed is counted
                        // and dropped without losing the rest. If several names share a digest,
                        // the first one is kept.
                        try {
                            const sync::ParsedAttachmentObjectName parsed = sync::parseAttachmentObjectName(name);
                            if (!objectNameByDigest.contains(parsed.sha256))
                                objectNameByDigest.insert(parsed.sha256, name);
                        } catch (const Failure&) {
                            countDropped(DropReason::damagedData);
                        }
                    }
                }
            }
        } catch (const Failure&) {
            // The listing failed: the hydration counts it as a lookup failure.
            lookupFailed = true;
        }
    }

    // Entries no record, periodic rule or instalment mentions any more go.
    if (!missing.isEmpty()) {
        auto query = [](db::Connection& c) {
            QList<std::optional<QString>> texts;
            c.forEachRow(QStringLiteral("SELECT images FROM record WHERE images IS NOT NULL AND images != '' UNION ALL "
                                        "SELECT images FROM record_period WHERE images IS NOT NULL AND images != '' "
                                        "UNION ALL SELECT images FROM installment WHERE images IS NOT NULL AND "
                                        "images != ''"),
                         {}, [&](const db::RowCursor& row) { texts.append(row.text(0)); });
            return texts;
        };
        const QList<std::optional<QString>> texts = co_await m_database->read(std::move(query));
        const QStringList names = ledger::collectReferencedAttachmentNames(texts);
        const QSet<QString> referenced(names.begin(), names.end());
        for (auto it = missing.begin(); it != missing.end();) {
            // For attachments/2024/a.jpg, relative is 2024/a.jpg and base is a.jpg. A mention in
            // either form keeps the entry, since the image lists may hold bare names. erase
            // returns the next iterator, so only the keeping branch steps forward.
            const QString relative = attachmentRelativePath(it.key());
            const QString base = relative.section(QLatin1Char('/'), -1);
            if (referenced.contains(relative) || referenced.contains(base))
                ++it;
            else
                it = missing.erase(it);
        }
    }

    if (missing.isEmpty()) {
        // After a failed lookup an empty list may only mean that the lock was not read. The stored
        // manifest then stays, so a later run can ask for the lock again.
        if (!lookupFailed)
            co_await clearPendingRemoteAttachmentManifest();
        co_return;
    }

    const archive::AttachmentDigests local = co_await collectLocalAttachmentChecksums();
    QHash<QString, QString> localPathByDigest;
    // Files with equal content share a digest and the last one overwrites the others, which does
    // no harm: each of them can serve as the source of a copy.
    for (auto it = local.cbegin(); it != local.cend(); ++it)
        localPathByDigest.insert(it.value().toLower(), it.key());
    QList<std::pair<QString, QString>> copies;
    QList<std::pair<QString, QByteArray>> downloads;
    QHash<QString, QByteArray> downloadedByDigest;
    archive::AttachmentDigests stillMissing;
    for (auto it = missing.cbegin(); it != missing.cend(); ++it) {
        const QString& path = it.key();
        const QString digest = it.value().toLower();
        if (auto here = local.constFind(path); here != local.constEnd() && here->toLower() == digest)
            continue;
        if (auto source = localPathByDigest.constFind(digest); source != localPathByDigest.constEnd()) {
            copies.append({path, *source});
            continue;
        }
        // Two paths with the same digest cost one download: the first fetches the bytes, the
        // second takes them from this map.
        if (auto bytes = downloadedByDigest.constFind(digest); bytes != downloadedByDigest.constEnd()) {
            downloads.append({path, *bytes});
            continue;
        }
        // The name from the lock comes first, because a name built here depends on this path and
        // the object may have been stored under another one.
        const QString objectName = objectNameByDigest.value(digest, sync::buildAttachmentObjectName(path, digest));
        std::optional<QByteArray> bytes;
        try {
            bytes = co_await store->getObjectOrNull(sync::kSyncAttachmentsDir + QLatin1Char('/') + objectName);
        } catch (const Failure&) {
            // A failed download leaves the image pending for the next run.
            bytes.reset();
        }
        // An absent object and one whose bytes do not match the digest are treated alike: both
        // stay pending, and the wrong bytes do not reach the disk.
        if (!bytes || backup::sha256Hex(*bytes) != digest) {
            stillMissing.insert(path, it.value());
            continue;
        }
        downloadedByDigest.insert(digest, *bytes);
        downloads.append({path, *bytes});
    }

    if (!copies.isEmpty() || !downloads.isEmpty()) {
        const QString directory = QDir::cleanPath(co_await attachmentsDirectory());
        const qint64 now = nowMs();
        // The closures take everything by value, because they run later and under other owners:
        // the outer one inside the critical disk write, the inner one inside the root I/O it
        // awaits.
        std::function<QCoro::Task<int>()> write = [directory, copies, downloads, now]() -> QCoro::Task<int> {
            std::function<QCoro::Task<int>()> io = [directory, copies, downloads, now]() -> QCoro::Task<int> {
                if (!QDir().mkpath(directory))
                    throw Failure(FailureCode::storageUnavailable, QStringLiteral("无法写入本地图片附件"));
                const QDir root(directory);
                for (const auto& [path, sourcePath] : copies) {
                    const QString source = root.filePath(attachmentRelativePath(sourcePath));
                    const QString destination = root.filePath(attachmentRelativePath(path));
                    if (!QFileInfo::exists(source) || QFileInfo::exists(destination))
                        continue;
                    QDir().mkpath(QFileInfo(destination).absolutePath());
                    QFile file(source);
                    if (!file.open(QIODevice::ReadOnly))
                        throw Failure(FailureCode::storageUnavailable, QStringLiteral("无法读取本地图片附件"));
                    writeAttachmentThroughTemporary(destination, file.readAll(), now);
                }
                for (const auto& [path, bytes] : downloads) {
                    const QString destination = root.filePath(attachmentRelativePath(path));
                    QDir().mkpath(QFileInfo(destination).absolutePath());
                    writeAttachmentThroughTemporary(destination, bytes, now);
                }
                co_return 0;
            };
            co_return co_await runRootIo<int>(std::move(io));
        };
        co_await runCriticalLocalDiskWrite<int>(std::move(write));
        // New files appeared without a table write, so neither the dirty flag nor the write
        // generation would reveal them. Both caches are dropped by hand.
        dropAttachmentHashCache();
        invalidateLocalTableDigestCache();
    }

    // Runs after the files are written, so a failed write leaves the stored manifest as it was and
    // the work is tried again. The source name is kept with the remainder, so the next run can
    // consult the same lock.
    if (stillMissing.isEmpty())
        co_await clearPendingRemoteAttachmentManifest();
    else
        co_await savePendingRemoteAttachmentManifest(stillMissing, pending->sourceFileName);
}

// ---- conflict locks ------------------------------------------------------------------------

qint64 SyncEngine::resolveCalibratedGcNowMs(const SyncStore& store, qint64 localNowMs)
{
    return sync::resolveCalibratedGcNowMs(store.lastServerTimeMs(), localNowMs);
}

// Collects the object names that live conflict locks protect, and the names of expired locks. It
// is strict because the result says what must be kept: a damaged lock, if skipped, would silently
// leave its attachments out, so it throws instead.
QCoro::Task<ProtectedConflictAttachments> SyncEngine::readProtectedConflictAttachmentsStrict(SyncStore* store,
                                                                                             qint64 nowMs)
{
    const QSet<QString> listed = co_await store->listRelativeFileNames(sync::kSyncConflictRefsDir);
    QStringList names(listed.begin(), listed.end());
    // A QSet has no fixed order. Sorting makes the order of the requests, the lock reported first
    // as damaged and the list of expired names repeatable.
    names.sort();
    ProtectedConflictAttachments out;
    for (const QString& name : names) {
        if (!name.toLower().endsWith(QLatin1String(".json")))
            continue;
        const std::optional<QByteArray> bytes =
            co_await store->getObjectOrNull(sync::kSyncConflictRefsDir + QLatin1Char('/') + name);
        // The lock may have been deleted between the listing and this read; it then protects
        // nothing.
        if (!bytes)
            continue;
        const std::optional<jsontext::Json> document = decodeStrictSyncJson(*bytes);
        if (!document || !document->is_object())
            throwSyncStateCorrupt(QStringLiteral("冲突附件引用锁格式损坏：") + name);
        const sync::ConflictAttachmentRefLock lock = sync::ConflictAttachmentRefLock::fromJson(*document);
        // The union means an object stays protected as long as one live lock names it, even if an
        // expired lock names it too.
        if (lock.isLiveAt(nowMs))
            out.referenced.unite(lock.protectedObjectNames());
        else
            out.expiredLockNames.append(name);
    }
    co_return out;
}

// ---- the cursor --------------------------------------------------------------------------------

sync::LocalSyncCursor SyncEngine::decodeSyncCursor(const std::optional<QString>& text)
{
    return sync::decodeSyncCursor(text);
}

QCoro::Task<sync::LocalSyncCursor> SyncEngine::getSyncCursor()
{
    auto read = [](db::Connection& c) { return db::readPreference(c, db::prefs::cloudSyncCursor); };
    const std::optional<QString> text = co_await m_database->read(std::move(read));
    sync::LocalSyncCursor cursor = decodeSyncCursor(text);
    co_return cursor;
}

std::unique_ptr<db::Subscription> SyncEngine::watchSyncCursor(std::function<void(sync::LocalSyncCursor)> onCursor,
                                                              std::function<void(std::exception_ptr)> onError)
{
    auto read = [](db::Connection& c) { return db::readPreference(c, db::prefs::cloudSyncCursor); };
    // The watch is tied to the whole preference table, not to the cursor's key, and nothing here
    // filters out equal cursors. onCursor should not take a call as proof that the cursor has
    // changed.
    return m_database->watch(
        read, [onCursor](std::optional<QString> text) { onCursor(decodeSyncCursor(text)); }, std::move(onError),
        QSet<QString>{QStringLiteral("zm_preference")});
}

// Returns the write instead of running it, so a caller can put the cursor into the same database
// write as other changes. Both texts are made up front and captured by value, so neither reference
// has to outlive this call.
std::function<void(db::Connection&)>
SyncEngine::syncCursorWrite(const sync::LocalSyncCursor& cursor,
                            const std::optional<sync::CloudSyncSettings>& ensureSettings)
{
    const QString cursorText = jsontext::dump(cursor.toJson());
    const std::optional<QString> settingsText =
        ensureSettings ? std::optional<QString>(jsontext::dump(ensureSettings->toJson())) : std::nullopt;
    return [cursorText, settingsText](db::Connection& c) {
        // The cursor replaces the stored one, while the settings go in only if none exist, so
        // settings already saved are not overwritten by the ones passed along.
        db::writePreference(c, db::prefs::cloudSyncCursor, cursorText);
        if (settingsText)
            db::insertPreferenceIfAbsent(c, db::prefs::cloudSyncSettings, *settingsText);
    };
}

QCoro::Task<> SyncEngine::saveSyncCursor(sync::LocalSyncCursor cursor,
                                         std::optional<sync::CloudSyncSettings> ensureSettings)
{
    co_await m_database->write(syncCursorWrite(cursor, ensureSettings));
}

} // namespace zm::sync
