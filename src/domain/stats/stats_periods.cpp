/*
 * Turns a kind of range, a signed offset and "now" into billing periods. The hub and the tag
 * screens map their own modes onto categoryStatsActivePeriod, so the stepping by offset lives
 * there alone. monthOffsetTo and yearOffsetTo go the other way and give the offset that leads to a
 * chosen month or year.
 */
#include "domain/stats/stats_periods.h"

namespace zm::stats {

ledger::BillingPeriod categoryStatsActivePeriod(StatRangeKind kind, qint64 offset,
                                                const std::optional<StatsCustomRange>& customRange, int startDay,
                                                qint64 nowMs)
{
    switch (kind) {
    case StatRangeKind::custom:
        if (customRange)
            return ledger::BillingPeriod::custom(customRange->start, customRange->end);
        return ledger::BillingPeriod::containing(nowMs, startDay);
    case StatRangeKind::year:
        // containingYear also anchors yearOffsetTo; both must count from the same year or a jump
        // lands beside its target.
        return ledger::BillingPeriod::year(ledger::BillingPeriod::containingYear(nowMs, startDay).year() + int(offset),
                                           startDay);
    case StatRangeKind::month: break;
    }
    const ledger::BillingPeriod holding = ledger::BillingPeriod::containing(nowMs, startDay);
    // The sum can leave 1…12: from January an offset of -1 passes month 0, so this relies on
    // `starting` to carry into the year.
    return ledger::BillingPeriod::starting(holding.year(), holding.month() + int(offset), startDay);
}

ledger::BillingPeriod categoryStatsPreviousPeriod(const ledger::BillingPeriod& active, StatRangeKind kind, int startDay)
{
    switch (kind) {
    case StatRangeKind::year: return active.previousYear(startDay);
    case StatRangeKind::custom: {
        // Counted in calendar days, so a range across a clock change is
        // followed by one of as many whole days.
        const QDate lastDay = active.startDate().addDays(-1);
        // For an active range of 7 days from 10 March, lastDay is 9 March and the start is 9 + (1
        // - 7), 3 March.
        return ledger::BillingPeriod::custom(lastDay.addDays(1 - active.totalDays()), lastDay);
    }
    case StatRangeKind::month: break;
    }
    return active.previous(startDay);
}

ledger::BillingPeriod statsHubPeriod(StatRangeKind granularity, qint64 offset, int startDay, qint64 nowMs)
{
    // Custom becomes month here, because the custom branch without a range would ignore the
    // offset.
    return categoryStatsActivePeriod(granularity == StatRangeKind::year ? StatRangeKind::year : StatRangeKind::month,
                                     offset, std::nullopt, startDay, nowMs);
}

std::optional<ledger::BillingPeriod> resolveTagStatsPeriod(TagStatsPeriodMode mode, qint64 offset, int startDay,
                                                           qint64 nowMs)
{
    switch (mode) {
    case TagStatsPeriodMode::all: return std::nullopt;
    case TagStatsPeriodMode::year:
        return categoryStatsActivePeriod(StatRangeKind::year, offset, std::nullopt, startDay, nowMs);
    case TagStatsPeriodMode::month: break;
    }
    return categoryStatsActivePeriod(StatRangeKind::month, offset, std::nullopt, startDay, nowMs);
}

QString formatTagStatsPeriodLabel(TagStatsPeriodMode mode, const std::optional<ledger::BillingPeriod>& period)
{
    // Tested before the period, since this mode comes with none and would otherwise get an empty
    // label.
    if (mode == TagStatsPeriodMode::all)
        return QStringLiteral("全部时间");
    if (!period)
        return QString();
    if (mode == TagStatsPeriodMode::year)
        return QString::number(period->year());
    return QStringLiteral("%1-%2").arg(period->year()).arg(period->month(), 2, 10, QLatin1Char('0'));
}

qint64 monthOffsetTo(int year, int month, int startDay, qint64 nowMs)
{
    const ledger::BillingPeriod current = ledger::BillingPeriod::containing(nowMs, startDay);
    // From 2024-11 to 2025-02: 1 * 12 + 2 - 11 = 3.
    return qint64(year - current.year()) * 12 + month - current.month();
}

qint64 yearOffsetTo(int year, int startDay, qint64 nowMs)
{
    return year - ledger::BillingPeriod::containingYear(nowMs, startDay).year();
}

} // namespace zm::stats
