// The periods of the statistics screens: the category screen's month, year
// or custom range and the one before it, the hub's month or year, the tag
// screens' period and its label. Pure: "now" is an argument.
#pragma once

#include "domain/ledger/billing_period.h"
#include "domain/stats/category_stats.h"
#include "domain/stats/tag_stats.h"

#include <QDate>

#include <optional>

namespace zm::stats {

// A custom range of the category statistics: two local dates, either order.
struct StatsCustomRange {
    QDate start;
    QDate end;
    bool operator==(const StatsCustomRange&) const = default;
};

// The category screen's period: custom → the range cut to whole days (the
// billing month holding `nowMs` without a range); year → the billing year
// `offset` years from the one holding `nowMs`; month → the billing month
// `offset` months from the one holding `nowMs`.
ledger::BillingPeriod categoryStatsActivePeriod(StatRangeKind kind, qint64 offset,
                                                const std::optional<StatsCustomRange>& customRange, int startDay,
                                                qint64 nowMs);

// The period before `active`: the previous month or year, or for a custom
// range the range of the same length ending the day before it starts.
ledger::BillingPeriod categoryStatsPreviousPeriod(const ledger::BillingPeriod& active, StatRangeKind kind,
                                                  int startDay);

// The hub's period: the billing year (granularity year) or month, moved by
// `offset`.
ledger::BillingPeriod statsHubPeriod(StatRangeKind granularity, qint64 offset, int startDay, qint64 nowMs);

// The tag screens' period: none for `all`; else the billing month or year
// holding `nowMs`, moved by `offset`.
std::optional<ledger::BillingPeriod> resolveTagStatsPeriod(TagStatsPeriodMode mode, qint64 offset, int startDay,
                                                           qint64 nowMs);

// "全部时间"; "2024-03" for a month, "2024" for a year (of the period's
// start date); empty without a period.
QString formatTagStatsPeriodLabel(TagStatsPeriodMode mode, const std::optional<ledger::BillingPeriod>& period);

// The offset that shows the billing month (year, month) / the billing year
// `year`, counted from the one holding `nowMs`.
qint64 monthOffsetTo(int year, int month, int startDay, qint64 nowMs);
qint64 yearOffsetTo(int year, int startDay, qint64 nowMs);

} // namespace zm::stats
