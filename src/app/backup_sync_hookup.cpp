#include "app/backup_sync_hookup.h"
#include "core/dropped.h"
#include "data/db/awaited_error.h"

#include "features/framework/shell_messages.h"
#include "features/framework/app_scope.h"

#include <QCoreApplication>
#include <QTimer>
#include <QUrl>

#include <coroutine>
#include <utility>
#include <vector>

namespace zm {

// One set-up of the scheduler, shared by everyone who asks while it runs.
struct BackupSyncHookup::Flight {
    struct Waiter {
        std::coroutine_handle<> handle;
        bool* timedOut = nullptr;
        QTimer* timer = nullptr;
    };
    bool done = false;
    std::shared_ptr<BackupSyncDriver> result;
    std::exception_ptr error;
    std::vector<Waiter> waiters;

    // Resumes every waiter on a later turn of the event loop, so that no
    // caller runs inside the code that finished the flight.
    void finish(std::shared_ptr<BackupSyncDriver> value, std::exception_ptr failure)
    {
        done = true;
        result = std::move(value);
        error = failure;
        std::vector<Waiter> pending;
        pending.swap(waiters);
        for (Waiter& w : pending) {
            delete w.timer;
            QTimer::singleShot(0, QCoreApplication::instance(), [h = w.handle] { h.resume(); });
        }
    }

    // Waits for the flight to finish, or for `timeoutMs` when not negative;
    // answers whether it finished.
    struct Awaiter {
        std::shared_ptr<Flight> flight;
        int timeoutMs = -1;
        bool timedOut = false;

