// The reference lock that keeps the attachment objects of a conflict archive
// alive: one small document "sync/conflict_refs/<archive>.json" per archive
// stored without its images, marked when the archive is deleted from the
// cloud and expired 30 days after that mark. Pure.
#pragma once

#include "core/json_text.h"
#include "domain/sync/sync_head.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace zm::sync {

inline constexpr qint64 kConflictLockExpiryMs = 2592000000LL;

class ConflictAttachmentRefLock {
public:
    // Sorts a copy of the object names (repeats kept) and normalises the
    // manifest's keys (normalizeAttachmentArchivePath, its corruptData
    // failure) and lower-cases its digests.
    ConflictAttachmentRefLock(QString conflictFileName, qint64 createdAtMs, QStringList attachmentFiles,
                              OrderedDigests attachmentManifest,
                              std::optional<qint64> cloudArchiveDeletedAtMs = std::nullopt);

    // Strict: fails with corruptData "conflict_refs 引用锁损坏" (blank name,
    // list or map missing or of the wrong type, a name or time of the wrong
    // type), "conflict_refs 附件清单损坏" (a manifest entry that is not text
    // or not 64 hex digits), or the object-name and path failures.
    static ConflictAttachmentRefLock fromJson(const Json& object);
    // The five keys in order; cloudArchiveDeletedAtMs only when set.
    Json toJson() const;
    // This lock marked as deleted from the cloud at nowMs.
    ConflictAttachmentRefLock markCloudArchiveDeleted(qint64 nowMs) const;

    // Live while unmarked or marked less than 30 days before nowMs.
    bool isLiveAt(qint64 nowMs) const;
    // The object names the lock keeps: its list and one built from every
    // manifest entry (validation failure of a bad digest).
    QSet<QString> protectedObjectNames() const;

    const QString& conflictFileName() const { return m_conflictFileName; }
    qint64 createdAtMs() const { return m_createdAtMs; }
    const QStringList& attachmentFiles() const { return m_attachmentFiles; }
    const OrderedDigests& attachmentManifest() const { return m_attachmentManifest; }
    std::optional<qint64> cloudArchiveDeletedAtMs() const { return m_cloudArchiveDeletedAtMs; }
    bool operator==(const ConflictAttachmentRefLock&) const = default;

private:
    QString m_conflictFileName;
    qint64 m_createdAtMs;
    QStringList m_attachmentFiles;
    OrderedDigests m_attachmentManifest;
    std::optional<qint64> m_cloudArchiveDeletedAtMs;
};

// "sync/conflict_refs/" + archive file name + ".json".
QString conflictRefLockPath(const QString& conflictFileName);

// The clock remote ages are measured with: the store's last server time when
// known and above 0, else the local time.
qint64 resolveCalibratedGcNowMs(std::optional<qint64> lastServerTimeMs, qint64 localNowMs);

} // namespace zm::sync
