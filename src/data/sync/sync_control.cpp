// The engine's frame and the control state the screens, the shell and the
// scheduler share with the sync runs: the run count and its in-progress
// stream, the manual reset signal, attached schedulers and the conflict
// dialog's comparison.
#include "data/sync/sync_engine.h"

#include "core/dropped.h"
#include "domain/backup/etag_rules.h"

#include <QTimer>

#include <coroutine>

namespace zm::sync {

namespace {

// Suspends until the source publishes false; resumes on a fresh loop turn.
class FirstFalseAwaiter {
public:
    // The source is held by reference and must outlive the wait.
    explicit FirstFalseAwaiter(BroadcastSource<bool>& source) : m_source(source) {}
    // The awaiter does not know the current state and suspends without asking.
    // waitForActiveSyncToSettle therefore tests the count first; awaiting while idle could wait
    // for a false that is not published.
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        m_handle = m_source.listen([this, waiting](bool active) {
            // A coroutine handle must not be resumed twice for one suspension, yet further false
            // values can arrive before the timer fires. The flag lets only the first one schedule
            // the resumption.
            if (active || m_resumed)
                return;
            m_resumed = true;
            // Resuming directly would run the waiter, and drop this subscription in await_resume,
            // while the source is still publishing. The zero timer needs a running event loop, and
            // a new run may have started by the time the waiter continues.
            QTimer::singleShot(0, [waiting] { waiting.resume(); });
        });
    }
    void await_resume() { m_handle.reset(); }

private:
    BroadcastSource<bool>& m_source;
    std::unique_ptr<BroadcastSource<bool>::Handle> m_handle;
    bool m_resumed = false;
};

} // namespace

// A null faultPoints is replaced by a default object, so m_faultPoints can be used without a null
// test, while m_hasFaultPoints records whether one was supplied. The flag has to be initialised
// before the pointer is moved from, and the order of declaration in the class decides that.
SyncEngine::SyncEngine(std::shared_ptr<db::AppDatabase> database,
                       std::shared_ptr<reminder::ReminderService> reminderService,
                       std::shared_ptr<files::FileAccess> fileAccess, SyncFrame& frame, SyncArchives& archives,
                       SyncRestores& restores, std::shared_ptr<SyncFaultPoints> faultPoints)
    : m_database(std::move(database)), m_reminderService(std::move(reminderService)),
      m_fileAccess(std::move(fileAccess)), m_frame(frame), m_archives(archives), m_restores(restores),
      m_hasFaultPoints(faultPoints != nullptr),
      m_faultPoints(faultPoints ? std::move(faultPoints) : std::make_shared<SyncFaultPoints>())
{}

SyncEngine::~SyncEngine() = default;

qint64 SyncEngine::nowMs() const { return m_database->clock(); }

std::optional<QString> SyncEngine::sanitizeHeadEtag(const std::optional<QString>& etag)
{
    if (!backup::isReliableStrongContentEtag(etag))
        return std::nullopt;
    return etag->trimmed();
}

std::function<void(QThread*)> SyncEngine::digestObserver() const
{
    if (!m_hasFaultPoints)
        return {};
    // The observer holds its own share of the fault points and no pointer to the engine, so it
    // stays valid on another thread even after the engine is gone.
    return [faults = m_faultPoints](QThread* thread) { faults->digestWorkRanOn(thread); };
}

void SyncEngine::raiseActiveSyncCount()
{
    // Only the step from 0 to 1 is published; runs that overlap an active one just raise the
    // count.
    if (m_activeSyncCount++ == 0)
        m_syncInProgress.publish(true);
}

void SyncEngine::lowerActiveSyncCount()
{
    if (m_activeSyncCount >= 1)
        --m_activeSyncCount;
    // With two runs active the first call publishes nothing and the second publishes false. An
    // unmatched call at zero keeps the count at 0 but publishes false again, a repeat that
    // watchSyncInProgress filters out.
    if (m_activeSyncCount == 0)
        m_syncInProgress.publish(false);
}

std::unique_ptr<BroadcastSource<bool>::Handle> SyncEngine::watchSyncInProgress(std::function<void(bool)> listener)
{
    const bool now = m_activeSyncCount > 0;
    // The last delivered value starts as the one reported at once below, so the listener hears
    // changes only. It sits behind a shared pointer so that copies of the stored function share
    // one value.
    auto last = std::make_shared<bool>(now);
    listener(now);
    return m_syncInProgress.listen([listener = std::move(listener), last](bool active) {
        if (active == *last)
            return;
        *last = active;
        listener(active);
    });
}

QCoro::Task<> SyncEngine::waitForActiveSyncToSettle()
{
    if (m_activeSyncCount <= 0)
        co_return;
    co_await FirstFalseAwaiter(m_syncInProgress);
}

