#include "core/dropped.h"
#include "data/backup/backup_sync_scheduler.h"
#include "data/db/errors.h"

#include "data/db/table_announcement.h"
#include "domain/sync/sync_digest.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRandomGenerator>

namespace zm::backup {

using sync::AutoTriggerSource;
using sync::CloudBackendType;
using sync::SyncBackoffState;

// A one-time completion that any number of coroutines wait for; each waiter
// is resumed on a later turn of the event loop, so none runs inside the code
// that completed it.
struct BackupSyncScheduler::Gate {
    bool done = false;
    std::vector<std::coroutine_handle<>> waiters;

    void open()
    {
        done = true;
        std::vector<std::coroutine_handle<>> pending;
        pending.swap(waiters);
        for (std::coroutine_handle<> h : pending)
            QTimer::singleShot(0, QCoreApplication::instance(), [h] { h.resume(); });
    }
    struct Awaiter {
        std::shared_ptr<Gate> gate;
        bool await_ready() const noexcept { return gate->done; }
        void await_suspend(std::coroutine_handle<> h) { gate->waiters.push_back(h); }
        void await_resume() const noexcept {}
    };
};

namespace {

// The backoff stream's subscription: cancelling drops the listener.
class BackoffSubscription final : public StreamSubscription {
public:
    explicit BackoffSubscription(std::unique_ptr<sync::BroadcastSource<SyncBackoffState>::Handle> handle)
        : m_handle(std::move(handle))
    {}
    QCoro::Task<> cancel() override
    {
        m_handle.reset();
        co_return;
    }

private:
    std::unique_ptr<sync::BroadcastSource<SyncBackoffState>::Handle> m_handle;
};

// The settings the scheduler works with until the first real ones arrive.
sync::CloudSyncSettings placeholderCloudSettings()
{
    return sync::CloudSyncSettings(QStringLiteral("pending"), sync::kLegacyDefaultDeviceName);
}

} // namespace

const QSet<QString>& businessTableNames()
{
    static const QSet<QString> names = [] {
        QSet<QString> out;
        for (const QString& name : sync::syncTableNames())
            out.insert(name);
        return out;
    }();
    return names;
}

int BackupSyncScheduler::defaultRandomJitterPermille()
{
    // One ordinary generator for every scheduler, seeded once.
    static QRandomGenerator jitterRandom(QRandomGenerator::system()->generate());
    return int(jitterRandom.bounded(sync::kBackoffMaxJitterPermille + 1));
}

std::shared_ptr<BackupSyncScheduler> BackupSyncScheduler::create(std::shared_ptr<ZorvelBackupService> service,
                                                                 Callbacks callbacks, Timing timing)
{
    return std::shared_ptr<BackupSyncScheduler>(
        new BackupSyncScheduler(std::move(service), std::move(callbacks), std::move(timing)));
}

std::shared_ptr<BackupSyncScheduler> BackupSyncScheduler::create(std::shared_ptr<ZorvelBackupService> service,
                                                                 Callbacks callbacks)
{
    return create(std::move(service), std::move(callbacks), Timing());
}

BackupSyncScheduler::BackupSyncScheduler(std::shared_ptr<ZorvelBackupService> service, Callbacks callbacks,
                                         Timing timing)
    : m_service(std::move(service)), m_callbacks(std::move(callbacks)), m_timing(std::move(timing)),
      m_settings(placeholderCloudSettings()), m_cursor(sync::LocalSyncCursor::initial())
{
    if (!m_timing.jitterPermille)
        m_timing.jitterPermille = &BackupSyncScheduler::defaultRandomJitterPermille;
    for (QTimer* timer : {&m_localIdleTimer, &m_cloudIdleTimer, &m_localScheduleTimer, &m_cloudScheduleTimer})
        timer->setTimerType(Qt::PreciseTimer);
    m_localIdleTimer.setSingleShot(true);
    m_cloudIdleTimer.setSingleShot(true);
    QObject::connect(&m_localIdleTimer, &QTimer::timeout, &m_localIdleTimer, [this] { onLocalIdleFired(); });
    QObject::connect(&m_cloudIdleTimer, &QTimer::timeout, &m_cloudIdleTimer, [this] { onCloudIdleFired(); });
    QObject::connect(&m_localScheduleTimer, &QTimer::timeout, &m_localScheduleTimer, [this] { onLocalScheduleTick(); });
    QObject::connect(&m_cloudScheduleTimer, &QTimer::timeout, &m_cloudScheduleTimer, [this] { onCloudScheduleTick(); });
}

BackupSyncScheduler::~BackupSyncScheduler()
{
    QObject::disconnect(m_tablesConnection);
    if (m_attached && m_service)
        m_service->syncEngine().unregisterAttachedScheduler();
}

// ---- start ----------------------------------------------------------------------------------------

QCoro::Task<> BackupSyncScheduler::start()
{
    if (m_disposed)
        co_return;
    std::shared_ptr<Gate> gate = m_started;
    if (!gate) {
        gate = std::make_shared<Gate>();
        m_started = gate;
        runStart();
    }
    Gate::Awaiter waiter{gate};
    co_await waiter;
}

QCoro::Task<> BackupSyncScheduler::runStart()
{
    const std::shared_ptr<BackupSyncScheduler> self = shared_from_this();
    const std::shared_ptr<Gate> gate = m_started;
    if (!m_attached) {
        m_service->syncEngine().registerAttachedScheduler();
        m_attached = true;
    }
    m_tablesConnection = QObject::connect(m_service->database().get(), &db::AppDatabase::tablesUpdated,
                                          &m_localIdleTimer, [this](const QSet<QString>& t) { onTableUpdates(t); });
    m_policySubscription = m_service->cloudSettings().watchLocalAutoBackupPolicy(
        [this](sync::LocalAutoBackupPolicy p) { onLocalPolicyChanged(std::move(p)); }, [](std::exception_ptr) {});
    m_settingsSubscription = m_service->cloudSettings().watchCloudSyncSettings(
        [this](sync::CloudSyncSettings s) { onCloudSettingsChanged(std::move(s)); }, [](std::exception_ptr) {});
    m_cursorSubscription = m_service->syncEngine().watchSyncCursor(
        [this](sync::LocalSyncCursor cursor) {
            if (!m_disposed)
                m_cursor = std::move(cursor);
        },
        [](std::exception_ptr) {});
    m_manualResetSubscription = m_service->syncEngine().watchManualResetSignals([this] {
        if (m_disposed)
            return;
        updateBackoffState(SyncBackoffState{});
        cancelCloudIdle();
        m_deferredChangeAtMs.reset();
    });
    m_syncInProgressSubscription =
        m_service->syncEngine().watchSyncInProgress([this](bool active) { onSyncInProgress(active); });

    // The images of a restore that an earlier run committed but did not
    // swap in go into place before any job of this run reads them.
    co_await m_service->restoreJob().completeInterruptedRestoreSwap();
    // The initial load; a failure leaves it to the streams.
    try {
        const sync::LocalAutoBackupPolicy policy = co_await m_service->cloudSettings().getLocalAutoBackupPolicy();
        const sync::CloudSyncSettings settings = co_await m_service->cloudSettings().getCloudSyncSettings();
        const sync::LocalSyncCursor cursor = co_await m_service->syncEngine().getSyncCursor();
        if (!m_disposed) {
            if (!m_policyArrived)
                m_policy = policy;
            if (!m_settingsArrived)
                m_settings = settings;
            m_cursor = cursor;
        }
    } catch (const Failure&) {
        // Dropped: the streams deliver the values once they can be read, and
        // the start must end, or every caller waits on it for ever.
        countDropped(DropReason::backgroundChore);
    } catch (const DatabaseClosed&) {
        // Dropped, as above: a database closed by a replacement.
        countDropped(DropReason::databaseClosed);
    }
    if (!m_disposed) {
        m_initialLoadDone = true;
        reconfigureLocalScheduleTimer();
        reconfigureCloudScheduleTimer();
    }
    std::vector<std::function<void()>> continuations;
    continuations.swap(m_afterInitialLoad);
    for (const std::function<void()>& next : continuations)
        next();
    gate->open();
}

// ---- business changes and idle jobs ---------------------------------------------------------------

bool BackupSyncScheduler::cloudBackendSelected() const { return m_settings.backend() != CloudBackendType::none; }

bool BackupSyncScheduler::cloudIdleWanted() const { return m_settings.syncOnIdle() && cloudBackendSelected(); }

std::chrono::milliseconds BackupSyncScheduler::timerSpanOfClockMs(qint64 clockMs) const
{
    // Clock milliseconds to timer time, with the minute as long as set.
    const qint64 scaled = clockMs * qint64(m_timing.minute.count()) / 60000;
    return std::chrono::milliseconds(std::max<qint64>(scaled, 0));
}

namespace {

// Which kinds of tables an announcement names: any business table, and
// whether every business table it names is a rate or budget table, or the
// capture table.
struct ChangeKinds {
    bool anyBusiness = false;
    bool onlyRatesAndBudgets = true;
    bool onlyCaptures = true;
};

// One pass over `tables`, no allocation: a burst of writes comes through
// here. One lookup per name gives its group, and the pass stops once a
// business table outside both quiet groups is seen.
enum class TableGroup : quint8 { other, rateOrBudget, capture };

// The group of each business table.
const QHash<QString, TableGroup>& businessTableGroups()
{
    static const QHash<QString, TableGroup> groups = [] {
        QHash<QString, TableGroup> out;
        for (const QString& name : businessTableNames())
            out.insert(name, TableGroup::other);
        out.insert(QStringLiteral("currency"), TableGroup::rateOrBudget);
        out.insert(QStringLiteral("budget"), TableGroup::rateOrBudget);
        out.insert(QStringLiteral("auto_map"), TableGroup::capture);
        return out;
    }();
    return groups;
}

template <typename Names>
ChangeKinds changeKindsOf(const Names& tables)
{
    const QHash<QString, TableGroup>& groups = businessTableGroups();
    ChangeKinds kinds;
    for (const QString& table : tables) {
        const auto it = groups.constFind(table);
        if (it == groups.constEnd())
            continue;
        kinds.anyBusiness = true;
        kinds.onlyRatesAndBudgets = kinds.onlyRatesAndBudgets && *it == TableGroup::rateOrBudget;
        kinds.onlyCaptures = kinds.onlyCaptures && *it == TableGroup::capture;
        if (!kinds.onlyRatesAndBudgets && !kinds.onlyCaptures)
            break;
    }
    return kinds;
}

} // namespace

void BackupSyncScheduler::onTableUpdates(const QSet<QString>& tables)
{
    if (m_disposed)
        return;
    // The database's own list of the names when it is the one announcing:
    // walking a small QSet scans every bucket, once per write of a burst.
    const QVarLengthArray<QString, 4>* listed = db::tablesBeingAnnounced(m_service->database().get());
    const ChangeKinds kinds =
        listed && listed->size() == tables.size() ? changeKindsOf(*listed) : changeKindsOf(tables);
    const bool anyBusiness = kinds.anyBusiness;
    const bool onlyRatesAndBudgets = kinds.onlyRatesAndBudgets;
    const bool onlyCaptures = kinds.onlyCaptures;
    if (!anyBusiness)
        return;
    if (m_service->dataReplacementDepth() >= 1) {
        cancelLocalIdle();
        cancelCloudIdle();
        m_deferredChangeAtMs.reset();
        return;
    }
    if (m_service->silentMaintenanceDepth() >= 1 && onlyRatesAndBudgets)
        return;
    if (m_service->backgroundCaptureDepth() >= 1 && onlyCaptures) {
        m_deferredChangeAtMs = m_service->nowMs();
        return;
    }
    const qint64 now = m_service->nowMs();
    if (!m_initialLoadDone && m_started) {
        m_afterInitialLoad.push_back([this, now] {
            if (!m_disposed && m_service->dataReplacementDepth() < 1)
                scheduleIdleForBusinessChange(now);
        });
        return;
    }
    scheduleIdleForBusinessChange(now);
}

void BackupSyncScheduler::scheduleIdleForBusinessChange(qint64 nowMs)
{
    if (m_policy.backupOnIdle()) {
        m_localIdleChangeAtMs = nowMs;
        armLocalIdle(m_policy.idleMinutes() * 60000);
    } else {
        cancelLocalIdle();
    }
    if (cloudIdleWanted()) {
        m_cloudIdleChangeAtMs = nowMs;
        armCloudIdle(m_settings.idleMinutes() * 60000);
    } else {
        cancelCloudIdle();
    }
}

// (Re)starts an idle timer so that it fires `clockMs` from now. A timer that
// would fire later is started again; one that would fire earlier runs on and
// is moved to the deadline when it fires, so a burst of changes costs no
// timer work per change.
void BackupSyncScheduler::armIdle(QTimer& timer, QDeadlineTimer& deadline, qint64 clockMs)
{
    ++m_idleArmCount;
    const std::chrono::milliseconds span = timerSpanOfClockMs(clockMs);
    const QDeadlineTimer next(span, Qt::PreciseTimer);
    // A running timer never fires after the deadline it was last armed for,
    // so a deadline no earlier than that one needs no look at the timer (the
    // usual case of a burst, where asking the dispatcher would cost more
    // than the rest of the change).
    const bool notEarlier = timer.isActive() && !(next < deadline);
    deadline = next;
    if (!notEarlier && (!timer.isActive() || std::chrono::milliseconds(timer.remainingTime()) > span))
        timer.start(span);
}

// Whether the idle timer reached its deadline; otherwise moves it there.
bool BackupSyncScheduler::idleDeadlineReached(QTimer& timer, const QDeadlineTimer& deadline)
{
    const qint64 remaining = deadline.remainingTime();
    if (remaining > 0) {
        timer.start(std::chrono::milliseconds(remaining));
        return false;
    }
    return true;
}

void BackupSyncScheduler::armLocalIdle(qint64 clockMs) { armIdle(m_localIdleTimer, m_localIdleDeadline, clockMs); }

void BackupSyncScheduler::armCloudIdle(qint64 clockMs) { armIdle(m_cloudIdleTimer, m_cloudIdleDeadline, clockMs); }

void BackupSyncScheduler::cancelLocalIdle()
{
    m_localIdleTimer.stop();
    m_localIdleChangeAtMs.reset();
}

void BackupSyncScheduler::cancelCloudIdle()
{
    m_cloudIdleTimer.stop();
    m_cloudIdleChangeAtMs.reset();
}

void BackupSyncScheduler::onLocalIdleFired()
{
    if (!idleDeadlineReached(m_localIdleTimer, m_localIdleDeadline))
        return;
    m_localIdleChangeAtMs.reset();
    if (!m_disposed && m_policy.backupOnIdle())
        launchLocalTrigger(AutoTriggerSource::idleAfterChange);
}

void BackupSyncScheduler::onCloudIdleFired()
{
    if (!idleDeadlineReached(m_cloudIdleTimer, m_cloudIdleDeadline))
        return;
    m_cloudIdleChangeAtMs.reset();
    if (!m_disposed && cloudIdleWanted())
        launchCloudTrigger(AutoTriggerSource::idleAfterChange);
}

void BackupSyncScheduler::onLocalPolicyChanged(sync::LocalAutoBackupPolicy policy)
{
    if (m_disposed)
        return;
    m_policyArrived = true;
    const qint64 oldIdleMinutes = m_policy.idleMinutes();
    m_policy = std::move(policy);
    if (!m_policy.backupOnIdle()) {
        cancelLocalIdle();
    } else if (m_localIdleChangeAtMs && oldIdleMinutes != m_policy.idleMinutes()) {
        const qint64 elapsed = m_service->nowMs() - *m_localIdleChangeAtMs;
        const qint64 period = m_policy.idleMinutes() * 60000;
        if (elapsed < period) {
            armLocalIdle(period - elapsed);
        } else {
            cancelLocalIdle();
            launchLocalTrigger(AutoTriggerSource::idleAfterChange);
        }
    }
    reconfigureLocalScheduleTimer();
}

void BackupSyncScheduler::onCloudSettingsChanged(sync::CloudSyncSettings settings)
{
    if (m_disposed)
        return;
    m_settingsArrived = true;
    const CloudBackendType oldBackend = m_settings.backend();
    const qint64 oldIdleMinutes = m_settings.idleMinutes();
    m_settings = std::move(settings);
    if (oldBackend != m_settings.backend())
        updateBackoffState(SyncBackoffState{});
    if (!cloudIdleWanted()) {
        cancelCloudIdle();
    } else if (m_cloudIdleChangeAtMs && oldIdleMinutes != m_settings.idleMinutes()) {
        const qint64 elapsed = m_service->nowMs() - *m_cloudIdleChangeAtMs;
        const qint64 period = m_settings.idleMinutes() * 60000;
        if (elapsed < period) {
            armCloudIdle(period - elapsed);
        } else {
            cancelCloudIdle();
            launchCloudTrigger(AutoTriggerSource::idleAfterChange);
        }
    }
    reconfigureCloudScheduleTimer();
}

// ---- schedule timers ------------------------------------------------------------------------------

void BackupSyncScheduler::reconfigureLocalScheduleTimer()
{
    if (m_disposed || !m_policy.backupOnSchedule()) {
        m_localScheduleTimer.stop();
        m_localScheduleMinutes.reset();
        return;
    }
    const qint64 minutes = m_policy.scheduleIntervalMinutes();
    if (m_localScheduleTimer.isActive() && m_localScheduleMinutes == minutes)
        return;
    m_localScheduleMinutes = minutes;
    m_localScheduleTimer.start(timerSpanOfClockMs(minutes * 60000));
}

void BackupSyncScheduler::reconfigureCloudScheduleTimer()
{
    if (m_disposed || !m_settings.syncOnSchedule() || !cloudBackendSelected()) {
        m_cloudScheduleTimer.stop();
        m_cloudScheduleMinutes.reset();
        m_cloudScheduleBackend.reset();
        return;
    }
    const qint64 minutes = m_settings.scheduleIntervalMinutes();
    if (m_cloudScheduleTimer.isActive() && m_cloudScheduleMinutes == minutes
        && m_cloudScheduleBackend == m_settings.backend())
        return;
    m_cloudScheduleMinutes = minutes;
    m_cloudScheduleBackend = m_settings.backend();
    m_cloudScheduleTimer.start(timerSpanOfClockMs(minutes * 60000));
}

void BackupSyncScheduler::onLocalScheduleTick()
{
    if (m_disposed || m_localScheduleRunning)
        return;
    m_localScheduleRunning = true;
    [](std::shared_ptr<BackupSyncScheduler> self) -> QCoro::Task<> {
        co_await self->triggerLocalBackup(AutoTriggerSource::schedule);
        self->m_localScheduleRunning = false;
    }(shared_from_this());
}

void BackupSyncScheduler::onCloudScheduleTick()
{
    if (m_disposed || m_cloudScheduleRunning)
        return;
    m_cloudScheduleRunning = true;
    [](std::shared_ptr<BackupSyncScheduler> self) -> QCoro::Task<> {
        co_await self->triggerCloudSync(AutoTriggerSource::schedule);
        self->m_cloudScheduleRunning = false;
    }(shared_from_this());
}

// ---- the jobs -------------------------------------------------------------------------------------

void BackupSyncScheduler::launchLocalTrigger(AutoTriggerSource source)
{
    [](std::shared_ptr<BackupSyncScheduler> self, AutoTriggerSource s) -> QCoro::Task<> {
        co_await self->triggerLocalBackup(s);
    }(shared_from_this(), source);
}

void BackupSyncScheduler::launchCloudTrigger(AutoTriggerSource source)
{
    ++m_launchedCloudTriggers;
    [](std::shared_ptr<BackupSyncScheduler> self, AutoTriggerSource s) -> QCoro::Task<> {
        try {
            co_await self->triggerCloudSync(s);
        } catch (const Failure&) {
            // Dropped: nothing waits for a launched trigger's outcome (its
            // backoff was applied inside).
            countDropped(DropReason::backgroundChore);
        } catch (const DatabaseClosed&) {
            // Dropped, as above: a database closed by a replacement.
            countDropped(DropReason::databaseClosed);
        }
        if (--self->m_launchedCloudTriggers == 0)
            self->m_launchedCloudTriggersEnded.notifyAll();
    }(shared_from_this(), source);
}

QCoro::Task<std::optional<BackupFileMetadata>> BackupSyncScheduler::triggerLocalBackup(AutoTriggerSource source)
{
    const std::shared_ptr<BackupSyncScheduler> self = shared_from_this();
    std::optional<BackupFileMetadata> made;
    try {
        made = co_await m_service->archives().runLocalAutoBackupForTrigger(source);
    } catch (const Failure&) {
        // Dropped: local failures never touch the backoff.
        made.reset();
    } catch (const DatabaseClosed&) {
        // Dropped, as above: a database closed by a replacement.
        countDropped(DropReason::databaseClosed);
        made.reset();
    }
    if (made && !m_disposed && m_callbacks.onLocalBackupCreated)
        m_callbacks.onLocalBackupCreated(*made);
    co_return made;
}

QCoro::Task<std::optional<sync::CloudSyncOutcome>> BackupSyncScheduler::triggerCloudSync(AutoTriggerSource source)
{
    const std::shared_ptr<BackupSyncScheduler> self = shared_from_this();
    using Result = std::optional<sync::CloudSyncOutcome>;
    if (m_backoff.blocksAt(m_service->nowMs()))
        co_return Result();

    // Data that is still exactly the state archived at the last conflict
    // does not sync again on idle.
    if (source == AutoTriggerSource::idleAfterChange && m_cursor.lastConflictFileName && m_cursor.lastConflictSha256) {
        const QString conflictDigest = m_cursor.lastConflictSha256->toLower();
        QString digest;
        try {
            digest = co_await m_service->syncEngine().computeCanonicalStateDigest();
        } catch (const Failure&) {
            // Dropped: without the digest the idle trigger waits for the next
            // change.
            co_return Result();
        } catch (const DatabaseClosed&) {
            // Dropped, as above: a database closed by a replacement.
            countDropped(DropReason::databaseClosed);
            co_return Result();
        }
        if (digest.toLower() == conflictDigest)
            co_return Result();
    }

    if (m_exitRequested && source != AutoTriggerSource::exit)
        co_return Result();
    if (m_service->syncEngine().activeSyncCount() >= 1 && source != AutoTriggerSource::exit) {
        m_pendingCloudSource = source;
        co_return Result();
    }
    Result outcome;
    try {
        outcome = co_await m_service->runCloudAutoSyncForTrigger(source);
    } catch (const Failure& failure) {
        if (!m_disposed)
            applyFailureBackoff(failure);
        co_return Result();
    } catch (const DatabaseClosed&) {
        // Dropped: a database closed by a replacement; no backoff.
        countDropped(DropReason::databaseClosed);
        co_return Result();
    }
    if (outcome && !m_disposed) {
        updateBackoffState(SyncBackoffState{});
        if (outcome->status == sync::CloudSyncStatus::conflict)
            cancelCloudIdle();
        if (m_callbacks.onCloudSyncOutcome)
            m_callbacks.onCloudSyncOutcome(*outcome);
    }
    co_return outcome;
}

QCoro::Task<> BackupSyncScheduler::triggerSilentCloudAutoBackup()
{
    const std::shared_ptr<BackupSyncScheduler> self = shared_from_this();
    if (m_exitRequested || m_backoff.blocksAt(m_service->nowMs()))
        co_return;
    std::optional<BackupFileMetadata> written;
    try {
        written = co_await m_service->archives().runSilentAutoBackupIfNeeded();
    } catch (const Failure& failure) {
        if (!m_disposed)
            applyFailureBackoff(failure);
        co_return;
    } catch (const DatabaseClosed&) {
        // Dropped: a database closed by a replacement; no backoff.
        countDropped(DropReason::databaseClosed);
        co_return;
    }
    if (written && !m_disposed) {
        updateBackoffState(SyncBackoffState{});
        if (m_callbacks.onCloudBackupCreated)
            m_callbacks.onCloudBackupCreated(*written);
    }
}

void BackupSyncScheduler::applyFailureBackoff(const Failure& failure)
{
    updateBackoffState(sync::evaluateSyncFailureBackoff(failure, m_timing.jitterPermille(), m_service->nowMs(),
                                                        m_backoff, failure.retryAfterMs()));
}

void BackupSyncScheduler::updateBackoffState(const SyncBackoffState& state)
{
    if (state == m_backoff)
        return;
    m_backoff = state;
    if (!m_backoffClosed)
        m_backoffEvents.publish(m_backoff);
}

void BackupSyncScheduler::onSyncInProgress(bool active)
{
    if (m_disposed || active || !m_pendingCloudSource)
        return;
    if (m_backoff.blocksAt(m_service->nowMs()))
        return; // stays pending
    const AutoTriggerSource source = *m_pendingCloudSource;
    m_pendingCloudSource.reset();
    launchCloudTrigger(source);
}

std::unique_ptr<StreamSubscription>
BackupSyncScheduler::watchBackoffState(std::function<void(SyncBackoffState)> onState)
{
    if (m_backoffClosed)
        return std::make_unique<BackoffSubscription>(nullptr);
    onState(m_backoff);
    return std::make_unique<BackoffSubscription>(m_backoffEvents.listen(std::move(onState)));
}

// ---- the shell's hooks ----------------------------------------------------------------------------

QCoro::Task<> BackupSyncScheduler::onAppResumedOrFocused(bool isStartup)
{
    const std::shared_ptr<BackupSyncScheduler> self = shared_from_this();
    if (m_disposed)
        co_return;
    // Back in front after an exit that did not end the application.
    m_exitRequested = false;
    co_await start();
    if (m_disposed)
        co_return;
    const qint64 now = m_service->nowMs();

    // A change made in a background-capture scope counts from its own time.
    if (const std::optional<qint64> deferred = std::exchange(m_deferredChangeAtMs, std::nullopt)) {
        if (m_policy.backupOnIdle() && !m_localIdleChangeAtMs)
            m_localIdleChangeAtMs = deferred;
        if (cloudIdleWanted() && !m_cloudIdleChangeAtMs)
            m_cloudIdleChangeAtMs = deferred;
    }

    // Overdue idle jobs run now; the others wait for their remaining time.
    bool localIdleRan = false;
    if (m_policy.backupOnIdle() && m_localIdleChangeAtMs) {
        const qint64 elapsed = now - *m_localIdleChangeAtMs;
        const qint64 period = m_policy.idleMinutes() * 60000;
        if (elapsed < period) {
            armLocalIdle(period - elapsed);
        } else {
            cancelLocalIdle();
            co_await triggerLocalBackup(AutoTriggerSource::idleAfterChange);
            localIdleRan = true;
        }
    }
    if (m_disposed)
        co_return;
    bool cloudIdleRan = false;
    if (cloudIdleWanted() && m_cloudIdleChangeAtMs) {
        const qint64 elapsed = now - *m_cloudIdleChangeAtMs;
        const qint64 period = m_settings.idleMinutes() * 60000;
        if (elapsed < period) {
            armCloudIdle(period - elapsed);
        } else {
            cancelCloudIdle();
            co_await triggerCloudSync(AutoTriggerSource::idleAfterChange);
            cloudIdleRan = true;
        }
    }
    if (m_disposed)
        co_return;

    const AutoTriggerSource source = isStartup ? AutoTriggerSource::startup : AutoTriggerSource::windowFocus;
    if (!localIdleRan && m_policy.backupOnStartup()) {
        const std::optional<qint64> waiting = m_localIdleChangeAtMs;
        const std::optional<BackupFileMetadata> made = co_await triggerLocalBackup(source);
        if (made && !m_disposed && m_localIdleChangeAtMs == waiting)
            cancelLocalIdle(); // the new backup holds the waiting change
    }
    if (m_disposed)
        co_return;
    const std::optional<qint64> lastFocus = m_lastFocusSyncAtMs;
    const bool focusDue = isStartup || !lastFocus || now - *lastFocus < 0 || now - *lastFocus >= 30000;
    if (!cloudIdleRan && m_settings.syncOnStartup() && cloudBackendSelected() && focusDue) {
        const std::optional<qint64> waiting = m_cloudIdleChangeAtMs;
        m_lastFocusSyncAtMs = m_service->nowMs();
        const std::optional<sync::CloudSyncOutcome> outcome = co_await triggerCloudSync(source);
        if (outcome && outcome->status != sync::CloudSyncStatus::conflict && !m_disposed
            && m_cloudIdleChangeAtMs == waiting)
            cancelCloudIdle();
    }

    // A trigger deferred behind the running sync starts when that sync ends
    // (onSyncInProgress): wait for the running sync, then for the triggers
    // launched meanwhile to end.
    for (int round = 0; round < 3; ++round) {
        if (m_disposed)
            break;
        if (m_launchedCloudTriggers > 0) {
            co_await m_launchedCloudTriggersEnded.wait();
            continue;
        }
        if (m_service->syncEngine().activeSyncCount() < 1 && !m_pendingCloudSource)
            break;
        co_await m_service->syncEngine().waitForActiveSyncToSettle();
    }
    if (!m_disposed && cloudBackendSelected())
        co_await triggerSilentCloudAutoBackup();
}

QCoro::Task<> BackupSyncScheduler::onAppPaused()
{
    const std::shared_ptr<BackupSyncScheduler> self = shared_from_this();
    if (m_disposed)
        co_return;
    co_await start();
    if (m_disposed)
        co_return;
    if (m_policy.backupOnExit()) {
        cancelLocalIdle();
        co_await triggerLocalBackup(AutoTriggerSource::exit);
    }
    if (!m_disposed && m_settings.syncOnExit() && cloudBackendSelected()) {
        cancelCloudIdle();
        m_deferredChangeAtMs.reset();
        co_await triggerCloudSync(AutoTriggerSource::exit);
    }
}

QCoro::Task<> BackupSyncScheduler::runExitSequence(bool backupOnExit, bool syncOnExit)
{
    if (backupOnExit)
        co_await triggerLocalBackup(AutoTriggerSource::exit);
    if (syncOnExit && !m_disposed)
        co_await triggerCloudSync(AutoTriggerSource::exit);
}

QCoro::Task<> BackupSyncScheduler::onDesktopExitRequested(QDeadlineTimer deadline)
{
    const std::shared_ptr<BackupSyncScheduler> self = shared_from_this();
    if (m_disposed)
        co_return;
    co_await start();
    if (m_disposed)
        co_return;
    m_exitRequested = true;
    cancelLocalIdle();
    cancelCloudIdle();
    m_deferredChangeAtMs.reset();
    const bool backupOnExit = m_policy.backupOnExit();
    const bool syncOnExit = m_settings.syncOnExit() && cloudBackendSelected();
    if (backupOnExit || syncOnExit) {
        // The sequence and the time limit race; whichever ends first
        // opens the gate. The sequence runs on when it lost.
        auto finished = std::make_shared<Gate>();
        auto sequenceDone = std::make_shared<bool>(false);
        [](std::shared_ptr<BackupSyncScheduler> s, bool backup, bool sync, std::shared_ptr<Gate> gate,
           std::shared_ptr<bool> done) -> QCoro::Task<> {
            co_await s->runExitSequence(backup, sync);
            *done = true;
            if (!gate->done)
                gate->open();
        }(self, backupOnExit, syncOnExit, finished, sequenceDone);
        QTimer limit;
        limit.setSingleShot(true);
        limit.setTimerType(Qt::PreciseTimer);
        QObject::connect(&limit, &QTimer::timeout, &limit, [finished] {
            if (!finished->done)
                finished->open();
        });
        if (!finished->done) {
            std::chrono::milliseconds bound = m_timing.exitLimit;
            if (!deadline.isForever())
                bound = std::min(bound, std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime())));
            limit.start(bound);
            Gate::Awaiter waiter{finished};
            co_await waiter;
        }
        if (!*sequenceDone) {
            m_service->abortActiveRemoteSessions();
            co_await m_service->waitForCriticalLocalWriteToFinish();
        }
    }
    // A sync that was running before the exit (start-up, idle, schedule)
    // is not waited for: its requests fail now and it ends. One still
    // reading its settings (the keyring can be slow) is not counted yet:
    // the stores it gets later are closed as well.
    m_service->closeRemoteSessionsForExit();
    co_await m_service->waitForCriticalLocalWriteToFinish();
}