        bool await_ready() const noexcept { return flight->done; }
        void await_suspend(std::coroutine_handle<> h)
        {
            Waiter w{h, &timedOut, nullptr};
            if (timeoutMs >= 0) {
                w.timer = new QTimer();
                w.timer->setSingleShot(true);
                std::weak_ptr<Flight> weak = flight;
                QObject::connect(w.timer, &QTimer::timeout, QCoreApplication::instance(), [weak, h] {
                    auto f = weak.lock();
                    if (!f)
                        return;
                    for (auto it = f->waiters.begin(); it != f->waiters.end(); ++it) {
                        if (it->handle != h)
                            continue;
                        *it->timedOut = true;
                        it->timer->deleteLater();
                        f->waiters.erase(it);
                        h.resume();
                        return;
                    }
                });
                w.timer->start(timeoutMs);
            }
            flight->waiters.push_back(w);
        }
        bool await_resume() const noexcept { return !timedOut; }
    };
};

BackupSyncHookup::BackupSyncHookup(fw::AppScope* scope, Sources sources, RootHooks hooks, QObject* parent)
    : QObject(parent), m_scope(scope), m_sources(std::move(sources)), m_hooks(std::move(hooks))
{}

BackupSyncHookup::~BackupSyncHookup()
{
    m_action.ownerGone();
    if (m_backoffSubscription) {
        // The cancel is started, not awaited: nothing waits for the root's
        // teardown.
        std::shared_ptr<StreamSubscription> subscription = std::move(m_backoffSubscription);
        [](std::shared_ptr<StreamSubscription> s) -> QCoro::Task<> {
            try {
                co_await s->cancel();
            } catch (const Failure&) {
                // Nobody is left to tell: the root is going.
                countDropped(DropReason::teardown);
            }
        }(subscription);
    }
    if (std::shared_ptr<BackupSyncDriver> scheduler = std::exchange(m_scheduler, nullptr)) {
        [](std::shared_ptr<BackupSyncDriver> s) -> QCoro::Task<> {
            try {
                co_await s->dispose();
            } catch (const Failure&) {
                // Nobody is left to tell: the root is going.
                countDropped(DropReason::teardown);
            }
        }(scheduler);
    }
    m_schedulerService.reset();
    if (m_flight && !m_flight->done)
        m_flight->finish(nullptr, nullptr);
}

fw::ProviderContainer* BackupSyncHookup::container() const { return m_scope ? m_scope->container() : nullptr; }

void BackupSyncHookup::invalidate(const QString& id)
{
    if (fw::ProviderContainer* c = container())
        c->invalidate(id);
}

QCoro::Task<std::shared_ptr<BackupSyncDriver>> BackupSyncHookup::ensureScheduler() { return ensureScheduler(-1); }

QCoro::Task<std::shared_ptr<BackupSyncDriver>> BackupSyncHookup::ensureScheduler(int timeoutMs)
{
    if (!m_action.liveness() || !m_scope)
        co_return std::shared_ptr<BackupSyncDriver>{};
    std::shared_ptr<Flight> flight = m_flight;
    if (!flight) {
        flight = std::make_shared<Flight>();
        m_flight = flight;
        runSetup(flight);
    }
    // A named awaiter: GCC 12 destroys a temporary aggregate awaiter twice.
    Flight::Awaiter waiter{flight, timeoutMs};
    const bool finished = co_await waiter;
    if (!finished)
        co_return std::shared_ptr<BackupSyncDriver>{};
    if (flight->error)
        std::rethrow_exception(flight->error);
    // A copy: co_return moves from an lvalue, and every waiter needs the result.
    std::shared_ptr<BackupSyncDriver> result = flight->result;
    co_return result;
}

QCoro::Task<> BackupSyncHookup::runSetup(std::shared_ptr<Flight> flight)
{
    const fw::Liveness alive = m_action.liveness();
    std::optional<std::shared_ptr<BackupSyncDriver>> made;
    const std::exception_ptr error = co_await db::awaitedErrorOf(initOrUpdateScheduler(), made);
    const std::shared_ptr<BackupSyncDriver> result = made ? *made : nullptr;
    // A finished set-up leaves no guard behind: the next caller starts anew.
    if (alive && m_flight == flight)
        m_flight.reset();
    if (!flight->done)
        flight->finish(alive ? result : nullptr, alive ? error : nullptr);
}

BackupSyncDriver::Callbacks BackupSyncHookup::makeCallbacks()
{
    BackupSyncDriver::Callbacks callbacks;
    callbacks.onLocalBackupCreated = m_action.guard([this](backup::BackupFileMetadata) {
        invalidate(backup_provider_ids::localBackups);
        invalidate(backup_provider_ids::lastBackupAtMs);
    });
    callbacks.onCloudBackupCreated = m_action.guard([this](backup::BackupFileMetadata) {
        invalidate(backup_provider_ids::webDavBackups);
        invalidate(backup_provider_ids::s3Backups);
        invalidate(backup_provider_ids::activeCloudBackups);
        invalidate(backup_provider_ids::lastBackupAtMs);
    });
    callbacks.onCloudSyncOutcome =
        m_action.guard([this](CloudSyncOutcome outcome) { applyCloudSyncOutcome(std::move(outcome)); });
    return callbacks;
}

QCoro::Task<std::shared_ptr<BackupSyncDriver>> BackupSyncHookup::initOrUpdateScheduler()
{
    const fw::Liveness alive = m_action.liveness();
    fw::ProviderContainer* c = container();
    if (!c)
        co_return std::shared_ptr<BackupSyncDriver>{};
    BackupServicePtr service = co_await c->read(m_sources.backupService);
    if (!alive || !m_scope || !service)
        co_return std::shared_ptr<BackupSyncDriver>{};
    if (!m_scheduler || m_scheduler->isDisposed() || m_schedulerService != service) {
        if (std::unique_ptr<StreamSubscription> subscription = std::move(m_backoffSubscription)) {
            co_await subscription->cancel();
            if (!alive)
                co_return std::shared_ptr<BackupSyncDriver>{};
        }
        if (std::shared_ptr<BackupSyncDriver> old = std::exchange(m_scheduler, nullptr)) {
            m_schedulerService.reset();
            co_await old->dispose();
            if (!alive)
                co_return std::shared_ptr<BackupSyncDriver>{};
        }
        if (!m_scope || !m_sources.schedulerFactory)
            co_return std::shared_ptr<BackupSyncDriver>{};
        std::shared_ptr<BackupSyncDriver> created = m_sources.schedulerFactory(service, makeCallbacks());
        if (!created)
            co_return std::shared_ptr<BackupSyncDriver>{};
        ++m_built;
        m_schedulerService = service;
        m_scheduler = created;
        m_backoffSubscription = created->watchBackoffState(m_action.guard([this](SyncBackoffState state) {
            if (fw::ProviderContainer* c = container())
                c->setState(syncBackoffStateProvider, state);
        }));
    }
    std::shared_ptr<BackupSyncDriver> scheduler = m_scheduler;
    co_await scheduler->start();
    if (!alive || !m_scope)
        co_return std::shared_ptr<BackupSyncDriver>{};
    co_return scheduler;
}

QCoro::Task<> BackupSyncHookup::resumeScheduler(bool isStartup)
{
    const fw::Liveness alive = m_action.liveness();
    std::shared_ptr<BackupSyncDriver> scheduler = co_await ensureScheduler();
    if (!alive || !scheduler)
        co_return;
    co_await scheduler->onAppResumedOrFocused(isStartup);
}

QCoro::Task<> BackupSyncHookup::pauseScheduler()
{
    const fw::Liveness alive = m_action.liveness();
    try {
        std::shared_ptr<BackupSyncDriver> scheduler = co_await ensureScheduler();
        if (!alive || !scheduler)
            co_return;
        co_await scheduler->onAppPaused();
    } catch (const Failure&) {
        // A pause never fails the caller: the scheduler's next start tries
        // again.
        countDropped(DropReason::backgroundChore);
    }
}

QCoro::Task<> BackupSyncHookup::exitScheduler()
{
    // One budget for the set-up and the exit work, so that a quit soon after
    // start-up waits no longer than one later on.
    co_await exitScheduler(QDeadlineTimer(kExitLimitMs, Qt::PreciseTimer));
}

QCoro::Task<> BackupSyncHookup::exitScheduler(QDeadlineTimer budget)
{
    const fw::Liveness alive = m_action.liveness();
    try {
        std::shared_ptr<BackupSyncDriver> scheduler = m_scheduler;
        if (!scheduler) {
            scheduler = co_await ensureScheduler(static_cast<int>(std::max<qint64>(0, budget.remainingTime())));
            if (!alive)
                co_return;
        }
        if (scheduler)
            co_await scheduler->onDesktopExitRequested(budget);
    } catch (const Failure&) {
        // The exit never fails: a scheduler that cannot be set up or run
        // still lets the application quit.
        countDropped(DropReason::teardown);
    }
}

QCoro::Task<> BackupSyncHookup::applyCloudSyncOutcome(CloudSyncOutcome outcome)
{
    if (!m_action.liveness() || !m_scope)
        co_return;
    const bool replaced = outcome.replacedLocalDatabase();
    const bool leftConflictFile = outcome.conflictFileName.has_value();
    invalidate(backup_provider_ids::cloudSyncCursor);
    invalidate(backup_provider_ids::lastBackupAtMs);
    if (leftConflictFile || replaced)
        invalidate(backup_provider_ids::localBackups);
    if (outcome.archiveFileName || leftConflictFile || replaced) {
        invalidate(backup_provider_ids::webDavBackups);
        invalidate(backup_provider_ids::s3Backups);
        invalidate(backup_provider_ids::activeCloudBackups);
    }
    if (replaced) {
        if (m_hooks.refreshAfterReplace)
            co_await m_hooks.refreshAfterReplace();
        // A background pull says when another device's overwrite replaced
        // the local data; an ordinary pull stays silent.
        if (outcome.overwrittenByDevice && m_messages && m_action.liveness())
            m_messages->showShort(sync::overwrittenPullMessage(*outcome.overwrittenByDevice));
    } else if (outcome.status == CloudSyncStatus::conflict) {
        notifyBackgroundSyncConflictSafely(outcome);
    }
}

void BackupSyncHookup::notifyBackgroundSyncConflictSafely(const CloudSyncOutcome& outcome)
{
    if (!m_action.liveness() || !m_scope)
        return;
    try {
        const QString path = m_hooks.topRoute ? QUrl(m_hooks.topRoute()).path() : QString();
        // The backup screen shows the conflict itself.
        if (path == QLatin1String("/backup") || path.startsWith(QLatin1String("/backup/")))
            return;
        if (!m_messages)
            return;
        const QString file = outcome.conflictFileName.value_or(QStringLiteral("conflict_*.zorvel"));
        m_messages->clearAll();
        m_messages->showPersistent(kConflictMessageKey,
                                   QStringLiteral("检测到多端云同步冲突，本机快照已保护存为 ") + file,
                                   QStringLiteral("去处理"), m_action.guard([this] {
                                       if (m_hooks.openRoute)
                                           m_hooks.openRoute(QStringLiteral("/backup"));
                                   }));
    } catch (const Failure&) {
        // An outcome that cannot be shown is dropped: the backup page shows
        // the sync state itself.
        countDropped(DropReason::displayFallback);
    }
}

QCoro::Task<> BackupSyncHookup::refreshWidgetSnapshotBestEffort()
{
    const fw::Liveness alive = m_action.liveness();
    try {
        // A closing chore can run while the scope tears its container down.
        fw::ProviderContainer* c = container();
        if (!c)
            co_return;
        WidgetSnapshotServicePtr service = co_await c->read(m_sources.widgetSnapshotService);
        if (!alive || !m_scope || !service)
            co_return;
        co_await service->syncToPlatform();
        if (!alive)
            co_return;
        invalidate(backup_provider_ids::widgetSnapshot);
    } catch (const Failure&) {
        // Best effort: the previous snapshot stays on the platform side.
        countDropped(DropReason::backgroundChore);
    } catch (const fw::ContainerDisposed&) {
        // The scope went meanwhile: there is nothing left to snapshot.
        countDropped(DropReason::scopeGone);
    }
}

} // namespace zm