std::unique_ptr<BroadcastSource<>::Handle> SyncEngine::watchManualResetSignals(std::function<void()> listener)
{
    // Unlike the two state streams, this one calls nothing on subscription: a signal sent earlier
    // is not replayed.
    return m_manualReset.listen(std::move(listener));
}

std::unique_ptr<BroadcastSource<bool>::Handle> SyncEngine::watchManualRunFailed(std::function<void(bool)> listener)
{
    listener(m_manualRunFailed);
    return m_manualRunFailedEvents.listen(std::move(listener));
}

void SyncEngine::setManualRunFailed(bool failed)
{
    if (failed == m_manualRunFailed)
        return;
    // The field is set before publishing, so a listener that subscribes during the event is told
    // the new value.
    m_manualRunFailed = failed;
    m_manualRunFailedEvents.publish(failed);
}

void SyncEngine::registerAttachedScheduler()
{
    ++m_attachedSchedulerCount;
    ensureDirtyTrackingSubscription();
}

void SyncEngine::unregisterAttachedScheduler()
{
    // The count stops at 0, so a surplus call cannot make a later registration look like none.
    // Dirty tracking ends with the last scheduler to leave.
    m_attachedSchedulerCount = std::max(0, m_attachedSchedulerCount - 1);
    if (m_attachedSchedulerCount == 0)
        dropDirtyTrackingSubscription();
}

QCoro::Task<sync::SyncConflictComparison>
SyncEngine::inspectCurrentConflictComparison(std::optional<sync::CloudSyncOutcome> outcome)
{
    const sync::CloudSyncSettings settings = co_await m_frame.getCloudSyncSettings();
    const sync::LocalSyncCursor cursor = co_await getSyncCursor();
    const archive::SnapshotRows localRows = co_await archives().exportAll22Tables();
    const jsontext::Json local = archive::snapshotJson(localRows);

    // The remote side, best effort: the head and its archive.
    auto head = std::make_shared<std::optional<sync::CloudSyncHead>>();
    if (outcome && outcome->head)
        *head = outcome->head;
    // The head and the remote tables live behind shared pointers because the session body fills
    // them in. What it stored before a failure remains readable after the session.
    auto remoteTables = std::make_shared<std::optional<jsontext::Json>>();
    std::shared_ptr<sync::CloudBackupStore> store;
    try {
        store = co_await m_frame.getActiveObjectStoreOrNull();
    } catch (const Failure&) {
        // Without a usable store the comparison uses the stored summary.
        store.reset();
    }
    if (store) {
        sync::CloudSyncObjectStoreHeadExtension::SessionBody body =
            [this, head, remoteTables](sync::CloudSyncObjectStoreHeadExtension& session) -> QCoro::Task<> {
            // The head is probed only when the outcome brought none, so the comparison otherwise
            // describes the revision that the conflict was reported for.
            if (!*head) {
                const RemoteHeadProbe probe = co_await readRemoteSyncHead(&session);
                *head = probe.head;
            }
            if (!*head)
                co_return;
            const std::optional<QByteArray> bytes = co_await session.getObjectOrNull((*head)->databasePath());
            if (!bytes)
                co_return;
            const archive::VerifiedZorvelArchive verified =
                co_await unpackAndVerifyArchiveOffloaded(*bytes, (*head)->recordCount());
            *remoteTables = verified.tables.toJson();
        };
        try {
            co_await store->runSession(std::move(body));
        } catch (const Failure&) {
            // Dropped: what was obtained before the failure stays, the rest
            // falls back to the stored summary.
            countDropped(DropReason::displayFallback);
        }
    }
    if (*remoteTables)
        co_return sync::computeSyncConflictComparison(settings.deviceName(), local, *head, *remoteTables);

    // The summary stored when the conflict was reported.
    if (cursor.lastConflictSummaryJson && !cursor.lastConflictSummaryJson->trimmed().isEmpty()) {
        try {
            const std::optional<jsontext::Json> stored = jsontext::tryParse(*cursor.lastConflictSummaryJson);
            if (stored && stored->is_object()) {
                sync::SyncConflictComparison comparison = sync::SyncConflictComparison::fromJson(*stored);
                // A stored summary fits only the remote revision it was made for: one for revision
                // 8 is passed over when the head is at 9. Without a known head there is nothing to
                // check it against, and it is used as it is.
                if (!*head || comparison.remoteRevision == (*head)->revision())
                    co_return comparison;
            }
        } catch (const Failure&) {
            // An unreadable summary is passed over.
            countDropped(DropReason::damagedData);
        } catch (const jsontext::Json::exception&) {
            // A summary of the wrong shape too.
            countDropped(DropReason::damagedData);
        }
    }
    // The last resort compares with no remote tables, and with no head either if none was
    // obtained.
    co_return sync::computeSyncConflictComparison(settings.deviceName(), local, *head, std::nullopt);
}

} // namespace zm::sync
