// The view choices the statistics screens share: app-wide state providers
// (kept for the life of the process, never saved), their initial values and
// the few operations beyond a plain set. Every start shows the current
// billing month for expense, unfiltered, unsmoothed, not flattened; the tag
// screens start on all time and expense.
#pragma once

#include "domain/stats/category_stats.h"
#include "domain/stats/stats_periods.h"
#include "domain/stats/tag_stats.h"
#include "features/framework/provider_container.h"

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace zm::stats {

// The multi-filter of the category statistics. Absent selections mean no
// restriction (books: the current book); an empty selection is never stored.
struct FilterConfigState {
    std::optional<std::vector<qint64>> selectedBookIds;
    CategoryFilterMode filterMode = CategoryFilterMode::includeSelected;
    std::optional<QSet<qint64>> selectedAssetIds;
    std::optional<QSet<QString>> selectedTagIds;
    bool includeExcludeBudget = true;

    struct Changes {
        std::optional<std::vector<qint64>> selectedBookIds{};
        std::optional<QSet<qint64>> selectedAssetIds{};
        std::optional<QSet<QString>> selectedTagIds{};
        std::optional<bool> includeExcludeBudget{};
        bool clearBookIds = false;
        bool clearAssetIds = false;
        bool clearTagIds = false;
    };
    // Field by field: cleared when its flag is set, else the given value,
    // else the old one; the mode stays includeSelected.
    FilterConfigState copyWith(const Changes& changes) const;
    bool operator==(const FilterConfigState&) const = default;
};

// ---- the category statistics screen ----------------------------------------------------------

extern const fw::Provider<StatRangeKind> categoryStatsRangeKindProvider; // month
extern const fw::Provider<StatRangeKind>& categoryStatsPeriodModeProvider; // the same provider
extern const fw::Provider<qint64> categoryStatsOffsetProvider; // 0
extern const fw::Provider<std::optional<StatsCustomRange>> categoryStatsCustomRangeProvider; // none
extern const fw::Provider<StatDimension> categoryStatsDimensionProvider; // expense
extern const fw::Provider<FilterConfigState> categoryStatsFilterConfigProvider; // no restriction
extern const fw::Provider<OutlierSmoothing> categoryStatsOutlierSmoothingProvider; // none
extern const fw::Provider<bool> categoryStatsFlattenProvider; // false

// ---- the statistics hub ------------------------------------------------------------------------

extern const fw::Provider<StatRangeKind> statsHubGranularityProvider; // month (only month or year)
extern const fw::Provider<qint64> statsHubOffsetProvider; // 0
extern const fw::Provider<StatDimension> statsHubDimensionProvider; // expense

// ---- the tag screens -----------------------------------------------------------------------------

extern const fw::Provider<TagStatsPeriodMode> tagStatsPeriodModeProvider; // all
extern const fw::Provider<qint64> tagStatsOffsetProvider; // 0
extern const fw::Provider<StatBucket> tagRankingsBucketProvider; // expense
extern const fw::Provider<bool> tagRankingsRollupProvider; // false

// The operations of the holders beyond a plain set (the offsets step with
// MonthOffset of app_providers.h).
struct StatsState {
    // Stores year for year and month for anything else.
    static void setGranularity(fw::ProviderContainer& c, StatRangeKind kind);
    // none → primary, anything else → none; answers the new state.
    static OutlierSmoothing toggleSmoothing(fw::ProviderContainer& c);
    static void resetFilter(fw::ProviderContainer& c);
    // After the whole database was replaced: the hub back to the expense
    // month of today, the category offset, custom range and filter reset,
    // the tag offset 0; the other choices are kept.
    static void resetAfterDatabaseReplace(fw::ProviderContainer& c);
};

// The small states of the hub's cards and the rule that resets them when a
// card is rebuilt with new inputs.
struct StatsHubCardInputs {
    StatDimension dimension = StatDimension::expense;
    StatRangeKind granularity = StatRangeKind::month;
    int year = 0;
};
struct StatsHubCardStates {
    std::optional<int> trendSelectedIndex;
    bool categoryExpanded = false;
    bool topBillsExpanded = false;
    bool monthlyShowAllMonths = false;

    // The states after the cards were rebuilt from `before` to `after`: the
    // trend point cleared when the dimension or granularity changed, the
    // two lists collapsed when the dimension changed, the full year folded
    // when the year changed.
    StatsHubCardStates rebuilt(const StatsHubCardInputs& before, const StatsHubCardInputs& after) const;
};

} // namespace zm::stats
