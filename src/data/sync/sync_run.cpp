// One cloud sync run: the store chosen by the settings, one remote session,
// pending images fetched, then per attempt the cursor, the local summary and
// the remote head read, the action decided (decideSyncAction) and carried
// out: nothing, the cursor moved, a push, a pull or a conflict report. Every
// use of local rows and every local replacement re-tests the database's
// write generation; a local write restarts the attempt (at most three
// restarts), so data decided on before a write never overwrites it.
#include "data/sync/sync_engine.h"
#include "core/dropped.h"
#include "data/db/errors.h"
#include "data/db/awaited_error.h"

#include "core/carried_error.h"
#include "core/failure.h"
#include "data/archive/preference_repair.h"
#include "data/archive/restore_tables.h"
#include "data/sync/sync_delta_apply.h"
#include "data/db/background_work.h"
#include "data/db/preferences.h"
#include "domain/sync/attachment_objects.h"
#include "domain/sync/sync_digest.h"
#include "core/json_text.h"

#include <QDir>

namespace zm::sync {

namespace {

// Thrown when the write generation moved since the summary; never leaves
// the run.
struct LocalWriteRaceRetrySignal {};

// The loop in runBody tests this after a raced attempt: with retries at 0, 1 or 2 it goes round
// again, at 3 it throws the conflict failure. A run therefore makes at most four attempts.
constexpr int kMaxLocalWriteRetries = 3;
constexpr qint64 kSyncRunHourMs = 3600000LL;

// Absent and blank text both come out empty, so a missing digest and a blank one compare alike. "
// AB12 " becomes "ab12", which makes the comparisons against lower-case digests independent of how
// the stored text was written.
QString lowerTrimmedOf(const std::optional<QString>& text) { return text ? text->trimmed().toLower() : QString(); }

// Both halves are needed: a revision above 0 and a digest that is not blank. Revision 5 with a
// blank digest, or revision 0 with a digest, counts as never synchronised, which rules out the
// conditional fast path and merging.
bool cursorHasSyncBase(const sync::LocalSyncCursor& cursor)
{
    return cursor.lastSyncedRevision > 0 && !lowerTrimmedOf(cursor.lastSyncedDataSha256).isEmpty();
}

// One filled field out of the three is enough. doNoOp uses this to decide whether the cursor has
// to be saved again just to drop the record.
bool cursorHasConflictRecord(const sync::LocalSyncCursor& cursor)
{
    return !jsontext::isBlank(cursor.lastConflictFileName) || !jsontext::isBlank(cursor.lastConflictSha256)
        || !jsontext::isBlank(cursor.lastConflictSummaryJson);
}

} // namespace

// What the remote folder holds, as a run sees it.
// A pulled archive's tables, decoded on a pool thread: the validated rows
// and the digest of the tables with the head's attachments.
struct DecodedPullTables {
    archive::ValidatedDatabaseRows rows;
    QString digest;
};

// Filled by inspectRemoteSyncState in one of three shapes. With a valid head, only head and
// headEtag are set. With an old-format head, legacyFormat is true and head stays empty, while the
// orphan fields hold what the search found. With no head at all, only the orphan fields may be
// set, and if they are empty too the remote holds no snapshot.
struct RemoteSyncState {
    std::optional<sync::CloudSyncHead> head;
    std::optional<QString> headEtag;
    bool legacyFormat = false;
    std::optional<qint64> legacyRevision;
    std::optional<QByteArray> orphanBytes;
    std::optional<qint64> orphanRevision;

    // The revision written in an old-format head wins over the one read from an archive's file
    // name. Empty when neither is known; the callers then choose their own default, 1 for a pull
    // and 0 as the base of a push.
    std::optional<qint64> fallbackRevision() const { return legacyRevision ? legacyRevision : orphanRevision; }
};

// The steps of one run; lives for the run, under the exclusive lock.
class SyncRun {
public:
    using SyncStore = SyncEngine::SyncStore;

    // The engine is kept by reference and the callbacks built below capture the run itself, so the
    // engine must outlive the run and the run must outlive the session it opens.
    SyncRun(SyncEngine& service, bool automatic, sync::TransferProgress onProgress,
            std::optional<sync::AutoTriggerSource> source, std::optional<sync::SyncConflictResolution> resolution)
        : s(service), automatic(automatic), onProgress(std::move(onProgress)), source(source), resolution(resolution)
    {}
    // Freeing the rows of a large ledger takes time, so the last reference is handed to a pool
    // thread here as well.
    ~SyncRun() { releaseInBackground(std::move(tables)); }
    SyncRun(const SyncRun&) = delete;
    SyncRun& operator=(const SyncRun&) = delete;

    SyncEngine& s;
    const bool automatic;
    const sync::TransferProgress onProgress;
    // The transfer reported through onProgress ended; what follows (the
    // archive's checks, the replacement, the head) has no measure, so the
    // caller's bar turns indeterminate (0 of 0) instead of standing full.
    void transferEnded() const
    {
        if (onProgress)
            onProgress(0, 0);
    }
    const std::optional<sync::AutoTriggerSource> source;
    const std::optional<sync::SyncConflictResolution> resolution;

    sync::CloudSyncSettings settings{QString(), QString()};
    // Shared ownership: the run keeps the store alive for the whole session and also passes it to
    // the conflict and backup helpers. The raw session pointer below is set by runBody and is
    // meant for use inside that session's body.
    std::shared_ptr<sync::CloudBackupStore> target;
    qint64 archiveIntervalMs = 24 * kSyncRunHourMs;
    bool includeAttachments = true;

    // The store bound to the run's session.
    SyncStore* session = nullptr;

    // The attempt's state.
    sync::LocalSyncCursor cursor;
    // Its writeGen is the reference point of the attempt: reads of local rows and the replacing
    // transaction compare the database's current generation with it. Its own tables are moved out
    // in attempt(), so code further down must take rows from sharedLocalTables or
    // ensureLocalTables.
    LocalSyncSnapshotSummary summary;
    std::shared_ptr<const archive::SnapshotRows> tables;

    // Such a run is kept short: it does not archive a conflict, merge after a raced push or do the
    // clean-up after a push. A run that reports a divergence this way gives an empty outcome.
    bool isExitRun() const { return automatic && source == sync::AutoTriggerSource::exit; }

    // ---- store selection and the attempt loop ----

    QCoro::Task<std::optional<sync::CloudSyncOutcome>> run()
    {
        co_await s.frame().ensureSandboxSelfHealedOnce();
        // The settings and the selected backend's configuration in one read.
        const CloudSyncSelection selection = co_await s.frame().getCloudSyncSelection();
        settings = selection.settings;
        qint64 intervalHours = 24;
        // Both usable backends fill the same three things, the target, the interval and whether
        // backups include images, so the rest of the run does not care which one was chosen. A
        // missing or incomplete configuration throws here, before a session is opened.
        switch (settings.backend()) {
        case sync::CloudBackendType::none:
            throw Failure(FailureCode::validation,
                          QStringLiteral("尚未启用云同步通道，请先选择 WebDAV 或 S3 对象存储"));
        case sync::CloudBackendType::webdav: {
            const sync::WebDavConfig& config = selection.webDav;
            if (!config.isConfigured())
                throw Failure(FailureCode::validation, QStringLiteral("WebDAV 未配置，无法执行多端同步"));
            target = s.frame().webDavTargetFor(config);
            intervalHours = config.autoBackupIntervalHours;
            includeAttachments = config.includeAttachments;
            break;
        }
        case sync::CloudBackendType::s3: {
            const sync::S3Config& config = *selection.s3;
            if (!config.isConfigured())
                throw Failure(FailureCode::validation, QStringLiteral("S3 对象存储未配置，无法执行多端同步"));
            target = s.frame().s3TargetFor(config);
            intervalHours = config.autoBackupIntervalHours;
            includeAttachments = config.includeAttachments;
            break;
        }
        }
        // A zero or negative interval falls back to 24 hours. 6 hours gives 21,600,000 ms; 0 gives
        // 86,400,000 ms.
        archiveIntervalMs = (intervalHours > 0 ? intervalHours : 24) * kSyncRunHourMs;

        s.countSyncSession();
        // The session body returns no value, so the outcome travels through this shared holder.
        // The body captures it by value, which keeps it valid for as long as the store holds on to
        // the body.
        auto result = std::make_shared<std::optional<sync::CloudSyncOutcome>>();
        sync::CloudSyncObjectStoreHeadExtension::SessionBody body =
            [this, result](sync::CloudSyncObjectStoreHeadExtension& session) -> QCoro::Task<> {
            *result = co_await runBody(&session);
        };
        co_await target->runSession(std::move(body));
        std::optional<sync::CloudSyncOutcome> out = *result;
        co_return out;
    }

    // Fetching pending images comes once, ahead of the loop, so the local summary of the first
    // attempt is computed after it. Each attempt then starts from a newly read cursor and summary;
    // nothing decided by a raced attempt is carried over except the local rows, which attempt()
    // replaces.
    QCoro::Task<std::optional<sync::CloudSyncOutcome>> runBody(SyncStore* store)
    {
        session = store;
        co_await s.tryHydratePendingRemoteAttachmentsInSession(store);
        for (int retries = 0;; ++retries) {
            bool raced = false;
            std::optional<sync::CloudSyncOutcome> outcome;
            try {
                outcome = co_await attempt(store);
            } catch (const LocalWriteRaceRetrySignal&) {
                // Only the race signal is turned into a retry. Other exceptions pass through the
                // loop and end the run.
                raced = true;
            }
            if (!raced)
                co_return outcome;
            // The cached digest belongs to the rows as they were before the write that caused the
            // race. Without this the next summary could pair an old digest with new rows.
            s.invalidateLocalTableDigestCache();
            if (retries >= kMaxLocalWriteRetries)
                throw Failure(FailureCode::conflict,
                              QStringLiteral("同步期间本地账本持续写入，已中止覆写以保护新账单，请稍后重试"));
        }
    }

    // Control flow of one try: cursor, local summary, optional conditional read, remote state,
    // decision, action. The race signal may come out of the steps that touch local rows and is
    // caught in runBody.
    QCoro::Task<std::optional<sync::CloudSyncOutcome>> attempt(SyncStore* store)
    {
        const QString fingerprint = store->targetFingerprint();
        cursor = co_await s.getSyncCursor();
        // Revisions and entity tags only mean something for the store they came from. When the
        // cursor names another store it is replaced by an initial one in memory, so the decision
        // treats this store as not yet synchronised. A cursor without a fingerprint is kept as it
        // is. Nothing is stored here; the new fingerprint is persisted by whichever action saves a
        // cursor.
        if (!jsontext::isBlank(cursor.targetFingerprint) && *cursor.targetFingerprint != fingerprint) {
            cursor = sync::LocalSyncCursor::initial();
            cursor.targetFingerprint = fingerprint;
        }
        summary = co_await s.computeLocalSyncSnapshotSummary();
        // The summary's rows move into the run: copying a large ledger would
        // hold up the loop.
        releaseInBackground(std::move(tables));
        // A summary may come without rows, and then the pointer is null and sharedLocalTables
        // reads them on first need. The reset afterwards matters because a moved-from optional
        // still counts as holding a value.
        tables = summary.tables ? std::make_shared<const archive::SnapshotRows>(std::move(*summary.tables)) : nullptr;
        summary.tables.reset();
        const std::optional<QString> cursorEtag = SyncEngine::sanitizeHeadEtag(cursor.lastRemoteHeadEtag);

        // The not-modified fast path of an unchanged device.
        std::optional<sync::ConditionalGetResult> prefetched;
        // All of these must hold, because a "not modified" answer only proves the remote is
        // unchanged, not that the device is. A manual run, a chosen resolution, a recorded
        // conflict file, a full local replacement or a digest that differs from the last
        // synchronised one each sends the run down the full path.
        if (automatic && !resolution && cursorHasSyncBase(cursor) && !cursor.localFullReplaceSinceLastSync
            && jsontext::isBlank(cursor.lastConflictFileName) && cursorEtag
            && lowerTrimmedOf(cursor.lastSyncedDataSha256) == summary.dataSha256.toLower()) {
            const sync::ConditionalGetResult read =
                co_await store->getObjectConditional(sync::kSyncHeadPath, *cursorEtag);
            if (read.notModified) {
                const sync::CloudSyncOutcome upToDate;
                co_return upToDate;
            }
            // The head did change, and its bytes are already here. Passing them on saves
            // inspectRemoteSyncState a second request for the same object.
            prefetched = read;
        }

        const RemoteSyncState state = co_await inspectRemoteSyncState(store, prefetched);
        const sync::SyncDecision decision =
            sync::decideSyncAction(cursor, state.legacyFormat, state.orphanBytes.has_value(), summary.isFreshSeed,
                                   state.fallbackRevision(), summary.dataSha256, state.head, resolution);
        // Each action re-reads or re-tests what it depends on, since both sides can change between
        // this decision and the moment it is carried out.
        switch (decision.action) {
        case sync::SyncActionType::noOp: co_return co_await doNoOp(store, state, cursorEtag);
        case sync::SyncActionType::fastForwardCursor: co_return co_await doFastForward(store, state, cursorEtag);
        case sync::SyncActionType::pullRemote: co_return co_await doPull(store, state);
        case sync::SyncActionType::pushLocal: co_return co_await doPush(store, state);
        case sync::SyncActionType::conflict: co_return co_await doConflict(store, state, decision);
        }
        co_return std::nullopt;
    }

