/*
 * Defines the statistics screens' shared choices as named state providers with their initial
 * values, and the operations on them that go beyond storing a given value. The StatsState
 * functions keep nothing themselves: they read and write through the container they are given.
 * FilterConfigState and StatsHubCardStates work as values instead, so copyWith and rebuilt return
 * a changed copy and leave the object they are called on as it was.
 */
#include "features/stats/stats_state.h"

namespace zm::stats {

FilterConfigState FilterConfigState::copyWith(const Changes& ch) const
{
    FilterConfigState out = *this;
    out.filterMode = CategoryFilterMode::includeSelected;
    // A clear flag wins over a value given with it. The flags are needed because an absent value
    // in the changes already means "keep the old selection", so absence can't also say "remove
    // it".
    if (ch.clearBookIds)
        out.selectedBookIds.reset();
    else if (ch.selectedBookIds)
        out.selectedBookIds = ch.selectedBookIds;
    if (ch.clearAssetIds)
        out.selectedAssetIds.reset();
    else if (ch.selectedAssetIds)
        out.selectedAssetIds = ch.selectedAssetIds;
    if (ch.clearTagIds)
        out.selectedTagIds.reset();
    else if (ch.selectedTagIds)
        out.selectedTagIds = ch.selectedTagIds;
    // The budget switch has no cleared state: absent keeps the old value, and an explicit false is
    // stored.
    if (ch.includeExcludeBudget)
        out.includeExcludeBudget = *ch.includeExcludeBudget;
    return out;
}

const fw::Provider<StatRangeKind> categoryStatsRangeKindProvider =
    fw::stateProvider<StatRangeKind>(QStringLiteral("categoryStatsRangeKind"), StatRangeKind::month);
// A second name bound to the same object, so setting either one is seen through both.
const fw::Provider<StatRangeKind>& categoryStatsPeriodModeProvider = categoryStatsRangeKindProvider;
const fw::Provider<qint64> categoryStatsOffsetProvider =
    fw::stateProvider<qint64>(QStringLiteral("categoryStatsOffset"), 0);
const fw::Provider<std::optional<StatsCustomRange>> categoryStatsCustomRangeProvider =
    fw::stateProvider<std::optional<StatsCustomRange>>(QStringLiteral("categoryStatsCustomRange"), std::nullopt);
const fw::Provider<StatDimension> categoryStatsDimensionProvider =
    fw::stateProvider<StatDimension>(QStringLiteral("categoryStatsDimension"), StatDimension::expense);
const fw::Provider<FilterConfigState> categoryStatsFilterConfigProvider =
    fw::stateProvider<FilterConfigState>(QStringLiteral("categoryStatsFilterConfig"), FilterConfigState());
const fw::Provider<OutlierSmoothing> categoryStatsOutlierSmoothingProvider =
    fw::stateProvider<OutlierSmoothing>(QStringLiteral("categoryStatsOutlierSmoothing"), OutlierSmoothing::none);
const fw::Provider<bool> categoryStatsFlattenProvider =
    fw::stateProvider<bool>(QStringLiteral("categoryStatsFlatten"), false);

const fw::Provider<StatRangeKind> statsHubGranularityProvider =
    fw::stateProvider<StatRangeKind>(QStringLiteral("statsHubGranularity"), StatRangeKind::month);
const fw::Provider<qint64> statsHubOffsetProvider = fw::stateProvider<qint64>(QStringLiteral("statsHubOffset"), 0);
const fw::Provider<StatDimension> statsHubDimensionProvider =
    fw::stateProvider<StatDimension>(QStringLiteral("statsHubDimension"), StatDimension::expense);

const fw::Provider<TagStatsPeriodMode> tagStatsPeriodModeProvider =
    fw::stateProvider<TagStatsPeriodMode>(QStringLiteral("tagStatsPeriodMode"), TagStatsPeriodMode::all);
const fw::Provider<qint64> tagStatsOffsetProvider = fw::stateProvider<qint64>(QStringLiteral("tagStatsOffset"), 0);
const fw::Provider<StatBucket> tagRankingsBucketProvider =
    fw::stateProvider<StatBucket>(QStringLiteral("tagRankingsBucket"), StatBucket::expense);
const fw::Provider<bool> tagRankingsRollupProvider =
    fw::stateProvider<bool>(QStringLiteral("tagRankingsRollup"), false);

void StatsState::setGranularity(fw::ProviderContainer& c, StatRangeKind kind)
{
    c.setState(statsHubGranularityProvider, kind == StatRangeKind::year ? StatRangeKind::year : StatRangeKind::month);
}

OutlierSmoothing StatsState::toggleSmoothing(fw::ProviderContainer& c)
{
    // The snapshot carries the value as a variant, so it is unpacked to the enum before it is
    // compared.
    const auto current =
        fw::detail::fromVariant<OutlierSmoothing>(c.snapshot(categoryStatsOutlierSmoothingProvider).value);
    const OutlierSmoothing next =
        current == OutlierSmoothing::none ? OutlierSmoothing::primary : OutlierSmoothing::none;
    c.setState(categoryStatsOutlierSmoothingProvider, next);
    return next;
}

void StatsState::resetFilter(fw::ProviderContainer& c)
{
    c.setState(categoryStatsFilterConfigProvider, FilterConfigState());
}

void StatsState::resetAfterDatabaseReplace(fw::ProviderContainer& c)
{
    // qint64(0) and the typed empty optional below match the value types of their providers.
    c.setState(categoryStatsOffsetProvider, qint64(0));
    c.setState(categoryStatsCustomRangeProvider, std::optional<StatsCustomRange>());
    // The filter holds book, asset and tag ids, which may name nothing or something else in the
    // new database.
    resetFilter(c);
    c.setState(statsHubOffsetProvider, qint64(0));
    setGranularity(c, StatRangeKind::month);
    c.setState(statsHubDimensionProvider, StatDimension::expense);
    c.setState(tagStatsOffsetProvider, qint64(0));
}

StatsHubCardStates StatsHubCardStates::rebuilt(const StatsHubCardInputs& before, const StatsHubCardInputs& after) const
{
    StatsHubCardStates out = *this;
    // The selected point is an index into the trend; another dimension or granularity gives
    // another series, where the same index would mark an unrelated point. A change of year alone
    // keeps it.
    if (before.dimension != after.dimension || before.granularity != after.granularity)
        out.trendSelectedIndex.reset();
    if (before.dimension != after.dimension) {
        out.categoryExpanded = false;
        out.topBillsExpanded = false;
    }
    if (before.year != after.year)
        out.monthlyShowAllMonths = false;
    return out;
}

} // namespace zm::stats
