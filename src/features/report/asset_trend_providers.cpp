/*
 * Watches the trend's inputs and choices and turns them into three results: the trend itself and
 * two distributions. The compute coroutines await their inputs through latestOf, which falls back
 * to the last value when an input fails, while the choices are watched directly. Only the trend is
 * computed on a pool thread; the distributions are worked out in place once their inputs are
 * there. The provider constants below bind names to these coroutines and to the queries' watch
 * methods. AssetTrendState works on the same constants from outside, putting the choices back and
 * invalidating values.
 */
#include "features/report/asset_trend_providers.h"

#include "core/dropped.h"
#include "features/framework/live_providers.h"

#include "data/db/background_work.h"

#include <QDate>

namespace zm::report {

namespace {

// The value of an input: waits for its first value; after a failure, the
// last value it had. Fails with the input's failure when it never had one.
template <typename T>
QCoro::Task<T> latestOf(fw::Ref ref, fw::Provider<T> input)
{
    // Kept outside the try block so that the failure can still be thrown after its handler has
    // ended and the last value has been looked up.
    std::exception_ptr failure;
    try {
        // Watching also ties the running computation to this input, so even a result built on a
        // fallback value is computed again when the input changes.
        T value = co_await ref.watch(input);
        co_return value;
    } catch (const fw::StaleComputation&) {
        // These two concern the computation or its container, not the input. They must pass
        // through: answering them with an old value would let an abandoned computation run on.
        throw;
    } catch (const fw::ContainerDisposed&) {
        throw;
    } catch (const Failure&) {
        failure = std::current_exception();
    }
    // Reached only after a Failure, so the saved pointer is set by now. The snapshot is used for
    // the input's earlier value, which a failed watch does not return.
    fw::ProviderContainer* container = ref.container();
    const fw::ProviderSnapshot s = container ? container->snapshot(input, false) : fw::ProviderSnapshot();
    if (!s.hasValue)
        std::rethrow_exception(failure);
    T last = fw::detail::fromVariant<T>(s.value);
    co_return last;
}

// The same for an input the result can do without: none when it never had
// a value.
template <typename T>
QCoro::Task<std::optional<T>> optionalLatestOf(fw::Ref ref, fw::Provider<T> input)
{
    // Awaits exactly as latestOf does, so none comes back only when that ends in a Failure, which
    // is after its own fallback has found nothing. The failure is counted rather than passed on,
    // and the caller carries on without the input.
    try {
        T value = co_await latestOf(ref, input);
        co_return std::optional<T>(std::move(value));
    } catch (const fw::StaleComputation&) {
        throw;
    } catch (const fw::ContainerDisposed&) {
        throw;
    } catch (const Failure&) {
        // An input that never had a value is none.
        countDropped(DropReason::displayFallback);
    }
    co_return std::nullopt;
}

// Always holds a year. The type is optional because it must match the selected year's provider,
// where none stands for all years.
std::optional<int> currentLocalYear() { return QDate::currentDate().year(); }

// The trend under the current choices; loading until the accounts, the
// records and the rate table have values.
QCoro::Task<AssetTrendResult> computeTrend(fw::Ref ref)
{
    // The inputs are awaited one after another, so a later one is first watched when the earlier
    // ones have answered. Book id and start days go through optionalLatestOf, because the trend
    // can be computed without them.
    const std::vector<TrendAccount> accounts = co_await latestOf(ref, trendAccountsProvider);
    const TrendRecords records = co_await latestOf(ref, trendRecordsProvider);
    const ledger::RateTable rates = co_await latestOf(ref, trendRateTableProvider);
    const std::optional<std::map<qint64, int>> startDays = co_await optionalLatestOf(ref, trendBookStartDaysProvider);
    const std::optional<qint64> bookId = co_await optionalLatestOf(ref, currentBookIdProvider);
    const AssetTrendFilter filter = co_await ref.watch(trendFilterProvider);
    const AssetTrendPerspective perspective = co_await ref.watch(trendPerspectiveProvider);
    const std::optional<int> year = co_await ref.watch(trendSelectedYearProvider);
    const bool original = co_await ref.watch(trendUseOriginalCurrencyProvider);
    // Earlier values may have been replaced during the later waits, so this is checked before the
    // costly work starts.
    ref.throwIfStale();
    // Over the whole ledger this takes the UI loop 15 ms and more: it runs
    // on a pool thread over copies of the inputs (the records are shared,
    // read only).
    auto work = [=] {
        // The lambda does not use ref, so the pool thread never touches the container. The span
        // owns nothing: it is made in here from the captured records, which stay alive as long as
        // the lambda does. Unknown start days become an empty map.
        return computeAssetTrend(accounts, bookId, startDays.value_or(std::map<qint64, int>{}), filter, perspective,
                                 rates, std::span<const TrendEntry>(*records), year, original);
    };
    AssetTrendResult result = co_await runInBackground(std::move(work));
    // A choice or an input may have changed while the pool thread was working. Without this second
    // check a result for the old choices could be delivered.
    ref.throwIfStale();
    co_return result;
}

// Perspective, year and currency are not watched here, so changing them leaves this distribution
// as it is; only accounts, rates and the filter matter.
QCoro::Task<AssetDistributionResult> computeFilteredDistribution(fw::Ref ref)
{
    const std::vector<TrendAccount> accounts = co_await latestOf(ref, trendAccountsProvider);
    const ledger::RateTable rates = co_await latestOf(ref, trendRateTableProvider);
    const AssetTrendFilter filter = co_await ref.watch(trendFilterProvider);
    // Nothing is awaited after this point, so one check is enough.
    ref.throwIfStale();
    std::vector<TrendAccount> matching;
    for (const TrendAccount& a : accounts)
        if (filter.matches(a))
            matching.push_back(a);
    AssetDistributionResult result = computeAssetDistribution(matching, rates);
    co_return result;
}

// Does not watch the filter, so a filter change does not make it run again.
QCoro::Task<AssetDistributionResult> computeAllDistribution(fw::Ref ref)
{
    const std::vector<TrendAccount> accounts = co_await latestOf(ref, trendAccountsProvider);
    const ledger::RateTable rates = co_await latestOf(ref, trendRateTableProvider);
    ref.throwIfStale();
    AssetDistributionResult result = computeAssetDistribution(accounts, rates);
    co_return result;
}

} // namespace

// Must stay above the live inputs: constants in one source file are initialised from top to
// bottom, and the inputs take this one as an argument.
const fw::Provider<std::shared_ptr<AssetTrendQueries>> assetTrendQueriesProvider =
    fw::overDatabase<AssetTrendQueries>(QStringLiteral("assetTrendQueries"));

// The trend's inputs live with the container: the trend screen and its
// overview come back to them often.
const fw::Provider<std::vector<TrendAccount>> trendAccountsProvider =
    fw::liveProvider(QStringLiteral("trendAccounts"), assetTrendQueriesProvider, &AssetTrendQueries::watchAccounts,
                     fw::ProviderLifetime::kept);
const fw::Provider<TrendRecords> trendRecordsProvider =
    fw::liveProvider<TrendRecords>(QStringLiteral("trendRecords"), assetTrendQueriesProvider,
                                   &AssetTrendQueries::watchTrendEntries, fw::ProviderLifetime::kept);
const fw::Provider<ledger::RateTable> trendRateTableProvider =
    fw::liveProvider(QStringLiteral("trendRateTable"), assetTrendQueriesProvider, &AssetTrendQueries::watchRateTable,
                     fw::ProviderLifetime::kept);
const fw::Provider<std::map<qint64, int>> trendBookStartDaysProvider =
    fw::liveProvider(QStringLiteral("trendBookStartDays"), assetTrendQueriesProvider,
                     &AssetTrendQueries::watchBookStartDays, fw::ProviderLifetime::kept);

// The first values of the four choices are written again in resetChoices; change both places
// together.
const fw::Provider<AssetTrendFilter> trendFilterProvider =
    fw::stateProvider<AssetTrendFilter>(QStringLiteral("trendFilter"), AssetTrendFilter::allEffective());
const fw::Provider<AssetTrendPerspective> trendPerspectiveProvider =
    fw::stateProvider<AssetTrendPerspective>(QStringLiteral("trendPerspective"), AssetTrendPerspective::netWorth);
// Takes the function rather than a year worked out here, while the program's constants are being
// initialised.
const fw::Provider<std::optional<int>> trendSelectedYearProvider =
    fw::lazyStateProvider<std::optional<int>>(QStringLiteral("trendSelectedYear"), &currentLocalYear);
const fw::Provider<bool> trendUseOriginalCurrencyProvider =
    fw::stateProvider<bool>(QStringLiteral("trendUseOriginalCurrency"), false);

const fw::Provider<AssetTrendResult> assetTrendResultProvider =
    fw::futureProvider<AssetTrendResult>(QStringLiteral("assetTrendResult"), &computeTrend);
const fw::Provider<AssetDistributionResult> assetDistributionProvider =
    fw::futureProvider<AssetDistributionResult>(QStringLiteral("assetDistribution"), &computeFilteredDistribution);
const fw::Provider<AssetDistributionResult> allEffectiveAssetDistributionProvider =
    fw::futureProvider<AssetDistributionResult>(QStringLiteral("allEffectiveAssetDistribution"),
                                                &computeAllDistribution);

void AssetTrendState::resetChoices(fw::ProviderContainer& container)
{
    container.setState(trendFilterProvider, AssetTrendFilter::allEffective());
    container.setState(trendPerspectiveProvider, AssetTrendPerspective::netWorth);
    // Reads the clock again: an app started in December 2024 and reset in January 2025 goes to
    // 2025.
    container.setState(trendSelectedYearProvider, currentLocalYear());
    container.setState(trendUseOriginalCurrencyProvider, false);
}

void AssetTrendState::invalidateInputs(fw::ProviderContainer& container)
{
    // The list holds ids because the providers have different value types and could not share one
    // list. The inputs come before the two results that read them.
    for (const QString& id : {trendAccountsProvider.id(), trendBookStartDaysProvider.id(), trendRateTableProvider.id(),
                              trendRecordsProvider.id(), assetDistributionProvider.id(), assetTrendResultProvider.id()})
        container.invalidate(id);
}

} // namespace zm::report
