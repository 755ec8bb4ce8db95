/*
 * Builds the periodic service and queries over the database and hangs the live reads on the
 * queries provider, each naming its query by member pointer. The selected tab is plain state
 * beside them, limited to 0, 1 or 2 by the notifier on both write and read. After a database
 * replacement one function resets the tab and another drops the live reads, while the catch-up
 * coroutine fetches the service from the container and runs it.
 */
#include "features/periodic/periodic_providers.h"

#include "features/framework/after_replace.h"
#include "features/framework/live_providers.h"
#include "features/framework/provider_streams.h"

namespace zm::periodic {

const fw::Provider<std::shared_ptr<PeriodicService>> periodicServiceProvider =
    fw::overDatabase<PeriodicService>(QStringLiteral("periodicService"));
const fw::Provider<std::shared_ptr<PeriodicQueries>> periodicQueriesProvider =
    fw::overDatabase<PeriodicQueries>(QStringLiteral("periodicQueries"));
const fw::Provider<std::vector<db::RecordCategory>> periodicAllCategoriesProvider =
    fw::liveProvider(QStringLiteral("periodicAllCategories"), periodicQueriesProvider,
                     &PeriodicQueries::watchAllCategories, fw::ProviderLifetime::kept);
const fw::Provider<PeriodStateCounts> periodicStateCountsProvider =
    fw::liveProvider(QStringLiteral("periodicStateCounts"), periodicQueriesProvider, &PeriodicQueries::watchStateCounts,
                     fw::ProviderLifetime::kept);
const fw::StreamFamily<qint64, std::vector<db::RecordPeriod>> periodicRulesByStateProvider = fw::liveFamily(
    QStringLiteral("periodicRulesByState"), periodicQueriesProvider, &PeriodicQueries::watchPeriodsByState);
const fw::StreamFamily<qint64, std::optional<db::RecordPeriod>> periodicRuleProvider =
    fw::liveFamily(QStringLiteral("periodicRule"), periodicQueriesProvider, &PeriodicQueries::watchPeriod);
const fw::StreamFamily<qint64, std::vector<db::LedgerRecord>> periodicHistoryProvider =
    fw::liveFamily(QStringLiteral("periodicHistory"), periodicQueriesProvider, &PeriodicQueries::watchHistoryRecords);
const fw::Provider<qint64> periodicTabProvider = fw::stateProvider<qint64>(QStringLiteral("periodicTab"), 0);

void PeriodicTabNotifier::select(fw::ProviderContainer& c, qint64 tab)
{
    c.setState(periodicTabProvider, tab == 1 || tab == 2 ? tab : qint64(0));
}

qint64 PeriodicTabNotifier::current(fw::ProviderContainer& c)
{
    // The range is checked again on reading because the provider is declared in the header and can
    // be set without select. A snapshot that has no value yet counts as tab 0, and so does a
    // stored 5.
    const fw::ProviderSnapshot s = c.snapshot(periodicTabProvider);
    const qint64 tab = s.hasValue ? s.value.toLongLong() : 0;
    return tab == 1 || tab == 2 ? tab : 0;
}

} // namespace zm::periodic

namespace zm::periodic {

QCoro::Task<> runLifecyclePeriodicCatchUp(QPointer<fw::ProviderContainer> container, bool initialStartup)
{
    if (!container)
        co_return;
    std::shared_ptr<PeriodicService> service = co_await container->read(periodicServiceProvider);
    // The container may be destroyed while the read is suspended, which turns the QPointer null.
    // Past this point only the local shared_ptr is used, and it keeps the service alive through
    // the run.
    if (!container)
        co_return;
    co_await service->runCatchUp(initialStartup);
}

void resetChoicesAfterReplace(fw::ProviderContainer& c) { c.setState(periodicTabProvider, qint64(0)); }

void resetAfterReplace(fw::ProviderContainer& c)
{
    // Lists the five live reads only. The tab is left to resetChoicesAfterReplace, so a full reset
    // needs both calls.
    fw::dropAllAfterReplace(c, periodicRulesByStateProvider, periodicStateCountsProvider, periodicRuleProvider,
                            periodicHistoryProvider, periodicAllCategoriesProvider);
}

} // namespace zm::periodic