    // ---- local rows, guarded by the write generation ----

    // The local rows of the summary's write generation, shared with the run;
    // throws LocalWriteRaceRetrySignal when a write came in between.
    QCoro::Task<std::shared_ptr<const archive::SnapshotRows>> sharedLocalTables()
    {
        const qint64 generation = summary.writeGen;
        const db::AppDatabase* raw = s.database().get();
        // Rows already held are reused only while the generation still equals the summary's;
        // otherwise they no longer match the digest the decision was based on. For example, rows
        // taken at generation 40 are refused once the database stands at 41.
        if (tables) {
            if (raw->writeGeneration() != generation)
                throw LocalWriteRaceRetrySignal{};
            co_return tables;
        }
        // The generation is tested again inside the read, next to the export, because a write may
        // get in while the read waits its turn. A null result carries the mismatch out of the
        // callback, and the caller turns it into the retry signal.
        auto read = [raw, generation](db::Connection& c) -> std::shared_ptr<const archive::SnapshotRows> {
            if (raw->writeGeneration() != generation)
                return nullptr;
            return std::make_shared<const archive::SnapshotRows>(archive::exportAll22Tables(c));
        };
        std::shared_ptr<const archive::SnapshotRows> rows = co_await s.database()->read(std::move(read));
        if (!rows)
            throw LocalWriteRaceRetrySignal{};
        // Kept for the rest of the attempt, so later callers share one export instead of reading
        // the tables again.
        tables = rows;
        co_return rows;
    }

    // A copy of the same rows, for the callers that keep or change them.
    QCoro::Task<archive::SnapshotRows> ensureLocalTables()
    {
        const std::shared_ptr<const archive::SnapshotRows> rows = co_await sharedLocalTables();
        archive::SnapshotRows out = *rows;
        co_return out;
    }

    // Hands over a way to get the rows instead of the rows themselves: nothing is read or copied
    // until the callee invokes it. The closure holds the run's address, so it must not be kept
    // beyond the run. A call may end in the retry signal.
    SyncEngine::SyncTableLoader tableLoader()
    {
        return [this]() -> QCoro::Task<archive::SnapshotRows> { co_return co_await ensureLocalTables(); };
    }

    // ---- the remote state ----

    QCoro::Task<RemoteSyncState> inspectRemoteSyncState(SyncStore* store,
                                                        std::optional<sync::ConditionalGetResult> prefetched)
    {
        // Prefetched bytes come from the fast path of attempt(). The race tests in push, merge and
        // republishing pass nothing and so always read the head anew, which is their whole point.
        sync::ConditionalGetResult read;
        if (prefetched)
            read = *prefetched;
        else
            read = co_await store->getObjectConditional(sync::kSyncHeadPath);
        RemoteSyncState state;
        // No head does not mean an empty remote: an upload may have stopped between the archive
        // and the head, or an older layout may be in use. The search below finds such a snapshot,
        // so that a push can archive it first and a pull can use it.
        if (!read.bytes) {
            auto [bytes, revision] = co_await findOrphanOrLegacyRemoteDb(store);
            state.orphanBytes = bytes;
            state.orphanRevision = revision;
            co_return state;
        }
        // Unparsable text and JSON that is not an object are both reported as corrupt data.
        // Treating them as "no head" instead would let a push start a new history over an existing
        // one.
        const jsontext::Json document = jsontext::parseOrDiscarded(read.bytes->constBegin(), read.bytes->constEnd());
        if (document.is_discarded())
            throw Failure(FailureCode::corruptData, QStringLiteral("远端 sync/head.json 解析失败"));
        if (!document.is_object())
            throw Failure(FailureCode::corruptData, QStringLiteral("远端 sync/head.json 格式损坏"));
        if (sync::isLegacyCloudSyncHeadJson(document)) {
            state.legacyFormat = true;
            // Accepted only as an integer of at least 1. A revision of 0, "7" as text or 7.5
            // leaves legacyRevision empty, and the number from the archive's file name is used
            // instead.
            const auto revision = document.find("revision");
            if (revision != document.end() && revision->is_number_integer() && revision->get<qint64>() >= 1)
                state.legacyRevision = revision->get<qint64>();
            auto [bytes, orphanRevision] = co_await findOrphanOrLegacyRemoteDb(store);
            state.orphanBytes = bytes;
            // If the old head says 4 and the newest archive is named for 3, the result is 4.
            state.orphanRevision = state.legacyRevision ? state.legacyRevision : orphanRevision;
            co_return state;
        }
        // With a valid head the orphan fields stay empty, which is why doPush archives an orphan
        // only when no valid head was there.
        state.head = sync::CloudSyncHead::fromJson(document);
        state.headEtag = SyncEngine::sanitizeHeadEtag(read.etag);
        co_return state;
    }

    QCoro::Task<std::pair<std::optional<QByteArray>, std::optional<qint64>>>
    findOrphanOrLegacyRemoteDb(SyncStore* store)
    {
        const QSet<QString> names = co_await store->listRelativeFileNames(sync::kSyncRevisionsDir);
        std::vector<std::pair<qint64, QString>> revisions;
        // Names that do not parse as a revision file are passed over, so foreign files in the
        // directory neither fail the search nor take part in it.
        for (const QString& name : names) {
            if (const auto parsed = sync::parseSyncRevisionFileName(name))
                revisions.emplace_back(parsed->revision, name);
        }
        std::pair<std::optional<QByteArray>, std::optional<qint64>> out;
        if (!revisions.empty()) {
            // Pairs compare by revision number first, so 12 beats 7 even though "7" sorts after
            // "1" as text. Two archives of the same revision are told apart by name, which makes
            // the choice repeatable.
            const auto newest = std::max_element(revisions.begin(), revisions.end());
            const std::optional<QByteArray> bytes =
                co_await store->getObjectOrNull(sync::kSyncRevisionsDir + QLatin1Char('/') + newest->second);
            // The file may vanish between the listing and the read. Only the newest archive is
            // tried; an older revision is not silently used in its place, and the search goes on
            // to the old single-file location.
            if (bytes) {
                out = {bytes, newest->first};
                co_return out;
            }
        }
        // A snapshot found here carries no revision, so its second half stays empty. Both halves
        // are empty when this file is absent too.
        out.first = co_await store->getObjectOrNull(sync::kSyncLegacyDatabasePath);
        co_return out;
    }

    // ---- the five actions ----

    QCoro::Task<std::optional<sync::CloudSyncOutcome>> doNoOp(SyncStore* store, RemoteSyncState state,
                                                              std::optional<QString> cursorEtag)
    {
        // Checking for a lost archive costs an extra request, so automatic runs leave it to the
        // ones the user starts.
        if (!automatic && state.head)
            co_await selfHealMissingRemoteSnapshotIfNeeded(store, *state.head);
        // Data that already match may still lack the stored base a later merge needs as its common
        // ancestor. The head's revision is recorded with it.
        if (state.head)
            co_await s.ensureSyncBaseSavedIfMissing(summary.attChecksums, summary.dataSha256, tableLoader(),
                                                    state.head->revision(), store->targetFingerprint());
        // The tag of the head just read is preferred; the cursor's tag fills in when the read gave
        // none.
        const std::optional<QString> etag = state.headEtag ? state.headEtag : cursorEtag;
        // Saving is skipped when it would change nothing. Matching data settle an earlier
        // conflict, so its three fields are cleared here; otherwise the recorded conflict file
        // would keep switching off the fast path in attempt().
        if (cursorHasConflictRecord(cursor) || etag != cursor.lastRemoteHeadEtag) {
            sync::LocalSyncCursor saved = cursor;
            saved.targetFingerprint = store->targetFingerprint();
            if (etag)
                saved.lastRemoteHeadEtag = etag;
            saved.lastConflictFileName.reset();
            saved.lastConflictSha256.reset();
            saved.lastConflictSummaryJson.reset();
            co_await s.saveSyncCursor(saved, settings);
        }
        sync::CloudSyncOutcome outcome;
        outcome.head = state.head;
        co_return outcome;
    }

    // For the case where only the cursor lags behind: local rows and remote archive stay as they
    // are. The head is dereferenced without a test, so this action requires that one was read.
    QCoro::Task<std::optional<sync::CloudSyncOutcome>> doFastForward(SyncStore* store, RemoteSyncState state,
                                                                     std::optional<QString> cursorEtag)
    {
        if (!automatic)
            co_await selfHealMissingRemoteSnapshotIfNeeded(store, *state.head);
        co_await s.ensureSyncBaseSavedIfMissing(summary.attChecksums, summary.dataSha256, tableLoader(),
                                                state.head->revision(), store->targetFingerprint());
        // Built from scratch instead of copied, so a conflict record or a full-replacement mark of
        // the old cursor is not carried over.
        sync::LocalSyncCursor saved;
        saved.lastSyncedRevision = state.head->revision();
        saved.lastSyncedDataSha256 = summary.dataSha256;
        saved.lastSyncedAtMs = s.nowMs();
        saved.targetFingerprint = store->targetFingerprint();
        saved.lastRemoteHeadEtag = state.headEtag ? state.headEtag
            : cursorEtag                          ? cursorEtag
                                                  : cursor.lastRemoteHeadEtag;
        co_await s.saveSyncCursor(saved, settings);
        sync::CloudSyncOutcome outcome;
        outcome.head = state.head;
        co_return outcome;
    }

    QCoro::Task<std::optional<sync::CloudSyncOutcome>> doPull(SyncStore* store, RemoteSyncState state)
    {
        // Choosing the cloud's version discards local rows, so a protection copy is made first. It
        // is skipped for a freshly seeded database, and when the digest recorded with the last
        // conflict equals the present one, since that same data were already dealt with when the
        // conflict was recorded.
        if (resolution == sync::SyncConflictResolution::useRemote && !summary.isFreshSeed
            && lowerTrimmedOf(cursor.lastConflictSha256) != summary.dataSha256.toLower()) {
            const archive::SnapshotRows rows = co_await ensureLocalTables();
            co_await s.restoreJob().archiveLocalSnapshotAsConflictProtection(summary.attChecksums, rows, settings,
                                                                             target, target, state.head);
        }
        // A valid head takes precedence; the orphan path is for a remote without one.
        if (state.head)
            co_return co_await executeSyncPull(store, *state.head, state.headEtag);
        if (!state.orphanBytes)
            throw Failure(FailureCode::storageUnavailable,
                          QStringLiteral("云端旧版同步快照缺失，请使用本机覆盖推送或从历史备份恢复"));
        // A snapshot from the old single-file location has no revision of its own and is pulled as
        // revision 1.
        co_return co_await executeOrphanRemotePull(store, state.fallbackRevision().value_or(1), *state.orphanBytes);
    }