BackupSyncScheduler::SchedulerSnapshot BackupSyncScheduler::snapshot() const
{
    return SchedulerSnapshot{.backoff = m_backoff,
                             .localIdleArmed = m_localIdleTimer.isActive(),
                             .cloudIdleArmed = m_cloudIdleTimer.isActive(),
                             .localIdleChangeAtMs = m_localIdleChangeAtMs,
                             .cloudIdleChangeAtMs = m_cloudIdleChangeAtMs,
                             .deferredChangeAtMs = m_deferredChangeAtMs,
                             .pendingCloudSource = m_pendingCloudSource,
                             .localScheduleArmed = m_localScheduleTimer.isActive(),
                             .cloudScheduleArmed = m_cloudScheduleTimer.isActive(),
                             .idleArmCount = m_idleArmCount,
                             .seenConflictSha256 = m_cursor.lastConflictSha256};
}

// ---- dispose --------------------------------------------------------------------------------------

QCoro::Task<> BackupSyncScheduler::dispose()
{
    if (m_disposed)
        co_return;
    m_disposed = true;
    if (m_attached) {
        m_service->syncEngine().unregisterAttachedScheduler();
        m_attached = false;
    }
    cancelLocalIdle();
    cancelCloudIdle();
    m_deferredChangeAtMs.reset();
    m_pendingCloudSource.reset();
    m_localScheduleTimer.stop();
    m_cloudScheduleTimer.stop();
    m_localScheduleMinutes.reset();
    m_cloudScheduleMinutes.reset();
    m_cloudScheduleBackend.reset();
    m_localScheduleRunning = false;
    m_cloudScheduleRunning = false;
    QObject::disconnect(m_tablesConnection);
    m_policySubscription.reset();
    m_settingsSubscription.reset();
    m_cursorSubscription.reset();
    m_manualResetSubscription.reset();
    m_syncInProgressSubscription.reset();
    m_backoffClosed = true;
    co_return;
}

} // namespace zm::backup
