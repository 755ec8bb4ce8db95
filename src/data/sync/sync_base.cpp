// The sync bases: per remote target, the data-only archive of the revision
// this device last synchronised, with a metadata file naming its revision,
// canonical digest, archive checksum and attachment checksums. The merge
// run takes its common ancestor from here, else from the store's revision
// archive.
#include "data/sync/sync_engine.h"

#include "core/dropped.h"
#include "core/failure.h"
#include "core/json_text.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace zm::sync {

namespace {

// A file that exists but cannot be opened raises storageUnavailable instead of passing for an
// absent one. Both readers of bases, isSyncBaseValid and loadSyncBaseOrRemoteAncestor, catch that
// failure and go on without a local base.
QByteArray readSyncBaseFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("无法读取同步基线文件：") + path);
    return file.readAll();
}

// The metadata of a base: members in the written order.
QByteArray syncBaseMetaJson(qint64 revision, const QString& dataSha256, const QString& archiveSha256,
                            const archive::AttachmentDigests& manifest)
{
    jsontext::Json attachments = jsontext::Json::object();
    // Paths and digests take the same normal form here as in metaAttachments, so a manifest
    // survives the round trip through the file. Two keys that normalise to one path collapse into
    // a single member, and the later one in map order wins.
    for (auto it = manifest.cbegin(); it != manifest.cend(); ++it)
        attachments[jsontext::toStd(backup::normalizeAttachmentArchivePath(it.key()))] =
            jsontext::toStd(it.value().toLower());
    jsontext::Json meta = jsontext::Json::object();
    meta["revision"] = revision;
    meta["dataSha256"] = jsontext::toStd(dataSha256);
    meta["archiveSha256"] = jsontext::toStd(archiveSha256);
    meta["attachmentManifest"] = attachments;
    return QByteArray::fromStdString(jsontext::dumpText(meta));
}

// The attachment map of a metadata object: keys normalised, values
// lower-cased, members whose value is not text skipped.
archive::AttachmentDigests metaAttachments(const jsontext::Json& meta)
{
    archive::AttachmentDigests out;
    const auto it = meta.find("attachmentManifest");
    // A missing or malformed manifest gives an empty map and does not reject the base. An
    // unverified base must still reproduce the data digest with that map before it is used.
    if (it == meta.end() || !it->is_object())
        return out;
    for (auto entry = it->begin(); entry != it->end(); ++entry) {
        if (!entry->is_string())
            continue;
        out.insert(backup::normalizeAttachmentArchivePath(jsontext::fromStd(entry.key())),
                   jsontext::stringOf(*entry).toLower());
    }
    return out;
}

// One base as read from disk. When verified is false the metadata carried no archive checksum;
// isSyncBaseValid then refuses the pair, while loadSyncBaseOrRemoteAncestor recomputes the data
// digest before using it.
struct SyncBasePair {
    SyncEngine::SyncBaseSnapshot base;
    bool verified = false;
};

// Reads stem + ".meta.json" and stem + ".zorvel" when both exist and the
// metadata names this revision and digest; a non-empty archiveSha256 must
// match the archive (then verified). None otherwise.
std::optional<SyncBasePair> readSyncBasePair(const QString& directory, const QString& stem, qint64 revision,
                                             const QString& digest)
{
    const QString metaPath = directory + QLatin1Char('/') + stem + QStringLiteral(".meta.json");
    const QString archivePath = directory + QLatin1Char('/') + stem + QStringLiteral(".zorvel");
    // Both halves are needed. The writer stores the archive before the metadata, so a write under
    // a new stem that stops between the two leaves a lone archive, which ends here as no base.
    if (!QFileInfo(metaPath).isFile() || !QFileInfo(archivePath).isFile())
        return std::nullopt;
    const QByteArray metaBytes = readSyncBaseFile(metaPath);
    const jsontext::Json meta = jsontext::parseOrDiscarded(metaBytes.constBegin(), metaBytes.constEnd());
    if (!meta.is_object())
        return std::nullopt;
    const auto rev = meta.find("revision");
    const auto sha = meta.find("dataSha256");
    // The type is tested before get, because get on a non-number throws the JSON library's own
    // exception, which the callers' handlers for Failure do not catch.
    if (rev == meta.end() || !rev->is_number_integer() || rev->get<qint64>() != revision)
        return std::nullopt;
    // The whole digest is compared, since the file name holds only its first 16 characters. The
    // comparison is case-sensitive, so callers pass the trimmed, lower-case form that the writer
    // stores.
    if (sha == meta.end() || !sha->is_string() || jsontext::stringOf(*sha) != digest)
        return std::nullopt;
    SyncBasePair pair;
    pair.base.lightweightDbBytes = readSyncBaseFile(archivePath);
    const auto archiveSha = meta.find("archiveSha256");
    // Three outcomes: no checksum, or an empty one, leaves the pair unverified; a checksum that
    // differs from the bytes read rejects the pair; a matching one marks it verified.
    if (archiveSha != meta.end() && archiveSha->is_string() && !jsontext::stringOf(*archiveSha).isEmpty()) {
        if (backup::sha256Hex(pair.base.lightweightDbBytes) != jsontext::stringOf(*archiveSha).toLower())
            return std::nullopt;
        pair.verified = true;
    }
    pair.base.attachmentChecksums = metaAttachments(meta);
    return pair;
}

