#include "features/periodic/periodic_providers.h"

#include "features/framework/provider_streams.h"

namespace zm::periodic {

namespace {

QCoro::Task<std::shared_ptr<PeriodicService>> makePeriodicService(fw::Ref ref)
{
    DatabasePtr database = co_await ref.watch(databaseProvider);
    auto service = std::make_shared<PeriodicService>(database);
    co_return service;
}

QCoro::Task<std::shared_ptr<PeriodicQueries>> makePeriodicQueries(fw::Ref ref)
{
    DatabasePtr database = co_await ref.watch(databaseProvider);
    auto queries = std::make_shared<PeriodicQueries>(database);
    co_return queries;
}

QCoro::Task<> watchPeriodicCategories(fw::Ref ref)
{
    std::shared_ptr<PeriodicQueries> q = co_await ref.watch(periodicQueriesProvider);
    fw::holdUntilDisposed(ref,
                          q->watchAllCategories(fw::emitTo<std::vector<db::RecordCategory>>(ref), fw::failTo(ref)));
}

QCoro::Task<> watchPeriodicCounts(fw::Ref ref)
{
    std::shared_ptr<PeriodicQueries> q = co_await ref.watch(periodicQueriesProvider);
    fw::holdUntilDisposed(ref, q->watchStateCounts(fw::emitTo<PeriodStateCounts>(ref), fw::failTo(ref)));
}

QCoro::Task<> watchPeriodicRules(fw::Ref ref, qint64 state)
{
    std::shared_ptr<PeriodicQueries> q = co_await ref.watch(periodicQueriesProvider);
    fw::holdUntilDisposed(
        ref, q->watchPeriodsByState(state, fw::emitTo<std::vector<db::RecordPeriod>>(ref), fw::failTo(ref)));
}

QCoro::Task<> watchPeriodicRule(fw::Ref ref, qint64 id)
{
    std::shared_ptr<PeriodicQueries> q = co_await ref.watch(periodicQueriesProvider);
    fw::holdUntilDisposed(ref, q->watchPeriod(id, fw::emitTo<std::optional<db::RecordPeriod>>(ref), fw::failTo(ref)));
}

QCoro::Task<> watchPeriodicHistory(fw::Ref ref, qint64 id)
{
    std::shared_ptr<PeriodicQueries> q = co_await ref.watch(periodicQueriesProvider);
    fw::holdUntilDisposed(ref,
                          q->watchHistoryRecords(id, fw::emitTo<std::vector<db::LedgerRecord>>(ref), fw::failTo(ref)));
}

} // namespace

const fw::Provider<std::shared_ptr<PeriodicService>> periodicServiceProvider =
    fw::futureProvider<std::shared_ptr<PeriodicService>>(QStringLiteral("periodicService"), &makePeriodicService);
const fw::Provider<std::shared_ptr<PeriodicQueries>> periodicQueriesProvider =
    fw::futureProvider<std::shared_ptr<PeriodicQueries>>(QStringLiteral("periodicQueries"), &makePeriodicQueries);
const fw::Provider<std::vector<db::RecordCategory>> periodicAllCategoriesProvider =
    fw::streamProvider<std::vector<db::RecordCategory>>(QStringLiteral("periodicAllCategories"),
                                                        &watchPeriodicCategories);
const fw::Provider<PeriodStateCounts> periodicStateCountsProvider =
    fw::streamProvider<PeriodStateCounts>(QStringLiteral("periodicStateCounts"), &watchPeriodicCounts);
const fw::StreamFamily<qint64, std::vector<db::RecordPeriod>> periodicRulesByStateProvider{
    QStringLiteral("periodicRulesByState"), &watchPeriodicRules, fw::ProviderLifetime::autoDispose};
const fw::StreamFamily<qint64, std::optional<db::RecordPeriod>> periodicRuleProvider{
    QStringLiteral("periodicRule"), &watchPeriodicRule, fw::ProviderLifetime::autoDispose};
const fw::StreamFamily<qint64, std::vector<db::LedgerRecord>> periodicHistoryProvider{
    QStringLiteral("periodicHistory"), &watchPeriodicHistory, fw::ProviderLifetime::autoDispose};
const fw::Provider<qint64> periodicTabProvider = fw::stateProvider<qint64>(QStringLiteral("periodicTab"), 0);

void PeriodicTabNotifier::select(fw::ProviderContainer& c, qint64 tab)
{
    c.setState(periodicTabProvider, tab == 1 || tab == 2 ? tab : qint64(0));
}

qint64 PeriodicTabNotifier::current(fw::ProviderContainer& c)
{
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
    if (!container)
        co_return;
    co_await service->runCatchUp(initialStartup);
}

} // namespace zm::periodic
