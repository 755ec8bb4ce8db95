#include "app/exchange_rate_sync.h"

#include "core/failure.h"
#include "data/db/awaited_error.h"
#include "data/catalog/currency_service.h"

#include <QTimer>

#include <coroutine>
#include <exception>
#include <optional>
#include <utility>

namespace zm {

namespace {

// One bounded wait: the awaited task and a single-shot timer race; the
// first to end wakes the waiting coroutine. The state outlives both, held by
// the task's driver until the task has ended, so a task that answers after
// the bound writes into live memory and is dropped there.
template <typename T>
struct BoundedWaitState {
    std::optional<T> value;
    std::exception_ptr error;
    bool finished = false;
    std::coroutine_handle<> waiter;
    QTimer timer;
    std::shared_ptr<const void> keepAlive; // what the task works on

    void wake()
    {
        if (std::coroutine_handle<> h = std::exchange(waiter, nullptr))
            h.resume();
    }
};

template <typename T>
QCoro::Task<> driveBoundedTask(QCoro::Task<T> task, std::shared_ptr<BoundedWaitState<T>> state)
{
    state->error = co_await db::awaitedErrorOf(std::move(task), state->value);
    state->finished = true;
    state->timer.stop();
    state->wake();
}

template <typename T>
struct BoundedWaitAwaiter {
    std::shared_ptr<BoundedWaitState<T>> state;
    bool await_ready() const noexcept { return state->finished; }
    void await_suspend(std::coroutine_handle<> h) noexcept { state->waiter = h; }
    void await_resume() const noexcept {}
};

// The task's value, or its failure; fails with remoteUnavailable "请求超时"
// when it has not ended within `limit`. `keepAlive` is held until the task
// ends, whichever comes first.
template <typename T>
QCoro::Task<T> awaitWithin(QCoro::Task<T> task, std::chrono::milliseconds limit,
                           std::shared_ptr<const void> keepAlive = nullptr)
{
    auto state = std::make_shared<BoundedWaitState<T>>();
    state->keepAlive = std::move(keepAlive);
    driveBoundedTask<T>(std::move(task), state);
    if (!state->finished) {
        BoundedWaitState<T>* raw = state.get(); // alive while the timer can fire (the driver holds it)
        state->timer.setSingleShot(true);
        state->timer.setTimerType(Qt::PreciseTimer); // a coarse timer may fire 5 % early
        QObject::connect(&state->timer, &QTimer::timeout, &state->timer, [raw] { raw->wake(); });
        state->timer.start(limit);
        BoundedWaitAwaiter<T> awaiter{state};
        co_await awaiter;
    }
    if (!state->finished)
        throw Failure(FailureCode::remoteUnavailable, catalog::kRateReasonTimeout);
    if (state->error)
        std::rethrow_exception(state->error);
    T out = std::move(*state->value);
    co_return out;
}

QCoro::Task<catalog::FetchedExchangeRates> fetchBounded(std::shared_ptr<catalog::ExchangeRateProvider> inner,
                                                        QString base, std::chrono::milliseconds limit)
{
    QCoro::Task<catalog::FetchedExchangeRates> fetch = inner->fetchRatesRelativeToBase(base);
    catalog::FetchedExchangeRates rates = co_await awaitWithin(std::move(fetch), limit, inner);
    co_return rates;
}

using SyncOutcome = std::shared_ptr<std::optional<catalog::OnlineRateSyncResult>>;

QCoro::Task<> runAutoSyncInto(std::shared_ptr<catalog::CurrencyService> service,
                              std::shared_ptr<catalog::ExchangeRateProvider> source, SyncOutcome outcome)
{
    *outcome = co_await service->runAutoSyncIfNeeded(source);
}

} // namespace

QCoro::Task<catalog::FetchedExchangeRates> TimeBoundedExchangeRateProvider::fetchRatesRelativeToBase(QString base)
{
    // A free coroutine over copies: the inner source stays alive for its
    // fetch even when this object goes first.
    catalog::FetchedExchangeRates rates = co_await fetchBounded(m_inner, base, m_timeout);
    co_return rates;
}

QCoro::Task<> runLifecycleExchangeRateSync(QPointer<fw::ProviderContainer> container, ExchangeRateSyncSources sources)
{
    if (!container)
        co_return;
    std::shared_ptr<catalog::CurrencyService> service =
        co_await awaitWithin(container->read(sources.currencyService), kLifecycleRateWait);
    if (!container)
        co_return;
    const catalog::OnlineRateSettings settings =
        co_await awaitWithin(service->getOnlineRateSettings(), kLifecycleRateWait, service);
    if (!container)
        co_return;
    const DatabasePtr database = co_await awaitWithin(container->read(sources.database), kLifecycleRateWait);
    if (!container || !settings.shouldAutoSync(database->clock()))
        co_return;

    std::shared_ptr<catalog::ExchangeRateProvider> source =
        co_await awaitWithin(container->read(sources.rateProvider), kLifecycleRateWait);
    if (!container)
        co_return;
    const BackupServicePtr backup = co_await awaitWithin(container->read(sources.backupService), kLifecycleRateWait);
    if (!container)
        co_return;
    auto bounded = std::make_shared<TimeBoundedExchangeRateProvider>(source, kLifecycleRateWait);
    auto outcome = std::make_shared<std::optional<catalog::OnlineRateSyncResult>>();
    if (backup) {
        std::function<QCoro::Task<>()> action = [service, bounded, outcome] {
            return runAutoSyncInto(service, bounded, outcome);
        };
        co_await backup->runInSilentMaintenanceScope(std::move(action));
    } else {
        co_await runAutoSyncInto(service, bounded, outcome);
    }
    if (!container || !outcome->has_value())
        co_return;
    container->invalidate(currencies::onlineRateSettingsProvider);
    if ((*outcome)->updatedCount > 0)
        container->invalidate(sources.currenciesId);
}

} // namespace zm