// Deletes the target's bases beyond the three newest revisions, never the
// stem just written. Errors are ignored.
void pruneSyncBases(const QString& directory, const QString& key, const QString& keepStem)
{
    static const QString metaSuffix = QStringLiteral(".meta.json");
    static const QString archiveSuffix = QStringLiteral(".zorvel");
    // The revision is read back from the name that syncBaseStem builds: "base_KEY_r12_..."
    // captures 12. A legacy pair, named just "base_" and the key, has no "_r" part, so it is
    // neither counted nor deleted here.
    const QRegularExpression pattern(QStringLiteral("^base_") + QRegularExpression::escape(key)
                                     + QStringLiteral("_r([0-9]+)_"));
    const QString prefix = QStringLiteral("base_") + key + QStringLiteral("_r");
    std::vector<std::pair<qint64, QString>> stems;
    QSet<QString> seen;
    for (const QString& name : QDir(directory).entryList(QDir::Files)) {
        if (!name.startsWith(prefix))
            continue;
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        bool ok = false;
        const qint64 revision = match.captured(1).toLongLong(&ok);
        // A run of digits too large for qint64 fails the conversion; such a file is left alone,
        // not ranked under a wrong revision.
        if (!ok)
            continue;
        QString stem;
        if (name.endsWith(metaSuffix))
            stem = name.chopped(metaSuffix.size());
        else if (name.endsWith(archiveSuffix))
            stem = name.chopped(archiveSuffix.size());
        else
            continue;
        // The archive and the metadata of one base yield the same stem. Counting it once makes the
        // limit below apply to bases and not to files.
        if (seen.contains(stem))
            continue;
        seen.insert(stem);
        stems.emplace_back(revision, stem);
    }
    // Revisions are compared as numbers, so 10 ranks above 9, which sorting by file name would
    // reverse.
    std::stable_sort(stems.begin(), stems.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // The first three entries stay. With revisions 9, 8, 7, 6 and 5 on disk and revision 5 just
    // written, 6 is deleted and 5 is spared by keepStem, so four bases remain.
    for (size_t i = 3; i < stems.size(); ++i) {
        if (stems[i].second == keepStem)
            continue;
        for (const QString& suffix : {metaSuffix, archiveSuffix}) {
            const QString path = directory + QLatin1Char('/') + stems[i].second + suffix;
            if (QFileInfo::exists(path))
                QFile::remove(path);
        }
    }
}

} // namespace

QCoro::Task<QString> SyncEngine::syncBaseDirectory() const
{
    const QString attachments = co_await attachmentsDirectory();
    // The suffix is joined without a separator, giving a sibling of the attachments directory:
    // "/x/attachments" becomes "/x/attachments.sync_base". cleanPath removes a trailing slash
    // first; with it left in, the bases would land inside the attachments directory.
    co_return QDir::cleanPath(attachments) + QStringLiteral(".sync_base");
}

QString SyncEngine::syncBaseKeyForTarget(const QString& targetFingerprint)
{
    // Hashing gives a short key of fixed length that fits a file name whatever characters the
    // fingerprint holds, and keeps the bases of different targets apart in the shared directory.
    return backup::sha256Hex(targetFingerprint.toUtf8()).left(16);
}

