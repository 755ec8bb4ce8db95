// The best-effort clean-up of the remote sync area after this device
// committed a head: superseded revision archives after every push, and at
// most once a day the stale revision archives above the head, stale
// temporary objects, unreferenced attachment objects past their grace
// period, expired conflict locks and the local command journal. Nothing
// here fails a run or reaches the user.
#include "core/dropped.h"
#include "data/sync/sync_engine.h"
#include "data/db/errors.h"

#include "core/failure.h"
#include "data/db/preferences.h"
#include "domain/sync/attachment_objects.h"
#include "domain/sync/remote_maintenance_rules.h"

namespace zm::sync {

namespace {

const QStringList& temporarySweepDirectories()
{
    static const QStringList directories = {QString(), QStringLiteral("sync"), sync::kSyncRevisionsDir,
                                            sync::kSyncAttachmentsDir};
    return directories;
}

QString keyIn(const QString& directory, const QString& name)
{
    return directory.isEmpty() ? name : directory + QLatin1Char('/') + name;
}

QString lastPathSegment(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

} // namespace

QCoro::Task<> SyncEngine::pruneSupersededRemoteRevisionsBestEffort(qint64 newRevision,
                                                                   std::optional<QString> previousDatabasePath,
                                                                   QString newRevisionPath, SyncStore* store)
{
    if (newRevision <= 1)
        co_return;
    try {
        const QSet<QString> listed = co_await store->listRelativeFileNames(sync::kSyncRevisionsDir);
        const QStringList selected = sync::selectSupersededSyncRevisionFileNames(
            QStringList(listed.begin(), listed.end()), newRevisionPath, newRevision, previousDatabasePath);
        for (const QString& name : selected)
            co_await store->deleteObject(keyIn(sync::kSyncRevisionsDir, name));
    } catch (const Failure&) {
        // Dropped: the first failure ends the pruning; the next push tries
        // again.
        countDropped(DropReason::backgroundChore);
    }
}

QCoro::Task<> SyncEngine::runLowFrequencyRemoteMaintenanceIfNeeded(sync::CloudSyncHead head, qint64 localNowMs,
                                                                   SyncStore* store)
{
    try {
        co_await runRemoteMaintenance(std::move(head), localNowMs, store);
    } catch (const Failure&) {
        // Dropped, interrupted: the time is not stored, so the next push
        // retries.
        countDropped(DropReason::backgroundChore);
    } catch (const DatabaseClosed&) {
        // Dropped too when a replacement closed the database.
        countDropped(DropReason::databaseClosed);
    }
}

QCoro::Task<> SyncEngine::runRemoteMaintenance(sync::CloudSyncHead head, qint64 localNowMs, SyncStore* store)
{
    // 1–2. Once a day; the very first run on a young remote only starts the clock.
    auto readLast = [](db::Connection& c) { return db::readPreference(c, db::prefs::cloudSyncLastGcAtMs); };
    const std::optional<QString> lastText = co_await m_database->read(std::move(readLast));
    std::optional<qint64> last;
    if (lastText) {
        bool ok = false;
        const qint64 value = lastText->trimmed().toLongLong(&ok);
        if (ok)
            last = value;
    }
    const qint64 now = resolveCalibratedGcNowMs(*store, localNowMs);
    if (last && now - *last < sync::kRemoteMaintenanceIntervalMs)
        co_return;
    if (!last && head.revision() <= 1) {
        co_await storeLastMaintenanceTime(now);
        co_return;
    }

    // Revision archives above the head left by interrupted pushes.
    const std::optional<std::vector<sync::RemoteEntryMetadata>> revisions =
        co_await store->listRelativeEntriesWithMetadataOrNull(sync::kSyncRevisionsDir);
    if (revisions) {
        for (const QString& name : sync::selectStaleFutureOrphanRevisionFileNames(*revisions, head.revision(), now)) {
            try {
                co_await store->deleteObject(keyIn(sync::kSyncRevisionsDir, name));
            } catch (const Failure&) {
                // Dropped: a later maintenance deletes it.
                countDropped(DropReason::backgroundChore);
            }
        }
    }

    // Temporary objects older than a day.
    std::optional<std::vector<sync::RemoteEntryMetadata>> attachments;
    for (const QString& directory : temporarySweepDirectories()) {
        std::optional<std::vector<sync::RemoteEntryMetadata>> listing;
        if (directory == sync::kSyncRevisionsDir)
            listing = revisions;
        else
            listing = co_await store->listRelativeEntriesWithMetadataOrNull(directory);
        if (directory == sync::kSyncAttachmentsDir)
            attachments = listing;
        if (!listing)
            continue;
        for (const sync::RemoteEntryMetadata& entry : *listing) {
            if (!entry.name.toLower().endsWith(QStringLiteral(".tmp")) || !entry.modifiedAtMs
                || *entry.modifiedAtMs <= 0 || now - *entry.modifiedAtMs < sync::kStaleTemporaryObjectAgeMs)
                continue;
            try {
                co_await store->deleteObject(keyIn(directory, entry.name));
            } catch (const Failure&) {
                // Dropped: a later maintenance deletes it.
                countDropped(DropReason::backgroundChore);
            }
        }
    }

    // Unreferenced attachment objects.
    if (attachments && (!attachments->empty() || last))
        co_await collectUnreferencedAttachments(head, *attachments, revisions, now, store);

    // 6–7. The local journal, then the time of this completed maintenance.
    co_await m_frame.pruneExpiredWriteCommandsBestEffort(nowMs());
    co_await storeLastMaintenanceTime(now);
}

QCoro::Task<>
SyncEngine::collectUnreferencedAttachments(sync::CloudSyncHead head, std::vector<sync::RemoteEntryMetadata> attachments,
                                           std::optional<std::vector<sync::RemoteEntryMetadata>> revisions, qint64 now,
                                           SyncStore* store)
{
    QStringList revisionNames;
    if (revisions) {
        for (const sync::RemoteEntryMetadata& entry : *revisions)
            revisionNames.append(entry.name);
    } else {
        revisionNames.append(lastPathSegment(head.databasePath()));
    }
    const qint64 minRetained = sync::computeMinRetainedSyncRevision(revisionNames, head.revision());
    const ProtectedConflictAttachments locks = co_await readProtectedConflictAttachmentsStrict(store, now);
    QSet<QString> referenced = locks.referenced;
    for (const QString& name : head.attachmentFiles())
        referenced.insert(name);

    // The pending entries, with their ETag when the store's is reliable.
    const sync::ConditionalGetResult pendingRead = co_await store->getObjectConditional(sync::kSyncGcPendingPath);
    const std::optional<QString> pendingEtag = sanitizeHeadEtag(pendingRead.etag);
    sync::GcPendingEntries pending;
    if (pendingRead.bytes)
        pending = sync::parseGcPendingDocument(*pendingRead.bytes);

    QMap<QString, std::optional<qint64>> listed;
    for (const sync::RemoteEntryMetadata& entry : attachments)
        listed.insert(entry.name, entry.modifiedAtMs);
    const sync::AttachmentGcEvaluation evaluation =
        sync::evaluateAttachmentGarbageCollection(head.revision(), listed, minRetained, now, pending, referenced);

    // Deletion only against a fresh head and fresh locks.
    if (!evaluation.toDelete.isEmpty()) {
        const RemoteHeadProbe fresh = co_await readRemoteSyncHead(store);
        if (fresh.state == RemoteHeadProbeState::valid && fresh.head) {
            const ProtectedConflictAttachments freshLocks = co_await readProtectedConflictAttachmentsStrict(store, now);
            QSet<QString> stillReferenced = freshLocks.referenced;
            for (const QString& name : fresh.head->attachmentFiles())
                stillReferenced.insert(name);
            for (const QString& name : evaluation.toDelete) {
                if (stillReferenced.contains(name))
                    continue;
                try {
                    co_await store->deleteObject(keyIn(sync::kSyncAttachmentsDir, name));
                } catch (const Failure&) {
                    // Dropped: a later maintenance deletes it.
                    countDropped(DropReason::backgroundChore);
                }
            }
        }
    }
    for (const QString& name : locks.expiredLockNames) {
        try {
            co_await store->deleteObject(keyIn(sync::kSyncConflictRefsDir, name));
        } catch (const Failure&) {
            // Dropped: a later maintenance deletes it.
            countDropped(DropReason::backgroundChore);
        }
    }

    if (evaluation.toDelete.isEmpty() && evaluation.nextPending == pending)
        co_return;
    try {
        co_await store->putObjectReturningEtag(sync::kSyncGcPendingPath,
                                               sync::buildGcPendingDocument(now, evaluation.nextPending),
                                               pendingEtag.value_or(QString()));
    } catch (const Failure& failure) {
        if (failure.code() != FailureCode::conflict)
            throw; // another device wrote it meanwhile: its entries stand
    }
}

QCoro::Task<> SyncEngine::storeLastMaintenanceTime(qint64 now)
{
    auto write = [now](db::Connection& c) {
        db::writePreference(c, db::prefs::cloudSyncLastGcAtMs, QString::number(now));
    };
    co_await m_database->write(std::move(write));
}

} // namespace zm::sync
