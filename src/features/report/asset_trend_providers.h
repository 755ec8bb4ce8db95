// The asset trend's app-wide state: six live inputs read through
// AssetTrendQueries, four choices the trend screen replaces, and three
// results derived from them with computeAssetTrend and
// computeAssetDistribution whenever an input or a choice changes.
//
// None of these is disposed when unwatched. A derived result is loading
// (no value) until the accounts, the records and the rate table have
// arrived; an input that failed after having had a value keeps serving
// that value; when one of those three failed without ever having one, the
// result fails with that failure (the screen shows the error view).
#pragma once

#include "features/framework/live_providers.h"
#include "data/report/asset_trend_queries.h"
#include "domain/report/asset_distribution.h"
#include "domain/report/asset_trend.h"
#include "features/framework/app_providers.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace zm::report {

// The trend records as the trend's compact entries, shared rather than
// copied between readers.
using TrendRecords = fw::Shared<std::vector<TrendEntry>>;

// A new AssetTrendQueries over the database (recreated with it).
extern const fw::Provider<std::shared_ptr<AssetTrendQueries>> assetTrendQueriesProvider;

// ---- live inputs -------------------------------------------------------------
// Every account by sort then id.
extern const fw::Provider<std::vector<TrendAccount>> trendAccountsProvider;
// Every record with a time above 0, newest first.
extern const fw::Provider<TrendRecords> trendRecordsProvider;
// The usable rate table of the currency rows.
extern const fw::Provider<ledger::RateTable> trendRateTableProvider;
// Book id → the book's month start day.
extern const fw::Provider<std::map<qint64, int>> trendBookStartDaysProvider;

// ---- choices (states) -------------------------------------------------------------
// All counted accounts at first.
extern const fw::Provider<AssetTrendFilter> trendFilterProvider;
// Net worth at first.
extern const fw::Provider<AssetTrendPerspective> trendPerspectiveProvider;
// The current local year at first; none means all years.
extern const fw::Provider<std::optional<int>> trendSelectedYearProvider;
// Show a single account in its own currency; false at first.
extern const fw::Provider<bool> trendUseOriginalCurrencyProvider;

// ---- derived results ------------------------------------------------------------
// computeAssetTrend of all accounts and records under the choices, with the
// current book id (none while unknown) and the start days (empty while
// unknown).
extern const fw::Provider<AssetTrendResult> assetTrendResultProvider;
// The distribution of the accounts the trend filter matches.
extern const fw::Provider<AssetDistributionResult> assetDistributionProvider;
// The distribution of every account, whatever the trend filter.
extern const fw::Provider<AssetDistributionResult> allEffectiveAssetDistributionProvider;

struct AssetTrendState {
    // The choices back at their first values (after a whole-database
    // replacement): all counted accounts, net worth, the current local
    // year, converted amounts.
    static void resetChoices(fw::ProviderContainer& container);
    // The values the derived results start from after a replacement: every
    // input and the two filtered results invalidated.
    static void invalidateInputs(fw::ProviderContainer& container);
};

} // namespace zm::report