QString SyncEngine::syncBaseStem(const QString& dataSha256, qint64 revision, const QString& targetKey)
{
    const QString digest = dataSha256.trimmed().toLower();
    // The name takes 16 characters of the digest, so a shorter one is a validation failure.
    // Revision 7 gives "base_KEY_r7_" followed by those characters; readSyncBasePair and
    // pruneSyncBases both depend on this shape.
    if (digest.size() < 16)
        throw Failure(FailureCode::validation, QStringLiteral("非法的同步数据摘要：") + dataSha256);
    return QStringLiteral("base_%1_r%2_%3").arg(targetKey).arg(revision).arg(digest.left(16));
}

QCoro::Task<> SyncEngine::writeSyncBaseSnapshot(archive::AttachmentDigests attachmentManifest, QString dataSha256,
                                                QByteArray archiveBytes, qint64 revision, QString targetFingerprint)
{
    // The captures are copies held in the closure object, not in the coroutine's frame, so the
    // function object has to stay alive until the returned task has finished.
    std::function<QCoro::Task<>()> write = [this, attachmentManifest, dataSha256, archiveBytes, revision,
                                            targetFingerprint]() -> QCoro::Task<> {
        const QString directory = co_await syncBaseDirectory();
        if (!QDir().mkpath(directory))
            throw Failure(FailureCode::storageUnavailable, QStringLiteral("无法创建同步基线目录"));
        const QString key = syncBaseKeyForTarget(targetFingerprint);
        const QString digest = dataSha256.trimmed().toLower();
        const QString stem = syncBaseStem(digest, revision, key);
        const QByteArray meta = syncBaseMetaJson(revision, digest, backup::sha256Hex(archiveBytes), attachmentManifest);
        // The archive goes first and the metadata, which makes the pair readable, second. If a
        // rewrite of an existing stem stops in between, the old metadata's checksum decides
        // whether the new bytes are accepted.
        co_await m_fileAccess->atomicWriteFile(directory + QLatin1Char('/') + stem + QStringLiteral(".zorvel"),
                                               archiveBytes);
        co_await m_fileAccess->atomicWriteFile(directory + QLatin1Char('/') + stem + QStringLiteral(".meta.json"),
                                               meta);
        // Pruning waits until both files are written, so a failed write costs no older base.
        pruneSyncBases(directory, key, stem);
    };
    // A Failure from any step, including a digest too short for a stem, ends here. Callers
    // therefore get no sign that the base was not saved.
    try {
        co_await runCriticalLocalDiskWrite<void>(std::move(write));
    } catch (const Failure&) {
        // Dropped: a device without a base merges against the store's
        // revision archive instead.
        countDropped(DropReason::backgroundChore);
    }
}

QCoro::Task<bool> SyncEngine::isSyncBaseValid(QString dataSha256, qint64 revision, QString targetFingerprint)
{
    try {
        const QString directory = co_await syncBaseDirectory();
        const QString digest = dataSha256.trimmed().toLower();
        const QString stem = syncBaseStem(digest, revision, syncBaseKeyForTarget(targetFingerprint));
        const std::optional<SyncBasePair> pair = readSyncBasePair(directory, stem, revision, digest);
        // Just a pair whose archive matched its recorded checksum counts. The legacy pair is not
        // consulted, and each call that finds a candidate reads and hashes the whole archive.
        co_return pair && pair->verified;
    } catch (const Failure&) {
        // An unreadable directory or a bad digest is no valid base.
        co_return false;
    }
}

QCoro::Task<> SyncEngine::ensureSyncBaseSavedIfMissing(archive::AttachmentDigests attachmentChecksums,
                                                       QString dataSha256, SyncTableLoader loadTables, qint64 revision,
                                                       QString targetFingerprint)
{
    // An unverified pair counts as missing and is written anew with a checksum. The loader runs
    // only past this point, so a base already in place costs no table export.
    if (co_await isSyncBaseValid(dataSha256, revision, targetFingerprint))
        co_return;
    const archive::SnapshotRows tables = co_await loadTables();
    // The archive is packed without attachment bytes; their checksums travel in the metadata
    // instead. The loaded rows must be the ones dataSha256 was computed from, because the base is
    // filed under that digest without recomputing it.
    const archive::AttachmentBytes noImages;
    const archive::PackedZorvelBackup packed =
        co_await archives().packArchiveOffloaded(noImages, nowMs(), false, tables);
    co_await writeSyncBaseSnapshot(attachmentChecksums, dataSha256, packed.bytes, revision, targetFingerprint);
}