    QCoro::Task<std::optional<sync::CloudSyncOutcome>> doPush(SyncStore* store, RemoteSyncState state)
    {
        // The snapshot without a valid head is archived before the push, because the push is about
        // to publish a head that points elsewhere.
        if (state.orphanBytes)
            co_await s.restoreJob().archiveOrphanRemoteSnapshotIfNeeded(target, *state.orphanBytes);
        // The rows are fetched through the generation test, so a ledger changed since the summary
        // stops here, before anything of the push is uploaded.
        std::shared_ptr<const archive::SnapshotRows> rows = co_await sharedLocalTables();
        co_return co_await executeSyncPush(store, state, std::move(rows));
    }

    QCoro::Task<std::optional<sync::CloudSyncOutcome>> doConflict(SyncStore* store, RemoteSyncState state,
                                                                  sync::SyncDecision decision)
    {
        // An exit run never archives or merges: it reports that nothing ran.
        if (isExitRun() && !resolution)
            co_return std::nullopt;
        // A base another device overwrote is no ancestor: no merge.
        const bool mayMerge = !resolution && state.head && !state.legacyFormat && cursorHasSyncBase(cursor)
            && !cursor.localFullReplaceSinceLastSync && !decision.baseOverwritten;
        // Without a common ancestor a merge cannot tell an addition on one side from a deletion on
        // the other. All such cases end in a report that keeps both sides for the user to choose
        // from.
        if (!mayMerge)
            co_return co_await reportConflict(state.head, state.orphanBytes);
        // The head may already contain this very local state, merged and published by this device
        // in a run that did not get as far as applying it locally. Pulling then completes that
        // run; merging again would publish another revision for the same changes.
        if (state.head->hasCommittedMergeForLocalSha(cursor.lastSyncedRevision, settings.deviceId(),
                                                     summary.dataSha256))
            co_return co_await executeSyncPull(store, *state.head, state.headEtag);
        co_return co_await mergeOrReport(store, state.head, state.headEtag, state.orphanBytes);
    }

    // Takes its own copy of the rows through the generation test, so the copy kept for the
    // conflict is the data the digest describes.
    QCoro::Task<std::optional<sync::CloudSyncOutcome>> reportConflict(std::optional<sync::CloudSyncHead> head,
                                                                      std::optional<QByteArray> orphanBytes)
    {
        const archive::SnapshotRows rows = co_await ensureLocalTables();
        std::optional<sync::CloudSyncOutcome> outcome =
            co_await s.restoreJob().preserveConflictAndReport(target, cursor, summary.isFreshSeed, summary.attChecksums,
                                                              summary.dataSha256, rows, orphanBytes, head, settings);
        co_return outcome;
    }

    // ---- push ----

    QCoro::Task<std::optional<sync::CloudSyncOutcome>>
    executeSyncPush(SyncStore* store, RemoteSyncState decided, std::shared_ptr<const archive::SnapshotRows> shared)
    {
        // This frame can be the rows' last holder (the run may let go of its
        // own first): a large ledger's rows are freed on a pool thread, not
        // on the loop.
        struct ReleasedOffLoop {
            std::shared_ptr<const archive::SnapshotRows>& rows;
            ~ReleasedOffLoop() { releaseInBackground(std::move(rows)); }
        } released{shared};
        // Refers into the object that `shared` owns, so `shared` must not be moved from or reset
        // while this is in use. The guard above releases it when the frame ends.
        const archive::SnapshotRows& rows = *shared;
        const bool force = resolution == sync::SyncConflictResolution::useLocal;
        const std::optional<sync::CloudSyncHead>& seenHead = decided.head;

        // 1–2. Images the head does not hold yet go first.
        QMap<QString, QString> uploads; // object name -> archive path
        // Keyed by object name, so two archive paths that yield the same name cause one upload.
        // The first path met stands for the object when its bytes are read from disk.
        for (auto it = summary.attChecksums.cbegin(); it != summary.attChecksums.cend(); ++it) {
            const QString object = sync::buildAttachmentObjectName(it.key(), it.value());
            if (!uploads.contains(object))
                uploads.insert(object, it.key());
        }
        if (!uploads.isEmpty()) {
            QSet<QString> known;
            std::optional<QSet<QString>> listed;
            // Without a head there is no list to go by, and a forced push does not take the head's
            // word for it: the directory is listed, and a name the head mentions counts as present
            // only if it is really there. If the head lists A and B but only A is found, B is
            // uploaded again.
            if (!seenHead || force) {
                listed = co_await store->listRelativeFileNames(sync::kSyncAttachmentsDir);
                if (seenHead) {
                    for (const QString& name : seenHead->attachmentFiles()) {
                        if (listed->contains(name))
                            known.insert(name);
                    }
                }
            } else {
                // The ordinary push relies on the head's own list, which spares a listing. Images
                // the head does not name are handled one by one below.
                for (const QString& name : seenHead->attachmentFiles())
                    known.insert(name);
            }
            for (auto it = uploads.cbegin(); it != uploads.cend(); ++it) {
                if (known.contains(it.key()))
                    continue;
                const QString objectPath = sync::kSyncAttachmentsDir + QLatin1Char('/') + it.key();
                // The bytes go up whenever this device has the file. That must be finished before
                // the head is published, because other devices download the images a head names.
                if (summary.allDiskAttChecksums.contains(it.value())) {
                    const QByteArray bytes = co_await s.archives().readSingleLocalAttachmentBytes(it.value());
                    co_await store->putObject(objectPath, bytes, sync::kOctetStream);
                    continue;
                }
                // A row can refer to an image that was not downloaded to this device yet. It can
                // be published only if the remote already holds the object; otherwise the push
                // stops, and no head is written that names an image nobody can fetch.
                bool present = false;
                if (listed)
                    present = listed->contains(it.key());
                else
                    present = (co_await store->headObject(objectPath)).has_value();
                if (!present)
                    throw Failure(FailureCode::storageUnavailable,
                                  QStringLiteral("待同步账单引用的云端附件尚未就绪（") + it.value()
                                      + QStringLiteral("），请检查网络后重试"));
            }
        }

        // The data-only archive.
        const qint64 packedAt = s.nowMs();
        const archive::AttachmentBytes noImages;
        // Images are stored as objects of their own, so the archive is packed without them. The
        // packing time is reused for the head and the cursor, which keeps the two equal for this
        // revision.
        const archive::PackedZorvelBackup packed =
            co_await s.archives().packArchiveOffloaded(noImages, packedAt, false, shared);

        // 4–5. The race test against a fresh read.
        const RemoteSyncState fresh = co_await inspectRemoteSyncState(store, std::nullopt);
        // Uploading images and packing take time, and another device may publish meanwhile. A
        // forced push skips the test because the user has already chosen the local version over
        // whatever is there.
        if (!force) {
            bool raced = fresh.legacyFormat;
            // Nothing valid was there at decision time, yet a head or a snapshot is there now.
            if (!seenHead && (fresh.head || fresh.orphanBytes))
                raced = true;
            // Revision and digest must both match. Seen 7 and found 8 is a race, and so is 7 with
            // a different digest, which happens when two devices publish the same number.
            if (seenHead
                && (!fresh.head || fresh.head->revision() != seenHead->revision()
                    || fresh.head->dataSha256() != seenHead->dataSha256()))
                raced = true;
            if (raced)
                co_return co_await handleRacedPushState(packed.bytes, rows, fresh);
        }

        // 6–7. The revision archive.
        const qint64 base = fresh.head ? fresh.head->revision()
            : seenHead                 ? seenHead->revision()
                                       : fresh.legacyRevision.value_or(decided.fallbackRevision().value_or(0));
        // The newest known number plus one. A head at 9 gives 10; with no head, an old-format
        // revision of 4 gives 5; an empty remote gives 1. A forced push also counts up from the
        // head just read, so it does not reuse a number already taken.
        const qint64 revision = base + 1;
        const QString revisionPath = sync::buildCloudSyncRevisionPath(summary.dataSha256, revision);
        // The archive must be complete before the head names it. If the run stops in between, the
        // old head still points at its own archive, and the new file is merely unreferenced.
        co_await store->putObject(revisionPath, packed.bytes, sync::kOctetStream, onProgress);
        transferEnded();

        // 8–9. The head, last.
        const std::optional<sync::CloudSyncHead> previous = fresh.head ? fresh.head : seenHead;
        sync::CloudSyncHeadFields fields;
        fields.revision = revision;
        fields.dataSha256 = summary.dataSha256;
        fields.databasePath = revisionPath;
        fields.updatedAtMs = packedAt;
        fields.deviceId = settings.deviceId();
        fields.deviceName = settings.deviceName();
        fields.recordCount = qint64(rows.records.size());
        // The map's keys are the object names in sorted order, without repeats. The manifest below
        // keeps one entry for each archive path instead, so two paths sharing an object still
        // appear there separately.
        fields.attachmentFiles = uploads.keys();
        sync::OrderedDigests manifest;
        for (auto it = summary.attChecksums.cbegin(); it != summary.attChecksums.cend(); ++it)
            manifest.emplace_back(it.key(), it.value());
        fields.attachmentManifest = manifest;
        const sync::SyncRevisionHistoryEntry entry(summary.dataSha256, settings.deviceId(), revision);
        fields.recentRevisions = sync::appendSyncRevisionHistory(
            previous ? previous->recentRevisions() : std::vector<sync::SyncRevisionHistoryEntry>(), entry);
        // Marks this revision as a new start when it does not build on the previous data. Other
        // devices compare it with their own last synchronised revision: mergeAllowedAgainst
        // refuses a base older than the mark. Otherwise the earlier mark is carried forward
        // unchanged, so a device that was away for several revisions still sees it.
        if (force || !previous || cursor.localFullReplaceSinceLastSync)
            fields.lastNonIncrementalRevision = revision;
        else
            fields.lastNonIncrementalRevision = previous->lastNonIncrementalRevision();
        const sync::CloudSyncHead head(fields);
        // The tag lets the commit notice a head replaced since the fresh read. A forced push
        // leaves it empty, as it is meant to replace whatever is there.
        std::optional<QString> expectedEtag;
        if (!force)
            expectedEtag = fresh.headEtag ? fresh.headEtag : decided.headEtag;

        std::optional<CommittedSyncHead> committed;
        bool refused = false;
        try {
            committed = co_await s.commitSyncHeadSafely(head, revisionPath, store, expectedEtag);
        } catch (const Failure& failure) {
            if (failure.code() != FailureCode::conflict || force)
                throw;
            // Only noted here, because a coroutine may not await inside a catch handler. A forced
            // push, and failures other than a conflict, are passed on instead.
            refused = true;
        }
        if (refused) {
            // The head is read once more, since the one from the race test is now known to be out
            // of date. The packed bytes are still valid for the local data and are handed on.
            const RemoteSyncState after = co_await inspectRemoteSyncState(store, std::nullopt);
            co_return co_await handleRacedPushState(packed.bytes, rows, after);
        }

        // 10–11. Base and cursor.
        co_await s.writeSyncBaseSnapshot(summary.attChecksums, summary.dataSha256, packed.bytes, revision,
                                         store->targetFingerprint());
        // A new cursor object, so an old conflict record and the full-replacement mark end with
        // this push. It is saved after the base snapshot: a run that stops between the two leaves
        // the old cursor and does not claim a revision without a base.
        sync::LocalSyncCursor saved;
        saved.lastSyncedRevision = revision;
        saved.lastSyncedDataSha256 = summary.dataSha256;
        saved.lastSyncedAtMs = packedAt;
        saved.targetFingerprint = store->targetFingerprint();
        saved.lastRemoteHeadEtag = committed->etag;
        co_await s.saveSyncCursor(saved, settings);

        sync::CloudSyncOutcome outcome;
        outcome.status = sync::CloudSyncStatus::pushed;
        outcome.head = committed->head;
        // The data are published and the cursor is saved, so nothing essential is lost by leaving
        // here; the house-keeping waits for a later run.
        if (isExitRun())
            co_return outcome;

        // 12–13. Clean-up and the archive backup, best effort.
        const std::optional<QString> previousPath =
            previous ? std::optional<QString>(previous->databasePath()) : std::nullopt;
        // Runs after the cursor is saved and receives both paths, the one just replaced and the
        // new one. The previous path is absent on a first push.
        co_await s.pruneSupersededRemoteRevisionsBestEffort(revision, previousPath, revisionPath, store);
        co_await s.runLowFrequencyRemoteMaintenanceIfNeeded(committed->head, packedAt, store);
        if (settings.archiveBackupAfterSync())
            outcome.archiveFileName = co_await s.archives().maybeCreateSyncArchiveBackup(
                archiveIntervalMs, target.get(), includeAttachments, shared, packedAt);
        co_return outcome;
    }

