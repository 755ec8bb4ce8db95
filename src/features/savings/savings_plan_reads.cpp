/*
 * Defines the live reads of savings plans that other features share: the plans of each status, and
 * the accounts each plan's deposits have used. The active and archived providers are two members
 * of one family.
 */
#include "features/savings/savings_public.h"

#include "domain/savings/savings_plan.h"
#include "features/framework/live_providers.h"
#include "features/framework/provider_streams.h"

namespace zm::savings {

namespace {

// The coroutine ends once the watch is set up; the watch itself is held by `ref` until disposal
// and goes on delivering values and errors through it.
QCoro::Task<> watchHistoricalIds(fw::Ref ref)
{
    DatabasePtr database = co_await ref.watch(databaseProvider);
    fw::holdUntilDisposed(ref,
                          savings::watchSavingsHistoricalAssetIds(
                              database, fw::emitTo<savings::SavingsHistoricalAssetIds>(ref), fw::failTo(ref)));
}

} // namespace

// The order of definitions matters: objects at namespace scope are initialised from top to bottom,
// and the family below is built from this provider, the plan providers from the family.
const fw::Provider<std::shared_ptr<savings::SavingsQueries>> savingsQueriesProvider =
    fw::overDatabase<savings::SavingsQueries>(QStringLiteral("savingsQueries"));
namespace {
// The plans of one status, one kept member per status.
const fw::StreamFamily<qint64, std::vector<db::MoneySavePlan>> plansByStatus =
    fw::liveFamily(QStringLiteral("savingsPlansByStatus"), savingsQueriesProvider, &savings::SavingsQueries::watchPlans,
                   fw::ProviderLifetime::kept);
} // namespace
const fw::Provider<std::vector<db::MoneySavePlan>> activeSavingsPlansProvider =
    plansByStatus(savings::kSavingsPlanActive);
const fw::Provider<std::vector<db::MoneySavePlan>> archivedSavingsPlansProvider =
    plansByStatus(savings::kSavingsPlanArchived);
const fw::Provider<savings::SavingsHistoricalAssetIds> savingsHistoricalAssetIdsByPlanProvider =
    fw::streamProvider<savings::SavingsHistoricalAssetIds>(QStringLiteral("savingsHistoricalAssetIds"),
                                                           &watchHistoricalIds);

} // namespace zm::savings