QCoro::Task<std::optional<SyncEngine::SyncBaseSnapshot>> SyncEngine::loadSyncBaseOrRemoteAncestor(
    QString lastSyncedDataSha256, qint64 lastSyncedRevision, archive::AttachmentDigests localAttachmentChecksums,
    archive::AttachmentDigests remoteAttachmentChecksums, SyncStore* store, QString targetFingerprint)
{
    const QString digest = lastSyncedDataSha256.trimmed().toLower();

    // The local base of that revision, else the target's legacy pair.
    std::optional<SyncBasePair> local;
    try {
        const QString directory = co_await syncBaseDirectory();
        const QString key = syncBaseKeyForTarget(targetFingerprint);
        // A digest too short for a stem throws here and is treated like an unreadable directory:
        // no local base.
        local = readSyncBasePair(directory, syncBaseStem(digest, lastSyncedRevision, key), lastSyncedRevision, digest);
        // The legacy name holds neither revision nor digest, so the metadata comparison in
        // readSyncBasePair is what ties that pair to the cursor.
        if (!local || !local->verified)
            local = readSyncBasePair(directory, QStringLiteral("base_") + key, lastSyncedRevision, digest);
    } catch (const Failure&) {
        // An unreadable directory or file: no local base, the store's
        // archive is tried next.
        local.reset();
    }
    if (local && local->verified)
        co_return local->base;
    if (local) {
        // Unverified: trusted only when its content digests to the cursor's.
        try {
            const archive::VerifiedZorvelArchive verified =
                co_await unpackAndVerifyArchiveOffloaded(local->base.lightweightDbBytes);
            // The digest is computed from the rows and the attachment checksums together, so an
            // unverified base passes only if both reproduce the cursor's state. A mismatch moves
            // on to the store without being counted as dropped.
            const QString computed =
                co_await computeDigestOffloaded(local->base.attachmentChecksums, verified.tables.toJson());
            if (computed == digest)
                co_return local->base;
        } catch (const Failure&) {
            // A damaged base falls through to the store's revision archive.
            countDropped(DropReason::damagedData);
        }
    }

    // The store's archive of that revision.
    try {
        const QString path = sync::buildCloudSyncRevisionPath(digest, lastSyncedRevision);
        // The store is reached only when no local base was accepted; the pointer must then be
        // non-null and stay valid until the task ends.
        const std::optional<QByteArray> bytes = co_await store->getObjectOrNull(path);
        if (!bytes)
            co_return std::nullopt;
        const archive::VerifiedZorvelArchive verified = co_await unpackAndVerifyArchiveOffloaded(*bytes);
        const jsontext::Json tables = verified.tables.toJson();
        archive::AttachmentDigests checksums;
        // No recorded checksums are read for a store archive, so the map is rebuilt for the
        // attachments its rows refer to. The local checksum wins over the remote one, and a path
        // known to neither side is left out.
        for (const QString& path : archive::extractReferencedAttachmentArchivePathsFromTables(tables)) {
            const QString normalized = backup::normalizeAttachmentArchivePath(path);
            if (localAttachmentChecksums.contains(normalized))
                checksums.insert(normalized, localAttachmentChecksums.value(normalized).toLower());
            else if (remoteAttachmentChecksums.contains(normalized))
                checksums.insert(normalized, remoteAttachmentChecksums.value(normalized).toLower());
        }
        const QString computed = co_await computeDigestOffloaded(checksums, tables);
        // This comparison settles whether the rebuilt map was right. If the ancestor's digest was
        // made with the remote checksum of a path where the local one differs, the local one is
        // chosen, the digests disagree and no ancestor is returned.
        if (computed != digest)
            co_return std::nullopt;
        SyncBaseSnapshot base;
        base.attachmentChecksums = checksums;
        base.lightweightDbBytes = *bytes;
        co_return base;
    } catch (const Failure&) {
        // A store or archive failure: no trustworthy ancestor, the run
        // reports a conflict instead of merging.
        co_return std::nullopt;
    }
}

} // namespace zm::sync
