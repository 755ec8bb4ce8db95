/*
 * Turns head.json into a checked CloudSyncHead and back, and builds and reads the names of the
 * revision files it points to. fromJson tests the members first, so that damage in the remote file
 * is reported as corruptData, then hands the fields to the constructor, which normalises them
 * again because heads can also be built directly from fields. History entries follow the same
 * split. Digests are kept in lower case, so the rest of the code can compare them with ==.
 */
#include "domain/sync/sync_head.h"

#include "core/failure.h"
#include "domain/backup/archive_paths.h"
#include "domain/sync/attachment_objects.h"
#include "core/json_text.h"

#include <QRegularExpression>

#include <algorithm>
#include <map>

namespace zm::sync {

namespace {

// Meant for bad remote content; values passed in by calling code mostly fail through
// throwValidation. It never returns, so code after a failed check can rely on the value being
// there.
[[noreturn]] void throwCorrupt(const QString& message) { throw Failure(FailureCode::corruptData, message); }

// Revisions start at 1; 0 is the cursor's value for "none yet". checkedNextSyncRevision refuses to
// go past the same upper bound, so it never yields a number that fails here.
bool inRevisionRange(qint64 value) { return value >= 1 && value <= kMaxSyncRevision; }

// The integer value of a JSON integer within the signed 64-bit range.
std::optional<qint64> integerOf(const Json* value)
{
    if (value == nullptr)
        return std::nullopt;
    // Tested first because is_number_integer is true for unsigned values too, and reading a large
    // one as signed would wrap.
    if (value->is_number_unsigned()) {
        const auto u = value->get<quint64>();
        if (u > static_cast<quint64>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return static_cast<qint64>(u);
    }
    if (value->is_number_integer())
        return value->get<qint64>();
    // A number with a fraction part ends here, so "revision": 2.0 is treated like a missing
    // revision.
    return std::nullopt;
}

// The pointer refers into `object` and must not outlive it. nullptr means absent; a member that is
// null gives a pointer to that null. If `object` is no JSON object, find yields end() and the
// result is nullptr.
const Json* memberOf(const Json& object, const char* key)
{
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// A present string member as text; null or absent give an empty text; any
// other type throws the JSON type error.
QString optionalStringMember(const Json& object, const char* key)
{
    const Json* value = memberOf(object, key);
    if (value == nullptr || value->is_null())
        return {};
    return jsontext::stringOf(*value);
}

Json stringJson(const QString& text) { return Json(text.toStdString()); }

} // namespace

// ---- history ----------------------------------------------------------------

SyncRevisionHistoryEntry::SyncRevisionHistoryEntry(const QString& sha, const QString& deviceId, qint64 rev,
                                                   const QString& mergedParentSha)
    : m_rev(rev), m_sha(sha.trimmed().toLower()), m_deviceId(deviceId.trimmed()),
      m_mergedParentSha(mergedParentSha.trimmed().toLower())
{
    // The checks run on the normalised members, so surrounding spaces and upper case are accepted,
    // while the message quotes the digest as it was passed.
    if (!inRevisionRange(rev))
        throwValidation(QStringLiteral("非法的同步历史版本号：") + QString::number(rev));
    if (!isHex64LowerOrUpper(m_sha))
        throwValidation(QStringLiteral("非法的同步历史摘要：") + sha);
    if (!m_mergedParentSha.isEmpty() && !isHex64LowerOrUpper(m_mergedParentSha))
        throwValidation(QStringLiteral("非法的合并父摘要：") + mergedParentSha);
}

SyncRevisionHistoryEntry SyncRevisionHistoryEntry::fromJson(const Json& object)
{
    // Everything the constructor would reject is tested here first, since it would report a
    // damaged remote entry as a validation failure instead of corruptData.
    const std::optional<qint64> rev = integerOf(memberOf(object, "rev"));
    const Json* shaValue = memberOf(object, "sha");
    const QString deviceId = optionalStringMember(object, "deviceId").trimmed();
    const QString merged = optionalStringMember(object, "mergedParentSha").trimmed();
    // The order matters: stringOf is reached only for a string, so a digest of another type ends
    // in the failure below and not in a JSON type error.
    const bool shaOk =
        shaValue != nullptr && shaValue->is_string() && isHex64LowerOrUpper(jsontext::stringOf(*shaValue));
    if (!rev || !inRevisionRange(*rev) || !shaOk || deviceId.isEmpty())
        throwCorrupt(QStringLiteral("远端 head.json recentRevisions 条目损坏"));
    if (!merged.isEmpty() && !isHex64LowerOrUpper(merged))
        throwCorrupt(QStringLiteral("远端 head.json mergedParentSha 损坏"));
    return SyncRevisionHistoryEntry(jsontext::stringOf(*shaValue), deviceId, *rev, merged);
}

Json SyncRevisionHistoryEntry::toJson() const
{
    Json out = Json::object();
    out["rev"] = m_rev;
    out["sha"] = stringJson(m_sha);
    out["deviceId"] = stringJson(m_deviceId);
    // Written only for a merge; fromJson reads an absent key back as the same empty text.
    if (!m_mergedParentSha.isEmpty())
        out["mergedParentSha"] = stringJson(m_mergedParentSha);
    return out;
}

std::vector<SyncRevisionHistoryEntry> appendSyncRevisionHistory(const std::vector<SyncRevisionHistoryEntry>& history,
                                                                const SyncRevisionHistoryEntry& entry)
{
    // Keyed by revision, the map both removes duplicates and sorts in ascending order. `entry`
    // goes in last, so it replaces an existing one of the same revision.
    std::map<qint64, SyncRevisionHistoryEntry> byRev;
    for (const SyncRevisionHistoryEntry& existing : history)
        byRev.insert_or_assign(existing.rev(), existing);
    byRev.insert_or_assign(entry.rev(), entry);
    std::vector<SyncRevisionHistoryEntry> out;
    out.reserve(byRev.size());
    for (const auto& [rev, value] : byRev)
        out.push_back(value);
    // Drops the lowest revisions, not the oldest insertions: a new entry whose revision is below
    // all of a full history is itself the one removed.
    if (out.size() > static_cast<size_t>(kSyncRevisionHistoryLimit))
        out.erase(out.begin(), out.end() - kSyncRevisionHistoryLimit);
    return out;
}

// ---- head -------------------------------------------------------------------

CloudSyncHead::CloudSyncHead(CloudSyncHeadFields fields) : m_f(std::move(fields))
{
    // Only lower-cased here. fromJson has tested its form; a caller that fills the fields itself
    // has to supply 64 hex digits.
    m_f.dataSha256 = m_f.dataSha256.toLower();
    // Throws corruptData, not validation, for a bad path, whoever supplied it.
    m_f.databasePath = validateCloudSyncDatabasePath(m_f.databasePath);
    // Sorted so that the same set of files is always written in the same order.
    std::sort(m_f.attachmentFiles.begin(), m_f.attachmentFiles.end());
    if (m_f.attachmentManifest) {
        // Different spellings of a path can become one key. The last digest then wins but keeps
        // the place of the first: a=1, b=2, a=3 becomes a=3, b=2.
        OrderedDigests normalised;
        for (const auto& [path, digest] : *m_f.attachmentManifest) {
            const QString key = backup::normalizeAttachmentArchivePath(path);
            const QString value = digest.toLower();
            auto it = std::find_if(normalised.begin(), normalised.end(), [&](const auto& p) { return p.first == key; });
            if (it != normalised.end())
                it->second = value;
            else
                normalised.emplace_back(key, value);
        }
        m_f.attachmentManifest = std::move(normalised);
    }
    // Keeps the end of the list, which is the newest part only if the entries ascend by revision,
    // as appendSyncRevisionHistory leaves them. Nothing is sorted here.
    if (m_f.recentRevisions.size() > static_cast<size_t>(kSyncRevisionHistoryLimit))
        m_f.recentRevisions.erase(m_f.recentRevisions.begin(), m_f.recentRevisions.end() - kSyncRevisionHistoryLimit);
    if (!inRevisionRange(m_f.revision))
        throwValidation(QStringLiteral("非法的云同步版本号：") + QString::number(m_f.revision));
    if (m_f.lastNonIncrementalRevision && !inRevisionRange(*m_f.lastNonIncrementalRevision))
        throwValidation(QStringLiteral("非法的非增量基线版本号：") + QString::number(*m_f.lastNonIncrementalRevision));
}

CloudSyncHead CloudSyncHead::fromJson(const Json& object)
{
    CloudSyncHeadFields f;
    // The format is judged before any other member, so a head in a newer format asks for an
    // upgrade even if its other members have changed shape and would look damaged.
    const std::optional<qint64> format = integerOf(memberOf(object, "format"));
    if (!format || *format <= 0)
        throwCorrupt(QStringLiteral("远端 head.json 缺少有效的 format"));
    if (*format > kSyncHeadFormat)
        throw Failure(FailureCode::upgradeRequired, QStringLiteral("云端同步格式版本较新，请升级Brisaleth后同步"));
    // An old head is refused as well; isLegacyCloudSyncHeadJson lets a caller recognise it
    // beforehand.
    if (*format == 1)
        throwCorrupt(QStringLiteral("远端同步清单为旧版格式（format=") + QString::number(*format)
                     + QStringLiteral("），需冲突保护升级"));
    // The value lies between 2 and kSyncHeadFormat by now, so narrowing it to int loses nothing.
    f.format = static_cast<int>(*format);

    const Json* path = memberOf(object, "databasePath");
    if (path == nullptr || !path->is_string() || jsontext::stringOf(*path).trimmed().isEmpty())
        throwCorrupt(QStringLiteral("远端 head.json 缺少 databasePath"));
    f.databasePath = validateCloudSyncDatabasePath(jsontext::stringOf(*path));

    const std::optional<qint64> revision = integerOf(memberOf(object, "revision"));
    if (!revision || !inRevisionRange(*revision))
        throwCorrupt(QStringLiteral("远端 head.json revision 无效"));
    f.revision = *revision;

    const Json* sha = memberOf(object, "dataSha256");
    if (sha == nullptr || !sha->is_string() || !isHex64LowerOrUpper(jsontext::stringOf(*sha)))
        throwCorrupt(QStringLiteral("远端 head.json dataSha256 损坏"));
    f.dataSha256 = jsontext::stringOf(*sha);

    const std::optional<qint64> updatedAt = integerOf(memberOf(object, "updatedAtMs"));
    if (!updatedAt || *updatedAt < 0)
        throwCorrupt(QStringLiteral("远端 head.json updatedAtMs 无效"));
    f.updatedAtMs = *updatedAt;

    f.deviceId = optionalStringMember(object, "deviceId").trimmed();
    if (f.deviceId.isEmpty())
        throwCorrupt(QStringLiteral("远端 head.json deviceId 缺失"));
    const Json* name = memberOf(object, "deviceName");
    // The default name stands in only for an absent or null member; a blank name stays an empty
    // text.
    f.deviceName =
        name == nullptr || name->is_null() ? QStringLiteral("远端设备") : jsontext::stringOf(*name).trimmed();

    const std::optional<qint64> recordCount = integerOf(memberOf(object, "recordCount"));
    if (!recordCount || *recordCount < 0)
        throwCorrupt(QStringLiteral("远端 head.json recordCount 无效"));
    f.recordCount = *recordCount;

    // Required even without attachments, in which case it is an empty list.
    const Json* files = memberOf(object, "attachmentFiles");
    if (files == nullptr || !files->is_array())
        throwCorrupt(QStringLiteral("远端 head.json attachmentFiles 缺失"));
    for (const Json& item : *files) {
        if (!item.is_string())
            throwCorrupt(QStringLiteral("远端 head.json attachmentFiles 条目损坏"));
        const QString text = jsontext::stringOf(item);
        // Called for its check alone. The parsed parts are not kept, and resolvedAttachments
        // parses the names again when it needs them.
        parseAttachmentObjectName(text);
        f.attachmentFiles.append(text.trimmed());
    }

    // An absent manifest stays none, which differs from an empty one: with none,
    // resolvedAttachments falls back to attachmentFiles; with an empty one it returns nothing.
    if (const Json* manifest = jsontext::presentMember(object, "attachmentManifest")) {
        if (!manifest->is_object())
            throwCorrupt(QStringLiteral("远端 head.json attachmentManifest 结构损坏"));
        OrderedDigests entries;
        for (auto it = manifest->begin(); it != manifest->end(); ++it) {
            if (!it.value().is_string() || !isHex64LowerOrUpper(jsontext::stringOf(it.value())))
                throwCorrupt(QStringLiteral("远端 head.json attachmentManifest 条目无效"));
            // Two keys may normalise to the same path here; the constructor merges them.
            entries.emplace_back(backup::normalizeAttachmentArchivePath(jsontext::fromStd(it.key())),
                                 jsontext::stringOf(it.value()).toLower());
        }
        f.attachmentManifest = std::move(entries);
    }

    if (const Json* history = jsontext::presentMember(object, "recentRevisions")) {
        if (!history->is_array())
            throwCorrupt(QStringLiteral("远端 head.json recentRevisions 结构损坏"));
        for (const Json& item : *history) {
            if (!item.is_object())
                throwCorrupt(QStringLiteral("远端 head.json recentRevisions 条目格式错误"));
            f.recentRevisions.push_back(SyncRevisionHistoryEntry::fromJson(item));
        }
    }

    // Optional, but if given it must be a valid revision; a bad value fails the whole head and is
    // not ignored.
    if (const Json* baseline = jsontext::presentMember(object, "lastNonIncrementalRevision")) {
        const std::optional<qint64> value = integerOf(baseline);
        if (!value || !inRevisionRange(*value))
            throwCorrupt(QStringLiteral("远端 head.json lastNonIncrementalRevision 无效"));
        f.lastNonIncrementalRevision = *value;
    }
    // The constructor still caps the history and sorts the file names, so the result need not
    // match the input member for member.
    return CloudSyncHead(std::move(f));
}

Json CloudSyncHead::toJson() const
{
    Json out = Json::object();
    out["format"] = m_f.format;
    out["revision"] = m_f.revision;
    out["dataSha256"] = stringJson(m_f.dataSha256);
    out["databasePath"] = stringJson(m_f.databasePath);
    out["updatedAtMs"] = m_f.updatedAtMs;
    out["deviceId"] = stringJson(m_f.deviceId);
    out["deviceName"] = stringJson(m_f.deviceName);
    out["recordCount"] = m_f.recordCount;
    Json files = Json::array();
    for (const QString& name : m_f.attachmentFiles)
        files.push_back(stringJson(name));
    out["attachmentFiles"] = std::move(files);
    // An empty manifest is written as {} to keep it apart from none.
    if (m_f.attachmentManifest) {
        Json manifest = Json::object();
        for (const auto& [path, digest] : *m_f.attachmentManifest)
            manifest[path.toStdString()] = stringJson(digest);
        out["attachmentManifest"] = std::move(manifest);
    }
    // An empty history is left out, which reads back as empty.
    if (!m_f.recentRevisions.empty()) {
        Json history = Json::array();
        for (const SyncRevisionHistoryEntry& entry : m_f.recentRevisions)
            history.push_back(entry.toJson());
        out["recentRevisions"] = std::move(history);
    }
    if (m_f.lastNonIncrementalRevision)
        out["lastNonIncrementalRevision"] = *m_f.lastNonIncrementalRevision;
    return out;
}

QByteArray CloudSyncHead::toIndentedJsonBytes() const
{
    const std::string text = jsontext::dumpTextReplacing(toJson(), 2);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// With a manifest, its paths and digests decide and the object names are rebuilt from them;
// attachmentFiles is not consulted. Without one, each object name is split into its base name and
// digest, so the path is known only as far as the name carries it.
std::vector<SyncAttachmentDescriptor> CloudSyncHead::resolvedAttachments() const
{
    std::vector<SyncAttachmentDescriptor> out;
    if (!m_f.attachmentManifest) {
        for (const QString& objectName : m_f.attachmentFiles) {
            const ParsedAttachmentObjectName parsed = parseAttachmentObjectName(objectName);
            out.push_back({backup::normalizeAttachmentArchivePath(parsed.basename), parsed.sha256, objectName});
        }
        return out;
    }
    // Sorts a copy, so the head keeps its own order and toJson is unaffected.
    OrderedDigests sorted = *m_f.attachmentManifest;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [path, digest] : sorted)
        out.push_back({path, digest, buildAttachmentObjectName(path, digest)});
    return out;
}

// Tells whether this device has already committed `localSha` after `sinceRevision`, either as the
// data itself or as the local side of a merge. Only the entries still held in the capped history
// can answer. `localSha` must not be blank, because entries without a merged parent hold an empty
// text there and would match it.
bool CloudSyncHead::hasCommittedMergeForLocalSha(qint64 sinceRevision, const QString& deviceId,
                                                 const QString& localSha) const
{
    const QString wanted = localSha.trimmed().toLower();
    return std::any_of(m_f.recentRevisions.begin(), m_f.recentRevisions.end(), [&](const auto& entry) {
        // The bound is exclusive: with sinceRevision 5, an entry of revision 5 does not count and
        // one of revision 6 does. `deviceId` is compared as passed, so it has to be trimmed like
        // the stored ones.
        return entry.rev() > sinceRevision && entry.deviceId() == deviceId
            && (entry.mergedParentSha() == wanted || entry.sha() == wanted);
    });
}

// ---- names and paths --------------------------------------------------------

QString buildCloudSyncRevisionPath(const QString& dataSha256, qint64 revision)
{
    // Both parts are checked before the path is put together. Revision 12 with a digest starting
    // 0123456789abcdef gives the file name db_r12_0123456789abcdef.zorvel. Since only 16 digits go
    // in, the name alone does not prove the full digest.
    if (!inRevisionRange(revision))
        throwValidation(QStringLiteral("非法的云同步版本号：") + QString::number(revision));
    const QString digest = dataSha256.trimmed().toLower();
    if (!isHex64LowerOrUpper(digest))
        throwValidation(QStringLiteral("非法的同步数据摘要：") + dataSha256);
    return kSyncRevisionsDir + QStringLiteral("/db_r") + QString::number(revision) + QLatin1Char('_') + digest.left(16)
        + QStringLiteral(".zorvel");
}

std::optional<SyncRevisionFileName> parseSyncRevisionFileName(const QString& name)
{
    // The reverse of the name built above. No leading zero is allowed, so a revision has just one
    // spelling and db_r0_ or db_r012_ does not match. Hex digits of either case are accepted and
    // returned in lower case.
    static const QRegularExpression pattern(QStringLiteral("^db_r([1-9][0-9]*)_([0-9a-fA-F]{16})\\.zorvel\\z"));
    const QRegularExpressionMatch match = pattern.match(name.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 revision = match.captured(1).toLongLong(&ok);
    // The pattern sets no limit on the number of digits, so a long run can overflow qint64 (`ok`
    // is then false) or exceed the revision range; both count as a foreign name, not as an error.
    if (!ok || !inRevisionRange(revision))
        return std::nullopt;
    return SyncRevisionFileName{revision, match.captured(2).toLower()};
}

// Confines the path from the remote head to a file directly in sync/revisions/. The name does not
// have to follow the db_r pattern.
QString validateCloudSyncDatabasePath(const QString& path)
{
    const QString text = path.trimmed();
    if (text.isEmpty())
        throwCorrupt(QStringLiteral("远端 head.json 缺少 databasePath"));
    // Backslash, NUL and outer slashes are refused before the split, so that "/" is the only
    // separator the segments depend on.
    if (text.contains(QLatin1Char('\\')) || text.contains(QChar(u'\0')) || text.startsWith(QLatin1Char('/'))
        || text.endsWith(QLatin1Char('/')))
        throwCorrupt(QStringLiteral("远端 head.json databasePath 非法：") + path);
    const QStringList segments = text.split(QLatin1Char('/'));
    // Exactly three segments: sync/revisions/a.zorvel passes, while sync/revisions/x/a.zorvel has
    // four and sync//a.zorvel has an empty second one.
    if (segments.size() != 3 || segments[0] != QLatin1String("sync") || segments[1] != QLatin1String("revisions"))
        throwCorrupt(QStringLiteral("远端 head.json databasePath 必须位于 sync/revisions/ 下：") + path);
    const QString& file = segments[2];
    const QString lower = file.toLower();
    // ".." is refused anywhere in the name, so a..b.zorvel fails too. The ending is compared in
    // lower case, so A.ZORVEL passes.
    if (file.isEmpty() || file == QLatin1String(".") || file == QLatin1String("..")
        || file.contains(QLatin1String("..")) || lower.endsWith(QLatin1String(".tmp"))
        || !lower.endsWith(QLatin1String(".zorvel")))
        throwCorrupt(QStringLiteral("远端 head.json databasePath 文件名非法：") + path);
    // Built from `file`, not `lower`, so the name keeps its case.
    return QStringLiteral("sync/revisions/") + file;
}

bool isLegacyCloudSyncHeadJson(const Json& object)
{
    // Checks that it has an object first, so any JSON value may be passed. A format given as the
    // text "1" or as 1.0 is not taken as legacy.
    const std::optional<qint64> format = object.is_object() ? integerOf(memberOf(object, "format")) : std::nullopt;
    return format && *format == 1;
}

} // namespace zm::sync
