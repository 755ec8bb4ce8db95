// Which remote objects the best-effort clean-up after a push may delete:
// superseded revision archives, stale revision archives above the head, and
// attachment objects no head or lock refers to once their grace period is
// over (tracked in "sync/gc_pending.json"). Pure.
#pragma once

#include "core/json_text.h"
#include "domain/sync/cloud_sync_rules.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zm::sync {

inline constexpr qint64 kRemoteMaintenanceIntervalMs = 86400000LL;
inline constexpr qint64 kStaleFutureRevisionAgeMs = 7200000LL;
inline constexpr qint64 kStaleTemporaryObjectAgeMs = 86400000LL;
inline constexpr qint64 kAttachmentMinimumAgeMs = 86400000LL;
inline constexpr qint64 kAttachmentGraceMs = 2592000000LL;
inline constexpr int kRetainedRevisionsBelowHead = 4;

// When an attachment object was first found unreferenced, and the head
// revision at that time.
struct GcPendingEntry {
    qint64 unreferencedSinceMs = 0;
    qint64 unreferencedAtRevision = 1;
    bool operator==(const GcPendingEntry&) const = default;
};
using GcPendingEntries = QMap<QString, GcPendingEntry>;

// The entries of a "sync/gc_pending.json" text (absent or null "entries":
// none). Fails with corruptData "gc_pending.json 损坏" (no JSON object),
// "gc_pending.entries 损坏" (entries no object), "gc_pending 条目损坏：" +
// name (an entry no object) or "gc_pending 条目损坏" (a time below 0 or a
// revision outside 1..2^53 − 1, or either not an integer).
GcPendingEntries parseGcPendingDocument(const QByteArray& bytes);
// {"updatedAtMs": nowMs, "entries": {name: {"unreferencedSinceMs",
// "unreferencedAtRevision"}}}, names ascending, as compact UTF-8 JSON.
QByteArray buildGcPendingDocument(qint64 nowMs, const GcPendingEntries& entries);

// The revision files of `names` to delete after committing newRevision: those
// below it that are neither the new head's file, nor the previous head's
// (the last segment of previousDatabasePath when it holds "/"), nor of one
// of the 4 largest distinct revisions below the new one; by revision, then
// name. Names that are no revision file names are never selected.
QStringList selectSupersededSyncRevisionFileNames(const QStringList& names, const QString& newRevisionPath,
                                                  qint64 newRevision,
                                                  const std::optional<QString>& previousDatabasePath);

// The revision files above the head whose modification time is known, above
// 0 and at least 2 h before nowMs; by revision, then name.
QStringList selectStaleFutureOrphanRevisionFileNames(const std::vector<RemoteEntryMetadata>& entries,
                                                     qint64 headRevision, qint64 nowMs);

// The smallest of the head revision and the 4 largest distinct revisions
// below it among the revision file names.
qint64 computeMinRetainedSyncRevision(const QStringList& revisionFileNames, qint64 headRevision);

struct AttachmentGcEvaluation {
    GcPendingEntries nextPending;
    QStringList toDelete; // ascending
    bool operator==(const AttachmentGcEvaluation&) const = default;
};

// Over the listed object names in ascending order: ".tmp" names, names that
// are no attachment object names and referenced names are skipped (the last
// leave the pending entries); an unpending name becomes pending (nowMs, head
// revision); a pending one is deleted once it is at least a day old (or of
// unknown age), 30 days unreferenced, and pending at a revision below the
// minimum retained one, else carried on. Entries of unlisted names drop out.
AttachmentGcEvaluation evaluateAttachmentGarbageCollection(qint64 headRevision,
                                                           const QMap<QString, std::optional<qint64>>& listed,
                                                           qint64 minRetainedRevision, qint64 nowMs,
                                                           const GcPendingEntries& pending,
                                                           const QSet<QString>& referenced);

} // namespace zm::sync