    // Handles a push that found the remote changed, either in the test before the upload or when
    // the head was refused. Tried in order: adopt a head with the same data, give up silently at
    // exit, merge, and finally report a conflict.
    QCoro::Task<std::optional<sync::CloudSyncOutcome>>
    handleRacedPushState(QByteArray packedBytes, archive::SnapshotRows rows, RemoteSyncState fresh)
    {
        // The same store the callers use; runBody recorded it for the session.
        SyncStore* store = session;
        // Somebody published exactly the data this device was about to push. No conflict exists
        // then: the archive packed here serves as the base, and the cursor takes over the remote's
        // revision, for example 8 where this device had 7.
        if (fresh.head && fresh.head->dataSha256() == summary.dataSha256.toLower()) {
            co_await s.writeSyncBaseSnapshot(summary.attChecksums, summary.dataSha256, packedBytes,
                                             fresh.head->revision(), store->targetFingerprint());
            sync::LocalSyncCursor::Change change;
            change.lastSyncedRevision = fresh.head->revision();
            change.lastSyncedDataSha256 = summary.dataSha256;
            change.lastSyncedAtMs = s.nowMs();
            change.targetFingerprint = store->targetFingerprint();
            change.localFullReplaceSinceLastSync = false;
            change.clearConflictRecord = true;
            sync::LocalSyncCursor saved = cursor.copyWith(change);
            // Assigned directly, so that a head read without a tag also replaces the old one. A
            // tag left over from an earlier head would not belong to the revision recorded next to
            // it.
            saved.lastRemoteHeadEtag = fresh.headEtag;
            co_await s.saveSyncCursor(saved, settings);
            sync::CloudSyncOutcome outcome;
            outcome.head = fresh.head;
            co_return outcome;
        }
        if (isExitRun())
            co_return std::nullopt; // a divergence at exit: nothing ran
        // The same conditions under which doConflict allows a merge, tested against the head as it
        // is now. Whether that head is a new start since the last synchronisation is tested in
        // mergeOrReport.
        if (fresh.head && !fresh.legacyFormat && cursorHasSyncBase(cursor) && !cursor.localFullReplaceSinceLastSync)
            co_return co_await mergeOrReport(store, fresh.head, fresh.headEtag, fresh.orphanBytes);
        std::optional<sync::CloudSyncOutcome> outcome = co_await s.restoreJob().preserveConflictAndReport(
            target, cursor, false, summary.attChecksums, summary.dataSha256, rows, fresh.orphanBytes, fresh.head,
            settings);
        co_return outcome;
    }

    // ---- pull ----

    // Whether another device replaced the cloud's data as a new start after
    // the revision this device last synchronised, and the user did not ask
    // for the cloud's version.
    bool overwrittenSinceLastSync(const sync::CloudSyncHead& head) const
    {
        // Last synchronised at 5, new start at 8 and a head written by another device gives true.
        // At 8 or later this device has already seen the new start. A head without the mark gives
        // false. The device compared is the writer of the present head.
        const std::optional<qint64> restart = head.lastNonIncrementalRevision();
        return resolution != sync::SyncConflictResolution::useRemote && cursorHasSyncBase(cursor) && restart
            && *restart > cursor.lastSyncedRevision && head.deviceId() != settings.deviceId();
    }

    QCoro::Task<std::optional<sync::CloudSyncOutcome>> executeSyncPull(SyncStore* store, sync::CloudSyncHead head,
                                                                       std::optional<QString> headEtag)
    {
        // 1–2. The archive, verified before anything local changes.
        const QByteArray bytes = co_await store->getObject(head.databasePath(), onProgress);
        transferEnded();
        const archive::VerifiedZorvelArchive verified =
            co_await s.unpackAndVerifyArchiveOffloaded(bytes, head.recordCount());
        // Archive path to digest, as the head resolves its images. The map serves as part of the
        // digest check, as the target state for staging and as the attachment half of the new
        // base.
        archive::AttachmentDigests remoteChecksums;
        for (const sync::SyncAttachmentDescriptor& d : head.resolvedAttachments())
            remoteChecksums.insert(d.archivePath, d.sha256);
        // Decoding and validating the rows of a large ledger takes seconds:
        // a pool thread does it, and digests the tables with the head's
        // images (the document never reaches the loop's thread).
        auto decode = [tables = verified.tables, remoteChecksums, observer = s.digestObserver()]() {
            // The decoded rows and the digest stay together in one shared object, so passing them
            // back to the loop's thread copies a pointer and not the ledger.
            auto out = std::make_shared<DecodedPullTables>();
            out->rows = archive::parseAndValidateAll22Tables(tables, nullptr, true);
            if (observer)
                observer(QThread::currentThread());
            // The digest covers the tables and the images of the head. Rows alone could match
            // while the head lists other images, and the check further down would miss that.
            const QByteArray attachmentsText = sync::canonicalSyncAttachmentsText(remoteChecksums);
            out->digest = sync::syncDigestOfCanonicalTexts(tables.canonicalSyncTablesText(), attachmentsText);
            return std::shared_ptr<const DecodedPullTables>(std::move(out));
        };
        std::shared_ptr<const DecodedPullTables> decoded = co_await runInBackground(std::move(decode));
        // Shares ownership with `decoded` but points at its rows, so the rows stay valid for the
        // database write however long that holds on to them.
        const std::shared_ptr<const archive::ValidatedDatabaseRows> rows(decoded, &decoded->rows);

        // 3–4. The images whose content is not on disk, each checked.
        QMap<QString, QString> localByContent;
        // Looks images up by content: a file already present under another path need not be
        // downloaded. When several paths have the same content, the last one in path order is
        // kept, and either would do.
        for (auto it = summary.allDiskAttChecksums.cbegin(); it != summary.allDiskAttChecksums.cend(); ++it)
            localByContent.insert(it.value().toLower(), it.key());
        archive::AttachmentBytes downloads;
        QMap<QString, QByteArray> downloadCache;
        // One content is downloaded once even if several paths use it: the cache holds it by
        // digest, while `downloads` gets an entry for each path. Bytes that do not give the
        // expected digest stop the pull before anything local changes.
        for (const sync::SyncAttachmentDescriptor& d : head.resolvedAttachments()) {
            if (localByContent.contains(d.sha256))
                continue;
            if (!downloadCache.contains(d.sha256)) {
                const QByteArray image =
                    co_await store->getObject(sync::kSyncAttachmentsDir + QLatin1Char('/') + d.objectName);
                if (backup::sha256Hex(image) != d.sha256)
                    throw Failure(FailureCode::corruptData,
                                  QStringLiteral("远端同步附件哈希校验失败（") + d.objectName
                                      + QStringLiteral("），已拒绝拉取覆盖"));
                downloadCache.insert(d.sha256, image);
            }
            downloads.insert(d.archivePath, downloadCache.value(d.sha256));
        }

        // The tables and images must give the head's digest.
        if (decoded->digest != head.dataSha256())
            throw Failure(FailureCode::remoteUnavailable,
                          QStringLiteral("远端同步快照正在更新或校验不一致，请稍后重试"));

        // Stage what differs on disk.
        std::optional<AttachmentStagingDirs> dirs;
        std::optional<IncrementalAttachmentStaging> staged;
        std::exception_ptr error;
        std::optional<sync::CloudSyncOutcome> outcome;
        // The error is collected instead of thrown, so that the staging directory below is removed
        // on failure as well as on success. The closure is a temporary, but it lives until the
        // awaited expression ends, so its captures by reference stay valid.
        error = co_await db::awaitedErrorOf([&]() -> QCoro::Task<> {
            // When the disk already holds exactly the head's images, nothing is staged. Both
            // optionals stay empty, and commitLocalChange then skips the swap.
            if (!SyncEngine::sameChecksumsMap(summary.allDiskAttChecksums, remoteChecksums)) {
                dirs = co_await s.prepareSiblingAttachmentStagingDir();
                staged = co_await s.stageIncrementalAttachmentsOnSameFs(downloads, remoteChecksums,
                                                                        summary.allDiskAttChecksums, localByContent,
                                                                        dirs->stagingDir, dirs->targetDir);
            }
            // 7–8. Cursor and the commit sequence.
            sync::LocalSyncCursor saved;
            saved.lastSyncedRevision = head.revision();
            saved.lastSyncedDataSha256 = head.dataSha256();
            saved.lastSyncedAtMs = s.nowMs();
            saved.targetFingerprint = store->targetFingerprint();
            saved.lastRemoteHeadEtag = SyncEngine::sanitizeHeadEtag(headEtag);
            co_await commitReplacement(rows, dirs, staged, remoteChecksums, head.dataSha256(), bytes, head.revision(),
                                       saved);
            sync::CloudSyncOutcome pulled;
            pulled.status = sync::CloudSyncStatus::pulled;
            pulled.head = head;
            // Tells the user that data synchronised earlier were replaced on another device. It is
            // evaluated with the cursor from before the pull, as `cursor` itself is not changed by
            // the commit.
            if (overwrittenSinceLastSync(head))
                pulled.overwrittenByDevice = head.deviceName();
            outcome = pulled;
        }());
        if (dirs && QDir(dirs->stagingDir).exists())
            QDir(dirs->stagingDir).removeRecursively();
        releaseInBackground(std::move(decoded));
        if (error)
            std::rethrow_exception(error);
        co_return outcome;
    }

    // ---- orphan pull ----

    // What an orphan snapshot's referenced images resolve to.
    struct OrphanAttachments {
        archive::AttachmentDigests remoteChecksums; // archive path -> digest
        archive::AttachmentBytes downloads; // verified bytes not on local disk
        QMap<QString, QByteArray> republish; // object name -> bytes held by the archive
        QStringList objectNames;
    };

    // Downloads (once per content) and verifies one image object; fails with
    // corruptData when its bytes do not give `digest`.
    QCoro::Task<QByteArray> downloadVerifiedAttachment(SyncStore* store, QString objectName, QString digest,
                                                       QMap<QString, QByteArray>* cache)
    {
        // Keyed by digest and not by object name, so the same content under two names is fetched
        // once. Bytes enter the cache only after the check, and a hit needs no second one.
        if (cache->contains(digest)) {
            QByteArray cached = cache->value(digest);
            co_return cached;
        }
        const QByteArray image = co_await store->getObject(sync::kSyncAttachmentsDir + QLatin1Char('/') + objectName);
        if (backup::sha256Hex(image) != digest)
            throw Failure(FailureCode::corruptData,
                          QStringLiteral("远端同步附件哈希校验失败（") + objectName
                              + QStringLiteral("），已拒绝拉取覆盖"));
        cache->insert(digest, image);
        co_return image;
    }

