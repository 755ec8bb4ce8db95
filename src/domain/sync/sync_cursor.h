// The local sync cursor: what this device last agreed with the remote sync
// area, bound to one target by its fingerprint. Stored as the compact JSON of
// the preference "cloud_sync_cursor". Pure.
#pragma once

#include "core/json_text.h"

#include <QString>

#include <optional>

namespace zm::sync {

struct LocalSyncCursor {
    qint64 lastSyncedRevision = 0;
    std::optional<QString> lastSyncedDataSha256;
    std::optional<qint64> lastSyncedAtMs;
    std::optional<QString> targetFingerprint;
    std::optional<QString> lastConflictSha256;
    std::optional<QString> lastConflictFileName;
    bool localFullReplaceSinceLastSync = false;
    std::optional<QString> lastRemoteHeadEtag;
    std::optional<QString> lastConflictSummaryJson;

    // Revision 0, no flag, every other field none.
    static LocalSyncCursor initial() { return {}; }

    // last_synced_revision, the five nullable keys (null when none), then
    // local_full_replace_since_last_sync only when true, last_remote_head_etag
    // and last_conflict_summary_json only when non-empty.
    Json toJson() const;
    // None when a key holds a value of the wrong JSON type (or the value is
    // no object); null and absent keys give the initial values.
    static std::optional<LocalSyncCursor> fromJson(const Json& object);

    // The optional arguments of copyWith; none keeps a field.
    struct Change {
        std::optional<qint64> lastSyncedRevision = std::nullopt;
        std::optional<QString> lastSyncedDataSha256 = std::nullopt;
        std::optional<qint64> lastSyncedAtMs = std::nullopt;
        std::optional<QString> targetFingerprint = std::nullopt;
        std::optional<QString> lastConflictSha256 = std::nullopt;
        std::optional<QString> lastConflictFileName = std::nullopt;
        std::optional<bool> localFullReplaceSinceLastSync = std::nullopt;
        std::optional<QString> lastRemoteHeadEtag = std::nullopt;
        std::optional<QString> lastConflictSummaryJson = std::nullopt;
        // Clears the three conflict fields, whatever was passed for them.
        bool clearConflictRecord = false;
    };
    LocalSyncCursor copyWith(const Change& change) const;

    // This cursor when its fingerprint is none, empty or `fingerprint`;
    // otherwise a fresh cursor carrying only `fingerprint`.
    LocalSyncCursor scopedToTarget(const QString& fingerprint) const;
    // False only with a revision above 0 and a non-empty digest.
    bool isNeverSynced() const;

    bool operator==(const LocalSyncCursor&) const = default;
};

// The cursor of a stored text: the initial cursor for none, an empty text,
// text that is no JSON object, or an unreadable object.
LocalSyncCursor decodeSyncCursor(const std::optional<QString>& text);

} // namespace zm::sync
