// What lies in the remote sync folder and the head document
// "sync/head.json" that names the current revision: its value, the order in
// which a read checks it (first failure ends the read, with its message),
// the history of recent revisions, the revision file names and the rule for
// the archive path a head may name. Pure.
#pragma once

#include "core/json_text.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace zm::sync {

inline const QString kSyncHeadPath = QStringLiteral("sync/head.json");
inline const QString kSyncRevisionsDir = QStringLiteral("sync/revisions");
inline const QString kSyncConflictRefsDir = QStringLiteral("sync/conflict_refs");
inline const QString kSyncGcPendingPath = QStringLiteral("sync/gc_pending.json");
inline const QString kSyncLegacyDatabasePath = QStringLiteral("sync/latest_db.zorvel");
inline constexpr qint64 kMaxSyncRevision = 9007199254740991LL;
inline constexpr int kSyncRevisionHistoryLimit = 32;
inline constexpr int kSyncHeadFormat = 2;

// Archive path -> lower-case digest, in the order given (keys unique).
using OrderedDigests = std::vector<std::pair<QString, QString>>;

// One entry of a head's recentRevisions.
class SyncRevisionHistoryEntry {
public:
    // Trims and lower-cases sha and mergedParentSha, trims deviceId. Fails
    // with validation "非法的同步历史版本号：" + rev outside 1..2^53-1,
    // "非法的同步历史摘要：" + sha (as passed) unless 64 hex digits,
    // "非法的合并父摘要：" + value for a non-empty one that is not.
    SyncRevisionHistoryEntry(const QString& sha, const QString& deviceId, qint64 rev,
                             const QString& mergedParentSha = {});

    // Fails with corruptData "远端 head.json recentRevisions 条目损坏" or
    // "远端 head.json mergedParentSha 损坏"; a deviceId or mergedParentSha
    // that is present but no string throws the JSON type error.
    static SyncRevisionHistoryEntry fromJson(const Json& object);
    // rev, sha, deviceId, then mergedParentSha when non-empty.
    Json toJson() const;

    qint64 rev() const { return m_rev; }
    const QString& sha() const { return m_sha; }
    const QString& deviceId() const { return m_deviceId; }
    // Empty when none.
    const QString& mergedParentSha() const { return m_mergedParentSha; }
    bool operator==(const SyncRevisionHistoryEntry&) const = default;

private:
    qint64 m_rev;
    QString m_sha;
    QString m_deviceId;
    QString m_mergedParentSha;
};

// The history with `entry` put under its rev (replacing one of the same
// rev), ascending by rev, the highest 32 kept.
std::vector<SyncRevisionHistoryEntry> appendSyncRevisionHistory(const std::vector<SyncRevisionHistoryEntry>& history,
                                                                const SyncRevisionHistoryEntry& entry);

// One attachment as a head describes it.
struct SyncAttachmentDescriptor {
    QString archivePath;
    QString sha256;
    QString objectName;
    bool operator==(const SyncAttachmentDescriptor&) const = default;
};

// The constructor's named fields.
struct CloudSyncHeadFields {
    QStringList attachmentFiles = {};
    std::optional<OrderedDigests> attachmentManifest = std::nullopt;
    QString dataSha256 = {};
    QString databasePath = {};
    QString deviceId = {};
    QString deviceName = {};
    int format = kSyncHeadFormat;
    std::vector<SyncRevisionHistoryEntry> recentRevisions = {};
    qint64 recordCount = 0;
    qint64 revision = 0;
    qint64 updatedAtMs = 0;
    std::optional<qint64> lastNonIncrementalRevision = std::nullopt;
};

class CloudSyncHead {
public:
    // Lower-cases the digest, validates the database path (its corruptData
    // failure), sorts the object names, normalises the manifest's keys
    // (normalizeAttachmentArchivePath) and lower-cases its values, keeps the
    // last 32 history entries. Fails with validation "非法的云同步版本号：" +
    // revision or "非法的非增量基线版本号：" + value outside 1..2^53-1.
    explicit CloudSyncHead(CloudSyncHeadFields fields);

    // The head of a decoded document, checked in the fixed order; every
    // failure is corruptData with the message of the first failed check,
    // except upgradeRequired for a format above 2.
    static CloudSyncHead fromJson(const Json& object);
    // Keys in the written order; attachmentManifest, recentRevisions and
    // lastNonIncrementalRevision only when present (the history when
    // non-empty).
    Json toJson() const;
    // toJson as UTF-8 text indented by two spaces.
    QByteArray toIndentedJsonBytes() const;

    // With a manifest: one descriptor per key, keys ascending, the object
    // name built from key and digest. Without: one per object name, in
    // order, parsed back (its corruptData failure).
    std::vector<SyncAttachmentDescriptor> resolvedAttachments() const;
    // Whether a history entry above sinceRevision by deviceId has
    // mergedParentSha or sha equal to localSha (trimmed, lower-cased).
    bool hasCommittedMergeForLocalSha(qint64 sinceRevision, const QString& deviceId, const QString& localSha) const;

    int format() const { return m_f.format; }
    qint64 revision() const { return m_f.revision; }
    const QString& dataSha256() const { return m_f.dataSha256; }
    const QString& databasePath() const { return m_f.databasePath; }
    qint64 updatedAtMs() const { return m_f.updatedAtMs; }
    const QString& deviceId() const { return m_f.deviceId; }
    const QString& deviceName() const { return m_f.deviceName; }
    qint64 recordCount() const { return m_f.recordCount; }
    const QStringList& attachmentFiles() const { return m_f.attachmentFiles; }
    const std::optional<OrderedDigests>& attachmentManifest() const { return m_f.attachmentManifest; }
    const std::vector<SyncRevisionHistoryEntry>& recentRevisions() const { return m_f.recentRevisions; }
    std::optional<qint64> lastNonIncrementalRevision() const { return m_f.lastNonIncrementalRevision; }

private:
    CloudSyncHeadFields m_f;
};

// "sync/revisions/db_r" + revision + "_" + the first 16 digits of the
// trimmed, lower-cased digest + ".zorvel". Fails with validation
// "非法的云同步版本号：" + revision or "非法的同步数据摘要：" + digest as passed.
QString buildCloudSyncRevisionPath(const QString& dataSha256, qint64 revision);

struct SyncRevisionFileName {
    qint64 revision = 0;
    QString sha16;
    bool operator==(const SyncRevisionFileName&) const = default;
};
// (revision, lower-cased sha16) of a name "db_r<rev>_<16 hex>.zorvel"
// (case-sensitive, no leading zero, rev within 1..2^53-1), else none.
std::optional<SyncRevisionFileName> parseSyncRevisionFileName(const QString& name);

// "sync/revisions/" + file name. Fails with corruptData and a prefix + the
// path as passed: "远端 head.json 缺少 databasePath" (blank, no suffix),
// "远端 head.json databasePath 非法：", "远端 head.json databasePath 必须位于
// sync/revisions/ 下：", "远端 head.json databasePath 文件名非法：".
QString validateCloudSyncDatabasePath(const QString& path);

// Whether `format` is the integer 1.
bool isLegacyCloudSyncHeadJson(const Json& object);

} // namespace zm::sync