    // Resolves every image the orphan's tables reference: from the archive,
    // from its remote manifest, else by a unique object of the same file
    // name. Fails with conflict on a file-name collision or two contents of
    // one name, with corruptData for an image found nowhere.
    QCoro::Task<OrphanAttachments> resolveOrphanAttachments(SyncStore* store,
                                                            const archive::VerifiedZorvelArchive& verified,
                                                            const QMap<QString, QString>& localByContent)
    {
        // Only images the rows refer to are resolved. Sorting fixes the order of the requests and
        // of any failure reported.
        QStringList referenced = archive::extractReferencedAttachmentArchivePathsFromTables(verified.tables.toJson());
        referenced.sort();
        QMap<QString, QByteArray> inArchive;
        for (const auto& [path, bytes] : verified.attachments)
            inArchive.insert(path, bytes);
        QMap<QString, QString> archiveChecksums;
        // Digests are brought to lower case because they are compared with the lower-case keys of
        // localByContent.
        for (const auto& [path, digest] : verified.manifest.filesChecksum)
            archiveChecksums.insert(path, digest.toLower());
        QMap<QString, QString> manifestChecksums;
        for (const auto& [path, digest] : verified.manifest.remoteAttachmentManifest)
            manifestChecksums.insert(path, digest.trimmed().toLower());

        OrphanAttachments out;
        QMap<QString, QByteArray> cache;
        QMap<QString, QStringList> unresolved; // sanitised file name -> paths
        // Common tail for images that have to come from the remote: the digest is recorded in any
        // case, but bytes are fetched only when the content is not on disk. The parameters are
        // references, so a call must be awaited in the expression that makes it, as both callers
        // do.
        auto resolveRemote = [&](const QString& path, const QString& digest,
                                 const QString& objectName) -> QCoro::Task<> {
            out.remoteChecksums.insert(path, digest);
            out.objectNames.append(sync::buildAttachmentObjectName(path, digest));
            if (!localByContent.contains(digest))
                out.downloads.insert(path, co_await downloadVerifiedAttachment(store, objectName, digest, &cache));
        };
        // The sources are tried from the most to the least certain: bytes in the archive itself,
        // then a digest in its remote manifest, and last a search by file name, which must turn
        // out unique.
        for (const QString& path : referenced) {
            if (inArchive.contains(path)) {
                const QByteArray bytes = inArchive.value(path);
                // The archive's recorded digest is used when there is one; otherwise the digest of
                // the bytes themselves stands in.
                const QString digest = archiveChecksums.value(path, backup::sha256Hex(bytes));
                const QString object = sync::buildAttachmentObjectName(path, digest);
                out.remoteChecksums.insert(path, digest);
                out.objectNames.append(object);
                if (!localByContent.contains(digest))
                    out.downloads.insert(path, bytes);
                // Recorded even when the image is on local disk, since the remote may hold no
                // separate object for it. republishOrphan uploads these before it publishes a head
                // that names them.
                out.republish.insert(object, bytes);
            } else if (manifestChecksums.contains(path)) {
                const QString digest = manifestChecksums.value(path);
                co_await resolveRemote(path, digest, sync::buildAttachmentObjectName(path, digest));
            } else {
                unresolved[sync::sanitizeAttachmentBasename(path)].append(path);
            }
        }
        if (!unresolved.isEmpty()) {
            // The listing is needed only if something is still unresolved. It is sorted so that
            // the first object name for a digest does not depend on the order of the set.
            QStringList listed = (co_await store->listRelativeFileNames(sync::kSyncAttachmentsDir)).values();
            listed.sort();
            QMap<QString, QMap<QString, QString>> byName; // file name -> digest -> first object name
            for (const QString& name : listed) {
                sync::ParsedAttachmentObjectName parsed;
                // A name that is not in the attachment form makes the parser throw; such a file
                // cannot be a candidate and is skipped.
                try {
                    parsed = sync::parseAttachmentObjectName(name);
                } catch (const Failure&) {
                    continue;
                }
                // Repeated finds of one content under one file name collapse into a single entry,
                // so more than one entry means different contents. Content X twice gives one
                // candidate, X and Y give two and are refused below.
                QMap<QString, QString>& digests = byName[parsed.basename];
                if (!digests.contains(parsed.sha256))
                    digests.insert(parsed.sha256, name);
            }
            for (auto it = unresolved.cbegin(); it != unresolved.cend(); ++it) {
                const QString& path = it.value().first();
                // Two referenced paths with the same file name cannot be told apart by that name,
                // so either could be given the other's image. The pull fails instead of guessing.
                if (it.value().size() > 1)
                    throw Failure(FailureCode::conflict,
                                  QStringLiteral("远端孤立快照存在多处同名附件路径碰撞（") + it.key()
                                      + QStringLiteral("），为防止错配请从历史完整备份恢复"));
                const QMap<QString, QString> digests = byName.value(it.key());
                // More than one content leaves the choice open; none at all means the image is
                // lost. The two get different failure codes, conflict and corrupt data.
                if (digests.size() > 1)
                    throw Failure(FailureCode::conflict,
                                  QStringLiteral("远端孤立快照存在多份同名不同版本的附件（") + path
                                      + QStringLiteral("），为防止错配请从历史完整备份恢复"));
                if (digests.isEmpty())
                    throw Failure(FailureCode::corruptData,
                                  QStringLiteral("远端孤立快照缺少账单引用的附件（") + path
                                      + QStringLiteral("），请从历史完整备份恢复"));
                co_await resolveRemote(path, digests.firstKey(), digests.first());
            }
        }
        // Several paths may share one object, and the head should name it once.
        out.objectNames.sort();
        out.objectNames.removeDuplicates();
        co_return out;
    }

    // Pulls a snapshot found without a valid head (the newest revision
    // archive or the legacy database file) at `orphanRevision` (1 when below
    // 1) and, while the remote still has no valid head, republishes it under
    // one. Gives `pulled` with the head built for it; the republishing never
    // fails the pull.
    QCoro::Task<std::optional<sync::CloudSyncOutcome>> executeOrphanRemotePull(SyncStore* store, qint64 orphanRevision,
                                                                               QByteArray archiveBytes)
    {
        // Verification, decoding and the resolution of the images all come before staging, so a
        // damaged or incomplete orphan fails with the local data untouched.
        const archive::VerifiedZorvelArchive verified = co_await s.unpackAndVerifyArchiveOffloaded(archiveBytes);
        const archive::ValidatedDatabaseRows rows =
            archive::parseAndValidateAll22Tables(verified.tables, nullptr, true);
        QMap<QString, QString> localByContent;
        for (auto it = summary.allDiskAttChecksums.cbegin(); it != summary.allDiskAttChecksums.cend(); ++it)
            localByContent.insert(it.value().toLower(), it.key());
        const OrphanAttachments images = co_await resolveOrphanAttachments(store, verified, localByContent);

        std::optional<AttachmentStagingDirs> dirs;
        std::optional<IncrementalAttachmentStaging> staged;
        std::exception_ptr error;
        std::optional<sync::CloudSyncOutcome> outcome;
        // As in the ordinary pull, the error is held back until the callback is cleared and the
        // staging directory removed.
        error = co_await db::awaitedErrorOf([&]() -> QCoro::Task<> {
            if (!SyncEngine::sameChecksumsMap(summary.allDiskAttChecksums, images.remoteChecksums)) {
                dirs = co_await s.prepareSiblingAttachmentStagingDir();
                staged = co_await s.stageIncrementalAttachmentsOnSameFs(images.downloads, images.remoteChecksums,
                                                                        summary.allDiskAttChecksums, localByContent,
                                                                        dirs->stagingDir, dirs->targetDir);
            }
            const qint64 now = s.nowMs();
            // A head numbered 0 or lower would fail the test for a synchronised base later on, so
            // the lowest revision used is 1.
            const qint64 revision = orphanRevision < 1 ? 1 : orphanRevision;
            const QString digest = co_await s.computeDigestOffloaded(images.remoteChecksums, verified.tables.toJson());
            const QString revisionPath = sync::buildCloudSyncRevisionPath(digest, revision);
            // The snapshot is packed anew without images, because a published revision archive
            // holds rows only. The same bytes later serve as the local base and as the remote
            // archive.
            const archive::AttachmentBytes noImages;
            const archive::PackedZorvelBackup packed =
                co_await s.archives().packArchiveOffloaded(noImages, now, false, rows);

            sync::CloudSyncHeadFields fields;
            fields.revision = revision;
            fields.dataSha256 = digest;
            fields.databasePath = revisionPath;
            fields.updatedAtMs = now;
            fields.deviceId = settings.deviceId();
            fields.deviceName = settings.deviceName();
            fields.recordCount = qint64(rows.records.size());
            fields.attachmentFiles = images.objectNames;
            sync::OrderedDigests manifest;
            for (auto it = images.remoteChecksums.cbegin(); it != images.remoteChecksums.cend(); ++it)
                manifest.emplace_back(it.key(), it.value());
            fields.attachmentManifest = manifest;
            // The history starts here with a single entry: without a valid head there is no
            // earlier one to continue.
            fields.recentRevisions = {sync::SyncRevisionHistoryEntry(digest, settings.deviceId(), revision)};
            const sync::CloudSyncHead head(fields);

            // No entity tag is set, since there is no head yet to have one. republishOrphan adds
            // it once a head is committed or adopted.
            sync::LocalSyncCursor saved;
            saved.lastSyncedRevision = revision;
            saved.lastSyncedDataSha256 = digest;
            saved.lastSyncedAtMs = now;
            saved.targetFingerprint = store->targetFingerprint();

            // Installed before the commit, because commitLocalChange calls it near its end, while
            // the replacement still counts as in progress. What it needs is captured by value, and
            // the closure stays in the member until the commit has returned.
            afterReplaceAnnounced = [this, store, head, saved, packed, images]() -> QCoro::Task<> {
                co_await republishOrphan(store, head, saved, packed.bytes, images.republish);
            };
            co_await commitReplacement(std::make_shared<const archive::ValidatedDatabaseRows>(rows), dirs, staged,
                                       images.remoteChecksums, digest, packed.bytes, revision, saved);
            sync::CloudSyncOutcome pulled;
            pulled.status = sync::CloudSyncStatus::pulled;
            pulled.head = head;
            outcome = pulled;
        }());
        // Cleared on success and on failure. If a local write raced the commit, the next attempt
        // reuses this run object, and a leftover callback would publish the old orphan after an
        // unrelated replacement.
        afterReplaceAnnounced = nullptr;
        if (dirs && QDir(dirs->stagingDir).exists())
            QDir(dirs->stagingDir).removeRecursively();
        if (error)
            std::rethrow_exception(error);
        co_return outcome;
    }

    // Publishes the pulled orphan under a head when the remote still has no
    // valid one, or adopts a head of the same digest; best effort.
    QCoro::Task<> republishOrphan(SyncStore* store, sync::CloudSyncHead head, sync::LocalSyncCursor saved,
                                  QByteArray packedBytes, QMap<QString, QByteArray> images)
    {
        try {
            const RemoteSyncState fresh = co_await inspectRemoteSyncState(store, std::nullopt);
            // Read again because another device may have published since the orphan was found. The
            // upload order is images, archive, head, so the head appears only when what it names
            // is there.
            if (!fresh.head) {
                for (auto it = images.cbegin(); it != images.cend(); ++it)
                    co_await store->putObject(sync::kSyncAttachmentsDir + QLatin1Char('/') + it.key(), it.value(),
                                              sync::kOctetStream);
                co_await store->putObject(head.databasePath(), packedBytes, sync::kOctetStream, onProgress);
                const CommittedSyncHead committed = co_await s.commitSyncHeadSafely(head, head.databasePath(), store);
                // The cursor with this revision was already stored in the replacing transaction,
                // so a commit without a tag needs no further save.
                if (committed.etag) {
                    saved.lastRemoteHeadEtag = committed.etag;
                    co_await s.saveSyncCursor(saved, settings);
                }
            } else if (fresh.head->dataSha256() == head.dataSha256()) {
                // Another device published the same data first: its revision and tag replace the
                // ones planned here. A head with a different digest is left alone, and the stored
                // cursor lets the next run compare against it.
                saved.lastSyncedRevision = fresh.head->revision();
                saved.lastRemoteHeadEtag = fresh.headEtag;
                co_await s.saveSyncCursor(saved, settings);
            }
        } catch (const Failure&) {
            // Dropped, best effort: the next run decides on what the remote
            // holds.
            countDropped(DropReason::backgroundChore);
        } catch (const DatabaseClosed&) {
            // Dropped too when a replacement closed the database.
            countDropped(DropReason::databaseClosed);
        }
    }

