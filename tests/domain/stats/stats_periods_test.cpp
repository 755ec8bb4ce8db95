/*
 * Checks how a kind of range, an offset, a start day and a current time become a period of whole
 * local days, and how the preceding period, the label and the offset to a picked month or year are
 * worked out. Periods are compared by their first and last date, both inclusive, while the
 * contains checks cover the millisecond edges. A billing month begins on the start day and a
 * billing year on that day in January, so an earlier date still belongs to the one before.
 */
#include "domain/stats/stats_periods.h"

#include "support/local_time.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::stats;
using zm::test::localMs;

namespace {

std::pair<QDate, QDate> datesOf(const ledger::BillingPeriod& p) { return {p.startDate(), p.endDate()}; }
std::pair<QDate, QDate> span(int y1, int m1, int d1, int y2, int m2, int d2)
{
    return {QDate(y1, m1, d1), QDate(y2, m2, d2)};
}

} // namespace

TEST(StatsPeriodsTest, CategoryPeriodsFollowTheStartDayAndOffset)
{
    const test::ScopedTimeZone zone("Europe/Berlin"); // a zone with daylight saving
    const qint64 march3 = localMs(2025, 3, 3, 9);
    // 3 March lies before start day 5, so the current month began on 5 February, and offsets step
    // from there. Custom without a range ignores its offset of 7.
    const struct {
        StatRangeKind kind;
        qint64 offset;
        int startDay;
        std::pair<QDate, QDate> period;
    } cases[] = {
        {StatRangeKind::month, 0, 5, span(2025, 2, 5, 2025, 3, 4)},
        {StatRangeKind::month, -1, 5, span(2025, 1, 5, 2025, 2, 4)},
        {StatRangeKind::month, -3, 1, span(2024, 12, 1, 2024, 12, 31)},
        {StatRangeKind::month, 0, 31, span(2025, 2, 28, 2025, 3, 27)}, // 31 acts as 28
        {StatRangeKind::year, 0, 1, span(2025, 1, 1, 2025, 12, 31)},
        {StatRangeKind::year, -1, 10, span(2024, 1, 10, 2025, 1, 9)},
        {StatRangeKind::custom, 7, 5, span(2025, 2, 5, 2025, 3, 4)}, // no range: the billing month
    };
    for (const auto& c : cases)
        EXPECT_EQ(datesOf(categoryStatsActivePeriod(c.kind, c.offset, std::nullopt, c.startDay, march3)), c.period)
            << int(c.kind) << " " << c.offset;

    // The ends are given in reverse and come back in order. The offset 3 has no effect, and both
    // ends count, so 10 to 19 March is ten days.
    const StatsCustomRange range{QDate(2025, 3, 19), QDate(2025, 3, 10)};
    const ledger::BillingPeriod custom = categoryStatsActivePeriod(StatRangeKind::custom, 3, range, 5, march3);
    EXPECT_EQ(datesOf(custom), span(2025, 3, 10, 2025, 3, 19));
    EXPECT_EQ(custom.totalDays(), 10);
    // the ten whole days ending on the 9th
    EXPECT_EQ(datesOf(categoryStatsPreviousPeriod(custom, StatRangeKind::custom, 5)), span(2025, 2, 28, 2025, 3, 9));
    // a range across the spring clock change keeps whole days
    const ledger::BillingPeriod dst = categoryStatsActivePeriod(
        StatRangeKind::custom, 0, StatsCustomRange{QDate(2025, 3, 31), QDate(2025, 4, 2)}, 1, march3);
    // The clock goes forward on 30 March, which has only 23 hours. Going back 72 hours from
    // midnight on 31 March would land at 23:00 on 27 March, a day too early.
    EXPECT_EQ(datesOf(categoryStatsPreviousPeriod(dst, StatRangeKind::custom, 1)), span(2025, 3, 28, 2025, 3, 30));

    const ledger::BillingPeriod month = categoryStatsActivePeriod(StatRangeKind::month, 0, std::nullopt, 5, march3);
    EXPECT_EQ(datesOf(categoryStatsPreviousPeriod(month, StatRangeKind::month, 5)), span(2025, 1, 5, 2025, 2, 4));
    const ledger::BillingPeriod year = categoryStatsActivePeriod(StatRangeKind::year, 0, std::nullopt, 1, march3);
    // 2024 is a leap year: stepping back 365 days would start on 2 January.
    EXPECT_EQ(datesOf(categoryStatsPreviousPeriod(year, StatRangeKind::year, 1)), span(2024, 1, 1, 2024, 12, 31));

    // the first and last millisecond belong to the period
    EXPECT_TRUE(month.contains(localMs(2025, 2, 5)));
    EXPECT_TRUE(month.contains(localMs(2025, 3, 5) - 1));
    EXPECT_FALSE(month.contains(localMs(2025, 3, 5)));

    // Unlike categoryStatsActivePeriod, which ignores the offset for custom, statsHubPeriod treats
    // custom as a month and applies it: -1 from March gives February.
    EXPECT_EQ(datesOf(statsHubPeriod(StatRangeKind::custom, -1, 1, march3)), span(2025, 2, 1, 2025, 2, 28));
    EXPECT_EQ(datesOf(statsHubPeriod(StatRangeKind::year, 1, 1, march3)), span(2026, 1, 1, 2026, 12, 31));
}

