/*
 * Defines the savings providers that turn live database queries into values a screen can follow.
 * Each stream provider names a start function, which awaits its source through `ref.watch` and
 * then opens a query that sends results through `emitTo` and errors through `failTo`. What the
 * query returns goes to `holdUntilDisposed`, which ties it to the provider's life. The two plan
 * lists share one coroutine and differ only in the status they ask for.
 */
#include "features/framework/savings_plan_reads.h"

#include "domain/savings/savings_plan.h"
#include "features/framework/live_providers.h"
#include "features/framework/provider_streams.h"

namespace zm {

namespace {

// `ref` is taken by value, since the coroutine's frame must own it across the `co_await`.
QCoro::Task<> watchPlansOfStatus(fw::Ref ref, qint64 status)
{
    std::shared_ptr<savings::SavingsQueries> q = co_await ref.watch(savingsQueriesProvider);
    fw::holdUntilDisposed(ref, q->watchPlans(status, fw::emitTo<std::vector<db::MoneySavePlan>>(ref), fw::failTo(ref)));
}

// Not a coroutine: it hands `ref` on and returns the inner task.
QCoro::Task<> watchActivePlans(fw::Ref ref) { return watchPlansOfStatus(std::move(ref), savings::kSavingsPlanActive); }
QCoro::Task<> watchArchivedPlans(fw::Ref ref)
{
    return watchPlansOfStatus(std::move(ref), savings::kSavingsPlanArchived);
}

QCoro::Task<> watchHistoricalIds(fw::Ref ref)
{
    DatabasePtr database = co_await ref.watch(databaseProvider);
    fw::holdUntilDisposed(ref,
                          savings::watchSavingsHistoricalAssetIds(
                              database, fw::emitTo<savings::SavingsHistoricalAssetIds>(ref), fw::failTo(ref)));
}

} // namespace

const fw::Provider<std::shared_ptr<savings::SavingsQueries>> savingsQueriesProvider =
    fw::overDatabase<savings::SavingsQueries>(QStringLiteral("savingsQueries"));
const fw::Provider<std::vector<db::MoneySavePlan>> activeSavingsPlansProvider =
    fw::streamProvider<std::vector<db::MoneySavePlan>>(QStringLiteral("activeSavingsPlans"), &watchActivePlans);
const fw::Provider<std::vector<db::MoneySavePlan>> archivedSavingsPlansProvider =
    fw::streamProvider<std::vector<db::MoneySavePlan>>(QStringLiteral("archivedSavingsPlans"), &watchArchivedPlans);
const fw::Provider<savings::SavingsHistoricalAssetIds> savingsHistoricalAssetIdsByPlanProvider =
    fw::streamProvider<savings::SavingsHistoricalAssetIds>(QStringLiteral("savingsHistoricalAssetIds"),
                                                           &watchHistoricalIds);

} // namespace zm