    // Called once the replacement was announced, before its depth is
    // lowered (the orphan pull's republishing).
    std::function<QCoro::Task<>()> afterReplaceAnnounced;

    // The replacing transaction and everything after it. Once the
    // transaction has committed, the digest cache is always marked stale,
    // the reminders resynchronised (best effort) and the replacement
    // announced before the first failure of the later steps is reported.
    using ReplaceBody = std::function<void(db::Connection&)>;

    // The pull's body: all 22 tables replaced, the replacement-scoped
    // preferences dropped and the pointing ones repaired.
    static ReplaceBody wholeReplacement(std::shared_ptr<const archive::ValidatedDatabaseRows> replacement)
    {
        return [replacement](db::Connection& c) {
            // Runs inside the replacing transaction, so a failure in one of these steps leaves the
            // old ledger in place. The order counts: tables are emptied before the insert, and
            // preferences are repaired last, when the new rows they may point to exist.
            archive::clearAll22TablesInTransaction(c);
            c.execute(QStringLiteral("DELETE FROM zm_write_command"));
            db::deletePreference(c, db::prefs::periodicLastCheck);
            db::deletePreference(c, db::prefs::autoBillRecentCaptures);
            db::deletePreference(c, db::prefs::cloudSyncPendingRemoteAttManifest);
            db::deletePreferenceFamily(c, db::prefs::budgetMode);
            archive::insertAll22TablesInTransaction(c, *replacement);
            archive::repairPreferencesAfterReplaceInTransaction(c, *replacement);
        };
    }

    QCoro::Task<> commitReplacement(std::shared_ptr<const archive::ValidatedDatabaseRows> rows,
                                    std::optional<AttachmentStagingDirs> dirs,
                                    std::optional<IncrementalAttachmentStaging> staged,
                                    archive::AttachmentDigests remoteChecksums, QString dataSha256,
                                    QByteArray archiveBytes, qint64 revision, sync::LocalSyncCursor saved)
    {
        // A full replacement: the flag makes commitLocalChange drop an earlier pending image
        // manifest instead of keeping it, and is passed on with the announcement.
        co_await commitLocalChange(wholeReplacement(std::move(rows)), true, dirs, staged, remoteChecksums, dataSha256,
                                   archiveBytes, revision, saved);
    }

    // Shared by pulls and merges, which differ in the body and the flag. Phases: work out the
    // pending images, write rows and cursor in one transaction, swap the images in, store the
    // base, then announce. A failure before the commit changes nothing local; one after it is
    // reported at the end, because the rows are already new.
    QCoro::Task<> commitLocalChange(ReplaceBody body, bool fullReplace, std::optional<AttachmentStagingDirs> dirs,
                                    std::optional<IncrementalAttachmentStaging> staged,
                                    archive::AttachmentDigests remoteChecksums, QString dataSha256,
                                    QByteArray archiveBytes, qint64 revision, sync::LocalSyncCursor saved)
    {
        const std::shared_ptr<SyncFaultPoints> faults = s.faultPoints();
        co_await faults->beforeSyncReplaceTransaction();
        // Counted up before the transaction and down again either after a write that did not
        // commit or at the very end, once the listeners have been served.
        s.frame().raiseReplaceInProgressDepth();
        // The staged images exist only in the staging directory until the
        // swap: the transaction records them as pending, so a process that
        // dies before the swap fetches them on its next start.
        archive::AttachmentDigests pendingStaged;
        // Only staged paths with a known digest are recorded, because the digest is what
        // identifies the object to fetch later.
        if (staged) {
            for (const QString& relative : staged->stagedRelPaths) {
                const QString path = backup::normalizeAttachmentArchivePath(relative);
                if (remoteChecksums.contains(path))
                    pendingStaged.insert(path, remoteChecksums.value(path));
            }
        }
        const db::AppDatabase* raw = s.database().get();
        const qint64 generation = summary.writeGen;
        // A merge keeps the pending manifest an earlier restore left: the
        // staged images join it for the time of the swap, and it is put back
        // as it was once they are in place. A pull replaces everything, that
        // manifest included.
        std::optional<PendingRemoteAttachmentManifest> kept;
        // Must be read before the transaction, which overwrites the stored manifest with the
        // combined one.
        if (!fullReplace)
            kept = co_await s.readPendingRemoteAttachmentManifest();
        PendingRemoteAttachmentManifest pendingDuringSwap{pendingStaged, std::nullopt};
        // If an earlier restore still waits for A and this merge stages B, the stored manifest
        // lists A and B during the swap and just A afterwards. Dropping A here would lose track of
        // an image that is still to be fetched.
        if (kept && !pendingStaged.isEmpty()) {
            pendingDuringSwap = *kept;
            for (auto it = pendingStaged.cbegin(); it != pendingStaged.cend(); ++it)
                pendingDuringSwap.manifest.insert(it.key(), it.value());
        }
        QString pendingText;
        if (!pendingStaged.isEmpty())
            pendingText = pendingAttachmentManifestText(pendingDuringSwap);
        // The committed revision becomes the cursor's in the same transaction:
        // a process that dies before the swap or the base file ends knows the
        // rows it holds are that revision, and never merges them back in as
        // its own changes.
        const auto cursorWrite = SyncEngine::syncCursorWrite(saved, settings);
        // The last generation test sits inside the write itself, so no other write can slip in
        // between the test and the replacement. Returning false leaves the transaction without
        // changes. The body comes before the preference, because a pull's body deletes that
        // preference.
        auto replace = [raw, generation, body, pendingText, cursorWrite](db::Connection& c) {
            if (raw->writeGeneration() != generation)
                return false;
            body(c);
            if (!pendingText.isEmpty())
                db::writePreference(c, db::prefs::cloudSyncPendingRemoteAttManifest, pendingText);
            cursorWrite(c);
            return true;
        };
        bool committed = false;
        std::exception_ptr error;
        // The result and the error are both kept: no commit without an error means the generation
        // had moved, and only that case becomes the retry signal.
        error = co_await db::awaitedErrorOf(
            [&]() -> QCoro::Task<> { committed = co_await s.database()->write(std::move(replace)); }());
        if (!committed || error) {
            // Nothing was replaced: the tables of the write that raced it
            // reached their listeners before this coroutine resumed.
            s.frame().lowerReplaceInProgressDepth();
            if (error)
                std::rethrow_exception(error);
            throw LocalWriteRaceRetrySignal{};
        }
        // Brings the manifest held in memory in line with the one just committed. A merge that
        // staged nothing did not touch the preference, so neither branch applies to it.
        if (!pendingStaged.isEmpty())
            s.rememberPendingRemoteAttachmentManifest(pendingDuringSwap);
        else if (fullReplace)
            s.rememberPendingRemoteAttachmentManifest(std::nullopt);

        std::exception_ptr firstFailure;
        // From here on the rows are committed, so errors are collected and the later steps still
        // run. If the swap fails, the pending manifest stays stored, and its images can be fetched
        // at the start of another run.
        firstFailure = co_await db::awaitedErrorOf([&]() -> QCoro::Task<> {
            co_await faults->afterSyncReplaceCommitted();
            if (staged) {
                co_await s.applyIncrementalAttachmentsAtomically(dirs->backupDir, *staged, dirs->stagingDir,
                                                                 dirs->targetDir);
                // After the swap the images are in place: a merge puts the earlier manifest back,
                // and otherwise the record is cleared.
                if (kept && !pendingStaged.isEmpty())
                    co_await s.savePendingRemoteAttachmentManifest(kept->manifest, kept->sourceFileName);
                else if (!pendingStaged.isEmpty())
                    co_await s.clearPendingRemoteAttachmentManifest();
            }
        }());
        s.invalidateLocalTableDigestCache();
        // The base is written only after a successful swap. The fingerprint is dereferenced, so
        // callers must set it in the cursor they pass, as the pulls and both merge branches do.
        if (!firstFailure) {
            firstFailure = co_await db::awaitedErrorOf([&]() -> QCoro::Task<> {
                co_await s.writeSyncBaseSnapshot(remoteChecksums, dataSha256, archiveBytes, revision,
                                                 *saved.targetFingerprint);
            }());
        }
        // Runs even after a failed swap, because the reminders depend on the rows, which have
        // changed either way. Its own error is kept only if nothing failed earlier, so the first
        // cause is the one reported.
        if (s.reminderService()) {
            const std::exception_ptr reminders = co_await db::awaitedErrorOf(s.reminderService()->resyncAll());
            if (reminders && !firstFailure)
                firstFailure = reminders;
        }
        // Announced after a failure as well: the tables are new, and listeners would otherwise go
        // on showing the old rows.
        s.database()->notifyDatabaseReplaced(fullReplace);
        if (!firstFailure && afterReplaceAnnounced)
            co_await afterReplaceAnnounced();
        // The announcement and the watch re-runs the new rows set off reach
        // their listeners while the guard is still up.
        co_await s.database()->waitUntilDelivered();
        s.frame().lowerReplaceInProgressDepth();
        if (firstFailure)
            std::rethrow_exception(firstFailure);
    }

    // ---- the merge run ----

    struct MergeAttempt {
        // At most one kind of result is filled in. An outcome means the merge was completed;
        // preloaded tables mean it was refused; a raced head means the remote moved. With none of
        // them there was no usable ancestor or archive, or the head had disappeared.
        std::optional<sync::CloudSyncOutcome> outcome;
        std::optional<jsontext::Json> preloadedRemoteTables;
        std::optional<sync::CloudSyncHead> racedFreshHead;
        std::optional<QString> racedFreshHeadEtag;
    };

    // When merged is false, only remoteTables is meaningful; they are returned so that a conflict
    // report need not unpack the archive again. mergedLightweightDbBytes is set only if the merge
    // differs from the remote.
    struct MergeWorkerResult {
        bool merged = false;
        QMap<QString, sync::MergedAttachmentEntry> mergedAttachments;
        QString mergedDataSha256;
        std::optional<QByteArray> mergedLightweightDbBytes;
        jsontext::Json mergedTables;
        jsontext::Json remoteTables;
        SyncTableDeltas tableDeltas;
    };

    static archive::AttachmentDigests remoteAttachmentsOf(const sync::CloudSyncHead& head)
    {
        archive::AttachmentDigests out;
        for (const sync::SyncAttachmentDescriptor& d : head.resolvedAttachments())
            out.insert(d.archivePath, d.sha256);
        return out;
    }

    // The merge itself: pure, run inline or on a pool thread. Archive and
    // validation failures throw their corruptData Failure.
    static MergeWorkerResult executeThreeWayMergeStatic(archive::AttachmentDigests baseAttachments,
                                                        archive::AttachmentDigests localAttachments,
                                                        jsontext::Json localTables, qint64 nowMs,
                                                        QByteArray baseArchiveBytes, QByteArray remoteArchiveBytes,
                                                        archive::AttachmentDigests remoteAttachments,
                                                        QString remoteDataSha256)
    {
        // Base against local is reduced to a difference first, and that is then applied against
        // the remote's tables. Both archives are verified on unpacking, and the remote rows are
        // validated just for the exception a bad row raises; the decoded rows themselves are
        // dropped.
        const archive::VerifiedZorvelArchive base = archive::unpackAndVerifyZorvelArchive(baseArchiveBytes);
        const sync::BaseLocalDiffRepresentation diff = sync::buildBaseLocalDiffRepresentation(
            baseAttachments, base.tables.toJson(), localAttachments, localTables);
        const archive::VerifiedZorvelArchive remote = archive::unpackAndVerifyZorvelArchive(remoteArchiveBytes);
        (void)archive::parseAndValidateAll22Tables(remote.tables, &remote.manifest, true);
        MergeWorkerResult out;
        out.remoteTables = remote.tables.toJson();
        const sync::SyncThreeWayMergeResult result =
            sync::tryThreeWayMergeSyncSnapshots(diff, localTables, nowMs, remoteAttachments, out.remoteTables);
        // A refusal is an ordinary result and not an error: the caller reports a conflict with the
        // tables gathered so far.
        if (!result.merged())
            return out;
        out.merged = true;
        out.mergedAttachments = *result.mergedAttachments();
        out.mergedTables = *result.mergedTables();
        out.tableDeltas = *result.tableDeltas();
        archive::AttachmentDigests checksums;
        for (auto it = out.mergedAttachments.cbegin(); it != out.mergedAttachments.cend(); ++it)
            checksums.insert(it.key(), it->sha256);
        out.mergedDataSha256 = sync::computeCanonicalSyncDataSha256(checksums, out.mergedTables);
        // An equal digest means the remote already contains the local changes and nothing will be
        // uploaded, so packing is skipped. publishAndApplyMerge makes the same comparison before
        // it dereferences these bytes.
        if (out.mergedDataSha256 != remoteDataSha256)
            out.mergedLightweightDbBytes = archive::packZorvelArchive(nowMs, false, out.mergedTables).bytes;
        return out;
    }

