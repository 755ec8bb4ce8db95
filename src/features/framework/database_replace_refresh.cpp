#include "features/framework/database_replace_refresh.h"
#include "core/dropped.h"
#include "data/db/awaited_error.h"

#include "features/framework/after_replace.h"
#include "features/framework/app_providers.h"
#include "features/framework/settledness.h"

#include <QPointer>

#include <atomic>

#include <utility>

namespace zm::fw {

namespace {

std::atomic<qint64> s_imageGeneration{0};

std::shared_ptr<DatabaseReplaceRefreshMemo> makeMemo() { return std::make_shared<DatabaseReplaceRefreshMemo>(); }

// Waits until the flight has ended; rethrows its error.
struct FlightWait {
    std::shared_ptr<ReplaceRefreshFlight> flight;
    bool await_ready() const noexcept { return flight->done; }
    void await_suspend(std::coroutine_handle<> h) { flight->waiters.push_back(h); }
    void await_resume() const
    {
        if (flight->error)
            std::rethrow_exception(flight->error);
    }
};

void endFlight(const std::shared_ptr<ReplaceRefreshFlight>& flight, std::exception_ptr error)
{
    flight->done = true;
    flight->error = std::move(error);
    std::vector<std::coroutine_handle<>> waiters = std::exchange(flight->waiters, {});
    for (std::coroutine_handle<> h : waiters)
        h.resume();
}

// The memo, made here when it does not exist yet.
std::shared_ptr<DatabaseReplaceRefreshMemo> memoOf(ProviderContainer& c)
{
    const ProviderSnapshot s = c.snapshot(databaseReplaceRefreshMemoProvider);
    if (s.hasValue) {
        if (auto memo = s.value.value<std::shared_ptr<DatabaseReplaceRefreshMemo>>())
            return memo;
    }
    auto memo = makeMemo();
    c.setState(databaseReplaceRefreshMemoProvider, memo);
    return memo;
}

// The database's replace generation; 0 when there is no database yet.
qint64 databaseGeneration(ProviderContainer& c)
{
    if (!c.exists(databaseProvider.id()))
        return 0;
    const ProviderSnapshot s = c.snapshot(databaseProvider, false);
    if (!s.hasValue)
        return 0;
    const DatabasePtr database = s.value.value<DatabasePtr>();
    return database ? database->databaseReplaceGeneration() : 0;
}

// Runs every reset of the list in its order, each in its own guard.
void resetAndInvalidate(ProviderContainer& c)
{
    for (const AfterReplaceStep& step : afterReplaceSteps()) {
        if (!step.reset)
            continue;
        try {
            step.reset(c);
        } catch (const Failure&) {
            // One area's failed reset never stops the others; that area's
            // values fail on their own next read.
            countDropped(DropReason::teardown);
        }
    }
}

// Awaits every re-synchronisation of the list in its order, each only while
// the database exists and each in its own guard.
QCoro::Task<> resyncAll(QPointer<ProviderContainer> c)
{
    for (const AfterReplaceStep& step : afterReplaceSteps()) {
        if (!step.resync)
            continue;
        if (!c || !c->exists(databaseProvider.id()))
            continue;
        try {
            co_await step.resync(c);
        } catch (const Failure&) {
            // One area's failed re-synchronisation never stops the others;
            // that area tries again at its next start.
            countDropped(DropReason::teardown);
        } catch (const ContainerDisposed&) {
            co_return; // the scope went: nothing is left to re-synchronise
        }
    }
}

// The refresh itself: every reset, then the re-synchronisations one after
// the other. The application's probe counts it as pending work until its
// last step has ended.
QCoro::Task<> refreshNow(QPointer<ProviderContainer> c, std::shared_ptr<DatabaseReplaceRefreshMemo> memo)
{
    Settledness* probe = Settledness::current();
    const PendingHold pending(probe ? probe->count(SettleSource::action) : nullptr);
    ++s_imageGeneration;
    if (c) {
        // The screens follow on later turns, a slice of them per turn.
        c->beginDeferredDelivery();
        resetAndInvalidate(*c);
        c->endDeferredDelivery();
        ++memo->tablesRun;
    }
    co_await resyncAll(c);
}

} // namespace

const Provider<std::shared_ptr<DatabaseReplaceRefreshMemo>> databaseReplaceRefreshMemoProvider =
    lazyStateProvider<std::shared_ptr<DatabaseReplaceRefreshMemo>>(QStringLiteral("databaseReplaceRefreshMemo"),
                                                                   &makeMemo);

QCoro::Task<> invalidateAllAfterDatabaseReplace(ProviderContainer* container,
                                                std::optional<qint64> forReplaceGeneration)
{
    if (!container)
        co_return;
    QPointer<ProviderContainer> c = container;
    std::shared_ptr<DatabaseReplaceRefreshMemo> memo = memoOf(*container);
    const qint64 generation = forReplaceGeneration ? *forReplaceGeneration : databaseGeneration(*container);
    if (generation > 0) {
        if (memo->lastGeneration >= generation) {
            if (std::shared_ptr<ReplaceRefreshFlight> running = memo->inFlight) {
                // Named first: GCC 12 destroys a braced temporary of a co_await twice.
                FlightWait wait{running};
                co_await wait;
            }
            co_return;
        }
        memo->lastGeneration = generation;
    }
    auto flight = std::make_shared<ReplaceRefreshFlight>();
    memo->inFlight = flight;
    ++memo->refreshes;
    const std::exception_ptr error = co_await db::awaitedErrorOf(refreshNow(c, memo));
    if (memo->inFlight == flight)
        memo->inFlight.reset();
    endFlight(flight, error);
    if (error)
        std::rethrow_exception(error);
}

void runDatabaseReplaceRefreshTable(ProviderContainer& container) { resetAndInvalidate(container); }

qint64 attachmentImageGeneration() { return s_imageGeneration.load(); }

} // namespace zm::fw