TEST(StatsPeriodsTest, TagPeriodsAndLabels)
{
    const qint64 jan20 = localMs(2025, 1, 20, 12);
    EXPECT_EQ(resolveTagStatsPeriod(TagStatsPeriodMode::all, -4, 1, jan20), std::nullopt);
    EXPECT_EQ(formatTagStatsPeriodLabel(TagStatsPeriodMode::all, std::nullopt), "全部时间");

    const auto december = resolveTagStatsPeriod(TagStatsPeriodMode::month, -1, 1, jan20);
    ASSERT_TRUE(december);
    EXPECT_EQ(datesOf(*december), span(2024, 12, 1, 2024, 12, 31));
    EXPECT_EQ(formatTagStatsPeriodLabel(TagStatsPeriodMode::month, december), "2024-12");

    // start day 10 on the 5th: the month that began on the 10th of the month before
    const auto early = resolveTagStatsPeriod(TagStatsPeriodMode::month, 0, 10, localMs(2025, 3, 5, 8));
    EXPECT_EQ(formatTagStatsPeriodLabel(TagStatsPeriodMode::month, early), "2025-02");
    // year mode on 5 January with start day 10: the previous year
    const auto year = resolveTagStatsPeriod(TagStatsPeriodMode::year, 0, 10, localMs(2025, 1, 5, 8));
    EXPECT_EQ(formatTagStatsPeriodLabel(TagStatsPeriodMode::year, year), "2024");
    // Without a period, year mode has no year to show, while all mode still has its fixed text.
    EXPECT_EQ(formatTagStatsPeriodLabel(TagStatsPeriodMode::year, std::nullopt), "");
    // 31 acts as 28
    EXPECT_EQ(datesOf(*resolveTagStatsPeriod(TagStatsPeriodMode::month, 0, 31, localMs(2025, 3, 29))),
              span(2025, 3, 28, 2025, 4, 27));
}

TEST(StatsPeriodsTest, OffsetsOfPickedPeriods)
{
    // start day 15, today 10 April 2025: the billing month is March 15 – April 14
    const qint64 now = localMs(2025, 4, 10, 12);
    // Offsets count from the billing month March, not from the calendar month April, so May is 2
    // away rather than 1.
    EXPECT_EQ(monthOffsetTo(2025, 3, 15, now), 0);
    EXPECT_EQ(monthOffsetTo(2024, 3, 15, now), -12);
    EXPECT_EQ(monthOffsetTo(2025, 5, 15, now), 2);
    EXPECT_EQ(yearOffsetTo(2025, 15, now), 0);
    EXPECT_EQ(yearOffsetTo(2022, 15, localMs(2025, 1, 3)), -2); // early January counts as 2024
}
