/*
 * Reads, writes and ages the record that names the attachment objects a conflict archive still
 * needs. Stored JSON enters through fromJson, which checks it and hands the parts to the
 * constructor, where sorting and key normalisation give the lock its settled form; toJson writes
 * that form back. Marking yields a changed copy, and isLiveAt measures age from the mark alone,
 * not from the creation time. Callers ask protectedObjectNames what to keep, whether or not the
 * lock is still live.
 */
#include "domain/sync/conflict_ref_lock.h"

#include "core/failure.h"
#include "domain/backup/archive_paths.h"
#include "domain/sync/attachment_objects.h"

#include <algorithm>

namespace zm::sync {

namespace {

[[noreturn]] void throwBrokenLock()
{
    throw Failure(FailureCode::corruptData, QStringLiteral("conflict_refs 引用锁损坏"));
}

} // namespace

ConflictAttachmentRefLock::ConflictAttachmentRefLock(QString conflictFileName, qint64 createdAtMs,
                                                     QStringList attachmentFiles, OrderedDigests attachmentManifest,
                                                     std::optional<qint64> cloudArchiveDeletedAtMs)
    : m_conflictFileName(std::move(conflictFileName)), m_createdAtMs(createdAtMs),
      m_attachmentFiles(std::move(attachmentFiles)), m_cloudArchiveDeletedAtMs(cloudArchiveDeletedAtMs)
{
    // Sorting makes equality and the written JSON independent of the order in which the names were
    // given.
    std::sort(m_attachmentFiles.begin(), m_attachmentFiles.end());
    for (const auto& [path, digest] : attachmentManifest) {
        const QString key = backup::normalizeAttachmentArchivePath(path);
        // Two spellings of a path can normalise to one key. The later digest then replaces the
        // earlier one but keeps its position, so each key occurs once.
        auto it = std::find_if(m_attachmentManifest.begin(), m_attachmentManifest.end(),
                               [&](const auto& p) { return p.first == key; });
        if (it != m_attachmentManifest.end())
            it->second = digest.toLower();
        else
            m_attachmentManifest.emplace_back(key, digest.toLower());
    }
}

ConflictAttachmentRefLock ConflictAttachmentRefLock::fromJson(const Json& object)
{
    if (!object.is_object())
        throwBrokenLock();
    QString name;
    // An absent or null name passes here and stays empty, to be refused with the list and map
    // checks below.
    if (auto it = object.find("conflictFileName"); it != object.end() && !it->is_null()) {
        if (!it->is_string())
            throwBrokenLock();
        name = jsontext::stringOf(*it).trimmed();
    }
    qint64 createdAt = 0;
    // Absent or null reads as 0, while text or a fraction such as 1.5 fails.
    if (auto it = object.find("createdAtMs"); it != object.end() && !it->is_null()) {
        if (!it->is_number_integer())
            throwBrokenLock();
        createdAt = it->get<qint64>();
    }
    std::optional<qint64> deletedAt;
    // Unlike the other fields, a mark of the wrong type is ignored, which leaves the lock unmarked
    // and therefore live.
    if (auto it = object.find("cloudArchiveDeletedAtMs"); it != object.end() && it->is_number_integer()) {
        // An unsigned value above the qint64 maximum is capped; a plain cast could turn it
        // negative, and the test below would drop the mark.
        const qint64 value = it->is_number_unsigned()
            ? static_cast<qint64>(std::min<quint64>(it->get<quint64>(), std::numeric_limits<qint64>::max()))
            : it->get<qint64>();
        if (value >= 1)
            deletedAt = value;
    }
    auto files = object.find("attachmentFiles");
    auto manifest = object.find("attachmentManifest");
    // Empty lists and maps pass; only their presence and type are required.
    if (name.isEmpty() || files == object.end() || !files->is_array() || manifest == object.end()
        || !manifest->is_object())
        throwBrokenLock();

    QStringList names;
    for (const Json& item : *files) {
        if (!item.is_string())
            continue;
        const QString text = jsontext::stringOf(item).trimmed();
        if (text.isEmpty())
            continue;
        // Called only for its failure on a malformed name; the result is not used.
        parseAttachmentObjectName(text);
        names.append(text);
    }
    OrderedDigests entries;
    for (auto it = manifest->begin(); it != manifest->end(); ++it) {
        if (!it.value().is_string() || !isHex64LowerOrUpper(jsontext::stringOf(it.value())))
            throw Failure(FailureCode::corruptData, QStringLiteral("conflict_refs 附件清单损坏"));
        entries.emplace_back(backup::normalizeAttachmentArchivePath(jsontext::fromStd(it.key())),
                             jsontext::stringOf(it.value()).toLower());
    }
    return ConflictAttachmentRefLock(name, createdAt, names, entries, deletedAt);
}

Json ConflictAttachmentRefLock::toJson() const
{
    Json out = Json::object();
    out["conflictFileName"] = m_conflictFileName.toStdString();
    out["createdAtMs"] = m_createdAtMs;
    Json files = Json::array();
    for (const QString& name : m_attachmentFiles)
        files.push_back(name.toStdString());
    out["attachmentFiles"] = std::move(files);
    Json manifest = Json::object();
    for (const auto& [path, digest] : m_attachmentManifest)
        manifest[path.toStdString()] = digest.toStdString();
    out["attachmentManifest"] = std::move(manifest);
    // Leaving the key out is what fromJson reads back as unmarked.
    if (m_cloudArchiveDeletedAtMs)
        out["cloudArchiveDeletedAtMs"] = *m_cloudArchiveDeletedAtMs;
    return out;
}

// A second mark replaces the first and restarts the expiry period. nowMs must be at least 1, since
// fromJson reads a smaller stored mark as none.
ConflictAttachmentRefLock ConflictAttachmentRefLock::markCloudArchiveDeleted(qint64 nowMs) const
{
    ConflictAttachmentRefLock marked = *this;
    marked.m_cloudArchiveDeletedAtMs = nowMs;
    return marked;
}

// A lock marked at 1000 is live at 2592000999 and expired at 2592001000. A mark later than nowMs
// gives a negative age, which counts as live.
bool ConflictAttachmentRefLock::isLiveAt(qint64 nowMs) const
{
    return !m_cloudArchiveDeletedAtMs || nowMs - *m_cloudArchiveDeletedAtMs < kConflictLockExpiryMs;
}

QSet<QString> ConflictAttachmentRefLock::protectedObjectNames() const
{
    // The set folds repeated list names and names that the manifest produces again.
    QSet<QString> out(m_attachmentFiles.begin(), m_attachmentFiles.end());
    for (const auto& [path, digest] : m_attachmentManifest)
        out.insert(buildAttachmentObjectName(path, digest));
    return out;
}

QString conflictRefLockPath(const QString& conflictFileName)
{
    return kSyncConflictRefsDir + QLatin1Char('/') + conflictFileName + QStringLiteral(".json");
}

// A server time of 0 or below counts as unknown, so (0, 500) gives 500 and (700, 500) gives 700.
qint64 resolveCalibratedGcNowMs(std::optional<qint64> lastServerTimeMs, qint64 localNowMs)
{
    return lastServerTimeMs && *lastServerTimeMs > 0 ? *lastServerTimeMs : localNowMs;
}

} // namespace zm::sync