    QCoro::Task<MergeWorkerResult>
    runTwoPhaseThreeWayMergeOffloaded(archive::AttachmentDigests baseAttachments, QByteArray baseArchiveBytes,
                                      archive::AttachmentDigests localAttachments, archive::SnapshotRows localRows,
                                      qint64 nowMs, QByteArray remoteArchiveBytes, sync::CloudSyncHead head)
    {
        const archive::AttachmentDigests remoteAttachments = remoteAttachmentsOf(head);
        const QString remoteSha = head.dataSha256();
        // Either side may be the large one, so the local row count and the head's record count are
        // each compared with the threshold. Small ledgers merge right here and spare the change of
        // thread.
        const bool offload = localRows.totalRows() >= SyncEngine::offloadRowThreshold
            || head.recordCount() >= SyncEngine::offloadRowThreshold;
        jsontext::Json localTables = archive::snapshotJson(localRows);
        if (!offload) {
            MergeWorkerResult here =
                executeThreeWayMergeStatic(baseAttachments, localAttachments, std::move(localTables), nowMs,
                                           baseArchiveBytes, remoteArchiveBytes, remoteAttachments, remoteSha);
            co_return here;
        }
        // Held through a pointer so that copying the closure does not copy the document. The
        // closure owns or shares what it uses and does not refer to the run.
        auto local = std::make_shared<jsontext::Json>(std::move(localTables));
        auto work = [baseAttachments, localAttachments, local, nowMs, baseArchiveBytes, remoteArchiveBytes,
                     remoteAttachments, remoteSha]() {
            return executeThreeWayMergeStatic(baseAttachments, localAttachments, *local, nowMs, baseArchiveBytes,
                                              remoteArchiveBytes, remoteAttachments, remoteSha);
        };
        QCoro::Task<MergeWorkerResult> job = runInBackground(std::move(work));
        MergeWorkerResult result = co_await std::move(job);
        co_return result;
    }

    // A device last synchronised at 5 may not merge with a head whose new start is 8: its base
    // belongs to data that were replaced. At 8 or 9 it may. A head without the mark sets no limit.
    static bool mergeAllowedAgainst(const sync::CloudSyncHead& head, const sync::LocalSyncCursor& cursor)
    {
        return !head.lastNonIncrementalRevision() || *head.lastNonIncrementalRevision() <= cursor.lastSyncedRevision;
    }

    // Prepares a merge against one particular head and leaves publishing to publishAndApplyMerge.
    // Up to the upload of images nothing changes on either side, so returning without an outcome
    // is harmless there.
    QCoro::Task<MergeAttempt> tryExecuteThreeWayMerge(SyncStore* store, sync::CloudSyncHead head,
                                                      std::optional<QString> headEtag)
    {
        MergeAttempt none;
        const archive::SnapshotRows localRows = co_await ensureLocalTables();
        const archive::AttachmentDigests remoteAttachments = remoteAttachmentsOf(head);

        // Phase 1: ancestor, remote archive, merge; nothing changes yet.
        const std::optional<SyncEngine::SyncBaseSnapshot> base = co_await s.loadSyncBaseOrRemoteAncestor(
            lowerTrimmedOf(cursor.lastSyncedDataSha256), cursor.lastSyncedRevision, summary.attChecksums,
            remoteAttachments, store, store->targetFingerprint());
        // Neither a local base nor an ancestor on the remote fits the last synchronised digest and
        // revision, so a three-way comparison is impossible and the caller goes on to the report.
        if (!base)
            co_return none;
        // The head exists but its archive does not, which is reported as a remote in the middle of
        // an update. It is not treated as a refusal to merge, since trying again may succeed.
        const std::optional<QByteArray> remoteBytes = co_await store->getObjectOrNull(head.databasePath());
        if (!remoteBytes)
            throw Failure(FailureCode::remoteUnavailable,
                          QStringLiteral("远端同步快照正在更新或校验不一致，请稍后重试"));
        const qint64 startedAt = s.nowMs();
        MergeWorkerResult merged;
        bool damaged = false;
        try {
            merged = co_await runTwoPhaseThreeWayMergeOffloaded(base->attachmentChecksums, base->lightweightDbBytes,
                                                                summary.attChecksums, localRows, startedAt,
                                                                *remoteBytes, head);
        } catch (const Failure& failure) {
            // Corrupt data in the base or the remote archive only rule out the merge; the conflict
            // report can still preserve the local side. Other failures end the run.
            if (failure.code() != FailureCode::corruptData)
                throw;
            damaged = true;
        }
        if (damaged)
            co_return none;
        if (!merged.merged) {
            MergeAttempt refused;
            refused.preloadedRemoteTables = merged.remoteTables;
            co_return refused;
        }
        // The merge read the archive, while the images come from the head. This digest proves that
        // the two belong together before images are uploaded or rows written.
        const QString remoteDigest = co_await s.computeDigestOffloaded(remoteAttachments, merged.remoteTables);
        if (remoteDigest != head.dataSha256())
            throw Failure(FailureCode::remoteUnavailable,
                          QStringLiteral("远端同步快照正在更新或校验不一致，请稍后重试"));

        // Phase 2: the images of the merged data.
        const bool equalsRemote = merged.mergedDataSha256 == head.dataSha256();
        QMap<QString, QString> localPathByDigest;
        for (auto it = summary.allDiskAttChecksums.cbegin(); it != summary.allDiskAttChecksums.cend(); ++it)
            localPathByDigest.insert(it.value().toLower(), it.key());
        QMap<QString, QString> remoteObjectByDigest;
        // The name under which the remote stores a content, which can differ from the name built
        // for its path after the merge. The first object of each digest is enough.
        for (const sync::SyncAttachmentDescriptor& d : head.resolvedAttachments()) {
            if (!remoteObjectByDigest.contains(d.sha256))
                remoteObjectByDigest.insert(d.sha256, d.objectName);
        }
        const QSet<QString> headObjects(head.attachmentFiles().begin(), head.attachmentFiles().end());
        archive::AttachmentDigests mergedChecksums;
        archive::AttachmentBytes newContents;
        QMap<QString, QByteArray> downloadCache;
        QSet<QString> uploaded;
        QStringList mergedObjects;
        for (auto it = merged.mergedAttachments.cbegin(); it != merged.mergedAttachments.cend(); ++it) {
            const QString path = it.key();
            const QString digest = it->sha256;
            mergedChecksums.insert(path, digest);
            const QString object = sync::buildAttachmentObjectName(path, digest);
            mergedObjects.append(object);
            std::optional<QByteArray> fetched;
            // A content missing on disk is fetched once, under the remote's own name for it, and
            // checked. A path with the same content reuses the cached bytes but gets its own entry
            // for staging.
            if (!localPathByDigest.contains(digest)) {
                const QString source = remoteObjectByDigest.value(digest, object);
                if (!downloadCache.contains(digest)) {
                    const QByteArray bytes =
                        co_await store->getObject(sync::kSyncAttachmentsDir + QLatin1Char('/') + source);
                    if (backup::sha256Hex(bytes) != digest)
                        throw Failure(FailureCode::corruptData,
                                      QStringLiteral("远端同步附件哈希校验失败（") + source
                                          + QStringLiteral("），已拒绝合并"));
                    downloadCache.insert(digest, bytes);
                }
                fetched = downloadCache.value(digest);
                newContents.insert(path, *fetched);
            }
            // Uploads are limited to objects the head lacks. An image that exists only locally is
            // read from disk and uploaded; one the head holds under the same name is skipped; one
            // whose path gives a new object name is uploaded under that name even if its content
            // was just downloaded. If the result equals the remote, nothing is uploaded.
            if (equalsRemote || headObjects.contains(object) || uploaded.contains(object))
                continue;
            QByteArray content;
            if (fetched)
                content = *fetched;
            else
                content = co_await s.archives().readSingleLocalAttachmentBytes(localPathByDigest.value(digest, path));
            co_await store->putObject(sync::kSyncAttachmentsDir + QLatin1Char('/') + object, content,
                                      sync::kOctetStream);
            uploaded.insert(object);
        }

        std::optional<AttachmentStagingDirs> dirs;
        std::optional<IncrementalAttachmentStaging> staged;
        std::exception_ptr error;
        MergeAttempt result;
        error = co_await db::awaitedErrorOf([&]() -> QCoro::Task<> {
            // Staging comes before publishing, so a full disk or an unreadable file stops the
            // merge while the remote head is still the old one.
            if (!SyncEngine::sameChecksumsMap(summary.allDiskAttChecksums, mergedChecksums)) {
                dirs = co_await s.prepareSiblingAttachmentStagingDir();
                staged = co_await s.stageIncrementalAttachmentsOnSameFs(newContents, mergedChecksums,
                                                                        summary.allDiskAttChecksums, localPathByDigest,
                                                                        dirs->stagingDir, dirs->targetDir);
            }
            result = co_await publishAndApplyMerge(store, head, headEtag, merged, mergedChecksums, mergedObjects,
                                                   *remoteBytes, startedAt, dirs, staged);
        }());
        if (dirs && QDir(dirs->stagingDir).exists())
            QDir(dirs->stagingDir).removeRecursively();
        if (error)
            std::rethrow_exception(error);
        co_return result;
    }

