#include "domain/sync/sync_decision.h"

#include "core/failure.h"

namespace zm::sync {

qint64 checkedNextSyncRevision(qint64 revision)
{
    if (revision >= 0 && revision < kMaxSyncRevision)
        return revision + 1;
    throw Failure(FailureCode::validation,
                  QStringLiteral("云同步版本号已达安全上限（%1），请导出备份后归档重置远端同步目录").arg(revision));
}

namespace {

QString lowerTrimmed(const std::optional<QString>& text) { return text ? text->trimmed().toLower() : QString(); }

// Whether the head's history names `revision` with a digest other than
// `base` (another device's commit of that revision replaced ours).
bool historyOverwritesRevision(const CloudSyncHead& head, qint64 revision, const QString& base)
{
    for (const SyncRevisionHistoryEntry& entry : head.recentRevisions()) {
        if (entry.rev() == revision && entry.sha().trimmed().toLower() != base)
            return true;
    }
    return false;
}

SyncDecision decideWithBase(const LocalSyncCursor& cursor, const QString& local, const CloudSyncHead& head)
{
    const QString base = lowerTrimmed(cursor.lastSyncedDataSha256);
    const bool localChanged = local != base;
    const bool sameRevision = head.revision() == cursor.lastSyncedRevision;
    if (sameRevision && head.dataSha256() != base) {
        // Another device committed our own revision number over what we
        // published: pulling would drop our data without an archive.
        return SyncDecision{SyncActionType::conflict, std::nullopt, true};
    }
    if (!sameRevision && historyOverwritesRevision(head, cursor.lastSyncedRevision, base)) {
        // The head moved on from a commit of our revision number that was
        // not ours: its data descends from that other commit, so a pull
        // or a merge against our base would drop what we published.
        return SyncDecision{SyncActionType::conflict, std::nullopt, true};
    }
    const bool remoteChanged = !sameRevision;
    if (!localChanged && !remoteChanged)
        return SyncDecision{SyncActionType::noOp};
    if (!localChanged)
        return SyncDecision{SyncActionType::pullRemote};
    if (!remoteChanged)
        return SyncDecision{SyncActionType::pushLocal, checkedNextSyncRevision(head.revision())};
    return SyncDecision{SyncActionType::conflict};
}

} // namespace

SyncDecision decideSyncAction(const LocalSyncCursor& cursor, bool remoteLegacyFormat, bool remoteHasOrphanSnapshot,
                              bool localIsFreshSeed, std::optional<qint64> remoteFallbackRevision,
                              const QString& localDataSha256, const std::optional<CloudSyncHead>& head,
                              std::optional<SyncConflictResolution> resolution)
{
    const QString local = localDataSha256.trimmed().toLower();
    const bool legacy = remoteLegacyFormat || remoteHasOrphanSnapshot;
    if (resolution == SyncConflictResolution::useRemote) {
        if (head || remoteHasOrphanSnapshot)
            return SyncDecision{SyncActionType::pullRemote};
        throw Failure(FailureCode::validation, QStringLiteral("云端尚无有效同步快照，无法采用云端版本"));
    }
    if (resolution == SyncConflictResolution::useLocal) {
        const qint64 base = head ? head->revision() : remoteFallbackRevision.value_or(0);
        return SyncDecision{SyncActionType::pushLocal, checkedNextSyncRevision(base)};
    }
    if (!head) {
        if (!legacy)
            return SyncDecision{SyncActionType::pushLocal, 1};
        return SyncDecision{SyncActionType::conflict, remoteFallbackRevision};
    }
    if (head->dataSha256() == local) {
        if (cursor.lastSyncedRevision != head->revision())
            return SyncDecision{SyncActionType::fastForwardCursor};
        if (lowerTrimmed(cursor.lastSyncedDataSha256) == local && !cursor.localFullReplaceSinceLastSync)
            return SyncDecision{SyncActionType::noOp};
        return SyncDecision{SyncActionType::fastForwardCursor};
    }
    if (cursor.localFullReplaceSinceLastSync)
        return SyncDecision{SyncActionType::conflict};
    if (cursor.lastSyncedRevision > 0 && !lowerTrimmed(cursor.lastSyncedDataSha256).isEmpty())
        return decideWithBase(cursor, local, *head);
    if (localIsFreshSeed)
        return SyncDecision{SyncActionType::pullRemote};
    return SyncDecision{SyncActionType::conflict};
}

} // namespace zm::sync
