// What a sync run does once it knows the cursor, the local digest and the
// remote head: nothing, move the cursor, push, pull or report a conflict.
// Pure: no input or output.
#pragma once

#include "domain/sync/sync_cursor.h"
#include "domain/sync/sync_head.h"

#include <QString>

#include <optional>

namespace zm::sync {

// The user's answer to a reported conflict.
enum class SyncConflictResolution { useLocal, useRemote };

enum class SyncActionType { noOp, fastForwardCursor, pullRemote, pushLocal, conflict };

struct SyncDecision {
    SyncActionType action = SyncActionType::noOp;
    // pushLocal: the revision the push would commit; conflict without a
    // head: the remote fallback revision; else none.
    std::optional<qint64> revision = std::nullopt;
    // conflict only: the head (or its history) carries the cursor's own
    // revision with another digest, so the cursor's base was overwritten by
    // another device's commit of the same revision. No merge may be tried
    // against it.
    bool baseOverwritten = false;
    bool operator==(const SyncDecision&) const = default;
};

// revision + 1. Fails with validation "云同步版本号已达安全上限（" + revision
// + "），请导出备份后归档重置远端同步目录" unless 0 ≤ revision < 2^53 − 1.
qint64 checkedNextSyncRevision(qint64 revision);

// The decision of one attempt (the first of these rules that applies, in
// this order):
//  - useRemote: pullRemote with a head or an orphan snapshot, else fails
//     with validation "云端尚无有效同步快照，无法采用云端版本";
//  - useLocal: pushLocal at the next revision after the head's (else the
//     fallback, else 0);
//  - no head: pushLocal 1 unless the remote is legacy (an orphan counts as
//     legacy), then conflict at the fallback revision;
//  - the head holds the local digest: fastForwardCursor unless the cursor
//     already stands at the head with that digest and no full replace;
//  - a full replace since the last sync: conflict;
//  - with a cursor base B: local changed = digest ≠ B; remote changed = a
//     different revision, or the same revision with a digest ≠ B (then the
//     base was overwritten: conflict without merge, whether or not the local
//     data changed); a later head whose history names the cursor's
//     revision with a digest ≠ B descends from such an overwrite: conflict
//     without merge too; noOp / pullRemote / pushLocal head + 1 / conflict;
//  - no base: pullRemote for a fresh seed, else conflict.
// Fails with the safe-limit failure of checkedNextSyncRevision.
SyncDecision decideSyncAction(const LocalSyncCursor& cursor, bool remoteLegacyFormat, bool remoteHasOrphanSnapshot,
                              bool localIsFreshSeed, std::optional<qint64> remoteFallbackRevision,
                              const QString& localDataSha256, const std::optional<CloudSyncHead>& head,
                              std::optional<SyncConflictResolution> resolution);

} // namespace zm::sync