    // Ends in one of two ways: the remote already equals the merge and is only taken over, or the
    // merge becomes the next revision and is then applied locally. The parameters are taken by
    // value because the coroutine is suspended many times while using them.
    QCoro::Task<MergeAttempt> publishAndApplyMerge(SyncStore* store, sync::CloudSyncHead head,
                                                   std::optional<QString> headEtag, MergeWorkerResult merged,
                                                   archive::AttachmentDigests mergedChecksums,
                                                   QStringList mergedObjects, QByteArray remoteBytes, qint64 startedAt,
                                                   std::optional<AttachmentStagingDirs> dirs,
                                                   std::optional<IncrementalAttachmentStaging> staged)
    {
        const auto tablesShared = std::make_shared<const jsontext::Json>(merged.mergedTables);
        const auto deltasShared = std::make_shared<const SyncTableDeltas>(merged.tableDeltas);
        // Applies only the differing rows instead of replacing whole tables. Tables and deltas are
        // held through pointers, so copying the body into the write does not copy the ledger.
        ReplaceBody apply = [tablesShared, deltasShared](db::Connection& c) {
            applySyncTableDeltasInTransaction(c, *tablesShared, *deltasShared);
        };
        sync::LocalSyncCursor saved;
        saved.lastSyncedAtMs = startedAt;
        saved.targetFingerprint = store->targetFingerprint();
        MergeAttempt result;

        // Branch A: the remote already holds the local changes.
        if (merged.mergedDataSha256 == head.dataSha256()) {
            // No new revision is made here: the remote's number, digest and archive are taken as
            // they are, and the archive already downloaded becomes the new base.
            saved.lastSyncedRevision = head.revision();
            saved.lastSyncedDataSha256 = head.dataSha256();
            saved.lastRemoteHeadEtag = SyncEngine::sanitizeHeadEtag(headEtag);
            co_await commitLocalChange(apply, false, dirs, staged, mergedChecksums, head.dataSha256(), remoteBytes,
                                       head.revision(), saved);
            sync::CloudSyncOutcome pulled;
            pulled.status = sync::CloudSyncStatus::pulled;
            pulled.head = head;
            result.outcome = pulled;
            co_return result;
        }

        // Branch B: publish the merge, then apply it locally.
        if (s.database()->writeGeneration() != summary.writeGen)
            throw LocalWriteRaceRetrySignal{};
        // Read right after the local generation test, so both sides are known to be unchanged
        // since the merge was computed. commitLocalChange tests the local side again within its
        // transaction, as a write may still arrive during the uploads.
        const RemoteSyncState fresh = co_await inspectRemoteSyncState(store, std::nullopt);
        // The merge was computed against one exact head. If that moved, the new head goes back to
        // mergeOrReport, which may merge once more against it; publishing now would drop the other
        // device's changes.
        if (fresh.legacyFormat || !fresh.head || fresh.head->revision() != head.revision()
            || fresh.head->dataSha256() != head.dataSha256()) {
            result.racedFreshHead = fresh.head;
            result.racedFreshHeadEtag = fresh.headEtag;
            co_return result;
        }
        // A merge against head 12 becomes 13. As in a push, the archive is uploaded before the
        // head that names it.
        const qint64 revision = head.revision() + 1;
        const QString revisionPath = sync::buildCloudSyncRevisionPath(merged.mergedDataSha256, revision);
        co_await store->putObject(revisionPath, *merged.mergedLightweightDbBytes, sync::kOctetStream, onProgress);
        transferEnded();
        // Besides the merged digest the entry records the local digest from before the merge.
        // doConflict asks the head for exactly that, so a run that published but stopped before
        // the local commit is completed by a pull.
        const sync::SyncRevisionHistoryEntry entry(merged.mergedDataSha256, settings.deviceId(), revision,
                                                   summary.dataSha256);
        sync::CloudSyncHeadFields fields;
        mergedObjects.sort();
        fields.attachmentFiles = mergedObjects;
        sync::OrderedDigests manifest;
        for (auto it = mergedChecksums.cbegin(); it != mergedChecksums.cend(); ++it)
            manifest.emplace_back(it.key(), it.value());
        fields.attachmentManifest = manifest;
        fields.dataSha256 = merged.mergedDataSha256;
        fields.databasePath = revisionPath;
        fields.deviceId = settings.deviceId();
        fields.deviceName = settings.deviceName();
        fields.recentRevisions = sync::appendSyncRevisionHistory(head.recentRevisions(), entry);
        // The count is taken from the merged document; a missing table or one that is not an array
        // counts as 0.
        const auto records = merged.mergedTables.find("record");
        fields.recordCount = records != merged.mergedTables.end() && records->is_array() ? qint64(records->size()) : 0;
        fields.revision = revision;
        fields.updatedAtMs = startedAt;
        // Carried over unchanged: a merge builds on the data before it, so it is no new start, and
        // other devices keep their right to merge.
        fields.lastNonIncrementalRevision = head.lastNonIncrementalRevision();
        const sync::CloudSyncHead newHead(fields);
        const std::optional<QString> expectedEtag = fresh.headEtag ? fresh.headEtag : headEtag;
        std::optional<CommittedSyncHead> committed;
        bool refused = false;
        try {
            committed = co_await s.commitSyncHeadSafely(newHead, revisionPath, store, expectedEtag);
        } catch (const Failure& failure) {
            if (failure.code() != FailureCode::conflict)
                throw;
            // The head was replaced between the fresh read and the commit. As awaiting is not
            // possible in the handler, the new state is read below and returned as a raced head.
            refused = true;
        }
        if (refused) {
            const RemoteSyncState after = co_await inspectRemoteSyncState(store, std::nullopt);
            result.racedFreshHead = after.head;
            result.racedFreshHeadEtag = after.headEtag;
            co_return result;
        }
        // Local rows are changed only after the head is committed. If a local write raced the
        // uploads, the commit throws the retry signal, and the next attempt decides against the
        // head just published.
        saved.lastSyncedRevision = revision;
        saved.lastSyncedDataSha256 = merged.mergedDataSha256;
        saved.lastRemoteHeadEtag = committed->etag;
        co_await commitLocalChange(apply, false, dirs, staged, mergedChecksums, merged.mergedDataSha256,
                                   *merged.mergedLightweightDbBytes, revision, saved);

        // Done after the local commit, so the superseded archive is not given up for pruning
        // before this device has taken over its successor.
        co_await s.pruneSupersededRemoteRevisionsBestEffort(revision, head.databasePath(), revisionPath, store);
        co_await s.runLowFrequencyRemoteMaintenanceIfNeeded(committed->head, startedAt, store);
        sync::CloudSyncOutcome pushed;
        pushed.status = sync::CloudSyncStatus::pushed;
        pushed.head = committed->head;
        pushed.merged = true;
        if (settings.archiveBackupAfterSync()) {
            // The merge exists only as a document, while the archive backup works on rows, so they
            // are decoded here, and only if such a backup is wanted.
            const archive::ValidatedDatabaseRows mergedRows =
                archive::parseAndValidateAll22Tables(merged.mergedTables, nullptr, false);
            pushed.archiveFileName = co_await s.archives().maybeCreateSyncArchiveBackup(
                archiveIntervalMs, target.get(), includeAttachments, mergedRows, startedAt);
        }
        result.outcome = pushed;
        co_return result;
    }

    // The merge attempts of a divergence (at most two, the second against a
    // head that moved meanwhile), else the conflict report.
    QCoro::Task<std::optional<sync::CloudSyncOutcome>> mergeOrReport(SyncStore* store,
                                                                     std::optional<sync::CloudSyncHead> head,
                                                                     std::optional<QString> headEtag,
                                                                     std::optional<QByteArray> orphanBytes)
    {
        // Filled only by a refused merge, and a refusal names no raced head. The tables therefore
        // belong to the head in reportHead when both are given to the report.
        std::optional<jsontext::Json> preloaded;
        std::optional<sync::CloudSyncHead> reportHead = head;
        // A head that counts as a new start since the last synchronisation skips merging and goes
        // straight to the report.
        if (head && mergeAllowedAgainst(*head, cursor)) {
            MergeAttempt first = co_await tryExecuteThreeWayMerge(store, *head, headEtag);
            if (first.outcome)
                co_return first.outcome;
            preloaded = first.preloadedRemoteTables;
            // The report should show the remote as last seen, so reportHead follows each head
            // found on the way. With 12 merged against, 13 found, and 14 found by the second try,
            // the conflict is reported against 14. The new head has to pass the new-start test as
            // well.
            if (first.racedFreshHead) {
                reportHead = first.racedFreshHead;
                if (mergeAllowedAgainst(*first.racedFreshHead, cursor)) {
                    MergeAttempt second =
                        co_await tryExecuteThreeWayMerge(store, *first.racedFreshHead, first.racedFreshHeadEtag);
                    if (second.outcome)
                        co_return second.outcome;
                    preloaded = second.preloadedRemoteTables;
                    if (second.racedFreshHead)
                        reportHead = second.racedFreshHead;
                }
            }
        }
        // Rows are taken anew through the generation test: uploads and downloads of the merge
        // attempts took time, and a write since then leads to a retry instead of a report on old
        // data.
        const archive::SnapshotRows rows = co_await ensureLocalTables();
        std::optional<sync::CloudSyncOutcome> outcome = co_await s.restoreJob().preserveConflictAndReport(
            target, cursor, summary.isFreshSeed, summary.attChecksums, summary.dataSha256, rows, orphanBytes,
            reportHead, settings, preloaded);
        co_return outcome;
    }

    // ---- self-heal of a lost revision archive ----

    QCoro::Task<> selfHealMissingRemoteSnapshotIfNeeded(SyncStore* store, sync::CloudSyncHead head)
    {
        // The archive is there, so nothing needs healing; this is the usual way out after one
        // request.
        if (co_await store->headObject(head.databasePath()))
            co_return;
        // Only a device with exactly the head's data can rebuild its archive. With other data, the
        // head would name a digest its archive does not give.
        if (summary.dataSha256.toLower() != head.dataSha256())
            co_return;
        const archive::SnapshotRows rows = co_await ensureLocalTables();
        if (!summary.attChecksums.isEmpty()) {
            // The disk is scanned again rather than taken from the summary. Images not present on
            // this device are skipped; the others are uploaded without asking whether the remote
            // still has them.
            const archive::AttachmentDigests onDisk = co_await s.collectLocalAttachmentChecksums();
            for (auto it = summary.attChecksums.cbegin(); it != summary.attChecksums.cend(); ++it) {
                if (!onDisk.contains(it.key()))
                    continue;
                const QByteArray image = co_await s.archives().readSingleLocalAttachmentBytes(it.key());
                const QString object = sync::buildAttachmentObjectName(it.key(), onDisk.value(it.key()));
                co_await store->putObject(sync::kSyncAttachmentsDir + QLatin1Char('/') + object, image,
                                          sync::kOctetStream);
            }
        }
        const archive::AttachmentBytes noImages;
        const archive::PackedZorvelBackup packed =
            co_await s.archives().packArchiveOffloaded(noImages, s.nowMs(), false, rows);
        // Written under the path the head already names, so the head stays untouched and its
        // revision remains valid for other devices. It comes after the images, so the archive
        // reappears last.
        co_await store->putObject(head.databasePath(), packed.bytes, sync::kOctetStream, onProgress);
    }
};

// The caller must already hold the exclusive lock, as syncNow does. The run object lives in this
// coroutine's frame until the outcome is there, which keeps the callbacks that capture it valid.
QCoro::Task<std::optional<sync::CloudSyncOutcome>>
SyncEngine::syncNowUnlocked(bool automatic, sync::TransferProgress onProgress,
                            std::optional<sync::AutoTriggerSource> source,
                            std::optional<sync::SyncConflictResolution> resolution)
{
    SyncRun run(*this, automatic, std::move(onProgress), source, resolution);
    std::optional<sync::CloudSyncOutcome> outcome = co_await run.run();
    co_return outcome;
}

QCoro::Task<sync::CloudSyncOutcome> SyncEngine::syncNow(sync::TransferProgress onProgress,
                                                        std::optional<sync::SyncConflictResolution> resolution)
{
    // Raised before waiting for the exclusive lock, so the count also covers the waiting time. It
    // is lowered below whether the run succeeded or failed.
    raiseActiveSyncCount();
    std::exception_ptr error;
    std::optional<sync::CloudSyncOutcome> outcome;
    std::function<QCoro::Task<std::optional<sync::CloudSyncOutcome>>()> body =
        [this, onProgress, resolution]() -> QCoro::Task<std::optional<sync::CloudSyncOutcome>> {
        co_return co_await syncNowUnlocked(false, onProgress, std::nullopt, resolution);
    };
    // Collecting the error lets the signals and the counter be handled first; the exception is
    // rethrown at the end.
    error = co_await db::awaitedErrorOf([&]() -> QCoro::Task<> {
        outcome = co_await m_database->runBackupOrExternalWriteExclusive<std::optional<sync::CloudSyncOutcome>>(
            std::move(body));
    }());
    // Success resets the manual state. Only a Failure marks the manual run as failed; other
    // exceptions, such as a closed database, are rethrown without that mark.
    if (!error)
        emitManualResetSignal();
    else if (errorAs<Failure>(error))
        setManualRunFailed(true);
    lowerActiveSyncCount();
    if (error)
        std::rethrow_exception(error);
    // A manual run always ends with an outcome (only exit runs give none).
    sync::CloudSyncOutcome out;
    // An empty outcome would become a default one, so callers always receive a value.
    if (outcome)
        out = *outcome;
    co_return out;
}

} // namespace zm::sync
