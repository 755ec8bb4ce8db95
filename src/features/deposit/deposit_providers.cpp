/*
 * Connects the fixed-deposit queries and the write service, both built over the database, to the
 * providers that screens watch. The overview stream turns its key into an account filter and
 * forwards results and failures to its ref. The settlement chore goes through the service and
 * invalidates the overviews once a deposit was settled, while a database replacement drops the
 * overviews together with the eligible accounts.
 */
#include "features/deposit/deposit_providers.h"

#include "core/dropped.h"
#include "features/framework/after_replace.h"
#include "features/backup/backup_public.h"
#include "features/framework/live_providers.h"
#include "features/framework/provider_streams.h"

namespace zm::deposit {

namespace {

// Shared by the family below and invalidateDepositOverviews: with two different names the
// invalidation would miss the family. It stands above the provider because globals of one file are
// initialised in order.
const QString kOverviewFamily = QStringLiteral("fixedDepositOverview");

QCoro::Task<> watchDepositOverview(fw::Ref ref, qint64 key)
{
    std::shared_ptr<FixedDepositQueries> q = co_await ref.watch(fixedDepositQueriesProvider);
    // Key -1 becomes no filter; key 7 becomes a filter on account 7.
    const std::optional<qint64> filter = key == kAllDepositHosts ? std::nullopt : std::optional<qint64>(key);
    fw::holdUntilDisposed(ref, q->watchOverview(filter, fw::emitTo<FixedDepositOverview>(ref), fw::failTo(ref)));
}

} // namespace

const fw::Provider<std::shared_ptr<FixedDepositQueries>> fixedDepositQueriesProvider =
    fw::overDatabase<FixedDepositQueries>(QStringLiteral("fixedDepositQueries"));
const fw::Provider<std::shared_ptr<FixedDepositService>> fixedDepositServiceProvider =
    fw::overDatabase<FixedDepositService>(QStringLiteral("fixedDepositService"));
const fw::StreamFamily<qint64, FixedDepositOverview> fixedDepositOverviewProvider{kOverviewFamily,
                                                                                  &watchDepositOverview};
const fw::Provider<std::vector<db::Asset>> eligibleDepositAssetsProvider =
    fw::liveProvider(QStringLiteral("eligibleDepositAssets"), fixedDepositQueriesProvider,
                     &FixedDepositQueries::watchEligibleAssets, fw::ProviderLifetime::kept);

void invalidateDepositOverviews(fw::ProviderContainer& container) { container.invalidateFamily(kOverviewFamily); }

QCoro::Task<> settleDueDepositsChore(QPointer<fw::ProviderContainer> container)
{
    try {
        if (!container)
            co_return;
        std::shared_ptr<FixedDepositService> service = co_await container->read(fixedDepositServiceProvider);
        const DepositSettlement settled = co_await service->settleDueDeposits(std::nullopt);
        // The container is tested again because it may have been destroyed while the settlement
        // was awaited.
        if (settled.settled > 0 && container)
            invalidateDepositOverviews(*container);
    } catch (const Failure&) {
        // Dropped here: the next pass or the overview settles the deposits again.
        countDropped(DropReason::backgroundChore);
    } catch (const fw::ContainerDisposed&) {
        countDropped(DropReason::scopeGone);
    }
}

void resetAfterReplace(fw::ProviderContainer& c)
{
    fw::dropAllAfterReplace(c, eligibleDepositAssetsProvider, fixedDepositOverviewProvider);
}

} // namespace zm::deposit
