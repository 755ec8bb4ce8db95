/*
 * Checks billing periods, which run in local time from the first instant of a start day to the
 * last millisecond before the next period. They are built from an instant, a year and month, a
 * whole year or two custom dates, and are named by the year and month of their start. Because
 * limits are local, expected values come from localDt and localMs under the zone in force, and the
 * daylight-saving tests choose a zone before building anything. The last tests compare a day
 * lookup cache with the direct Qt conversion and map budget modes to section names and stored
 * values.
 */
#include "domain/ledger/billing_period.h"

#include "support/local_time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

using namespace zm;
using namespace zm::ledger;
using zm::test::localDt;
using zm::test::localMs;

namespace {

// The end is inclusive, at 23:59:59.999 on an ordinary day. Local date-times and epoch
// milliseconds are both compared, so neither form can drift from the other.
void expectSpan(const BillingPeriod& p, QDateTime start, QDateTime end)
{
    EXPECT_EQ(p.start(), start) << p.start().toString(Qt::ISODateWithMs).toStdString();
    EXPECT_EQ(p.end(), end) << p.end().toString(Qt::ISODateWithMs).toStdString();
    EXPECT_EQ(p.startMs(), start.toMSecsSinceEpoch());
    EXPECT_EQ(p.endMs(), end.toMSecsSinceEpoch());
}

} // namespace

TEST(BillingPeriod, StartDayIsClamped)
{
    // Start days are forced into 1 to 28 because day 28 exists in every month, February included;
    // a start on the 31st would otherwise have no date in shorter months.
    EXPECT_EQ(normalizeStartDay(0), 1);
    EXPECT_EQ(normalizeStartDay(-5), 1);
    EXPECT_EQ(normalizeStartDay(28), 28);
    EXPECT_EQ(normalizeStartDay(29), 28);
    EXPECT_EQ(normalizeStartDay(31), 28);
    EXPECT_EQ(normalizeStartDay(100), 28);
    EXPECT_EQ(BillingPeriod::starting(2025, 3, 31), BillingPeriod::starting(2025, 3, 28));
    EXPECT_EQ(BillingPeriod::starting(2025, 3, 0), BillingPeriod::starting(2025, 3, 1));
}

TEST(BillingPeriod, ContainingForStartDays1_10_28AcrossMonthAndYearEnds)
{
    struct Case {
        QDateTime at;
        int startDay;
        QDate first;
        QDate last;
        QString section;
    };
    // An instant before the start day belongs to the period begun a month earlier: 5 January 2025
    // with start day 10 falls in 10 December 2024 to 9 January 2025, named "2024-12". The rows one
    // millisecond before a boundary pin the inclusive end, and the last row passes 31 to show that
    // containing clamps too.
    const Case cases[] = {
        // start day 1: the calendar month
        {localDt(2025, 1, 1), 1, {2025, 1, 1}, {2025, 1, 31}, "2025-1"},
        {localDt(2024, 12, 31, 23, 59, 59, 999), 1, {2024, 12, 1}, {2024, 12, 31}, "2024-12"},
        {localDt(2024, 2, 15), 1, {2024, 2, 1}, {2024, 2, 29}, "2024-2"},
        // start day 10
        {localDt(2025, 1, 5, 10), 10, {2024, 12, 10}, {2025, 1, 9}, "2024-12"},
        {localDt(2025, 1, 10), 10, {2025, 1, 10}, {2025, 2, 9}, "2025-1"},
        {localDt(2025, 1, 9, 23, 59, 59, 999), 10, {2024, 12, 10}, {2025, 1, 9}, "2024-12"},
        {localDt(2025, 12, 31), 10, {2025, 12, 10}, {2026, 1, 9}, "2025-12"},
        // start day 28
        {localDt(2025, 3, 1), 28, {2025, 2, 28}, {2025, 3, 27}, "2025-2"},
        {localDt(2025, 1, 27), 28, {2024, 12, 28}, {2025, 1, 27}, "2024-12"},
        {localDt(2024, 2, 29), 28, {2024, 2, 28}, {2024, 3, 27}, "2024-2"},
        {localDt(2025, 12, 28), 31, {2025, 12, 28}, {2026, 1, 27}, "2025-12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at.toString(Qt::ISODate).toStdString() + " day " + std::to_string(c.startDay));
        const BillingPeriod p = BillingPeriod::containing(c.at.toMSecsSinceEpoch(), c.startDay);
        expectSpan(p, localDt(c.first.year(), c.first.month(), c.first.day()),
                   localDt(c.last.year(), c.last.month(), c.last.day(), 23, 59, 59, 999));
        EXPECT_EQ(p.monthlySection(), c.section);
        EXPECT_TRUE(p.contains(c.at.toMSecsSinceEpoch()));
    }
    // Year and month come from the start, so an instant in January 2025 reports December 2024.
    const BillingPeriod dec = BillingPeriod::containing(localMs(2025, 1, 5, 10), 10);
    EXPECT_EQ(dec.year(), 2024);
    EXPECT_EQ(dec.month(), 12);
}

TEST(BillingPeriod, StartingRollsMonthsIntoNeighbouringYears)
{
    // Months outside 1 to 12 carry into the year, rounding downwards. Month 26 of 2025 is two
    // years and two months on, February 2027. Month 0 is December 2024, and -23 lands exactly on
    // January 2023, where a division truncating toward zero would be easy to get wrong.
    EXPECT_EQ(BillingPeriod::starting(2025, 13, 1).monthlySection(), "2026-1");
    expectSpan(BillingPeriod::starting(2025, 0, 5), localDt(2024, 12, 5), localDt(2025, 1, 4, 23, 59, 59, 999));
    expectSpan(BillingPeriod::starting(2025, -1, 1), localDt(2024, 11, 1), localDt(2024, 11, 30, 23, 59, 59, 999));
    expectSpan(BillingPeriod::starting(2025, 26, 10), localDt(2027, 2, 10), localDt(2027, 3, 9, 23, 59, 59, 999));
    expectSpan(BillingPeriod::starting(2025, -23, 10), localDt(2023, 1, 10), localDt(2023, 2, 9, 23, 59, 59, 999));
    expectSpan(BillingPeriod::starting(2025, 3, 10), localDt(2025, 3, 10), localDt(2025, 4, 9, 23, 59, 59, 999));
}

TEST(BillingPeriod, YearAndContainingYear)
{
    expectSpan(BillingPeriod::year(2025, 10), localDt(2025, 1, 10), localDt(2026, 1, 9, 23, 59, 59, 999));
    // A budget year starts on the start day of January, so 5 January 2025 with start day 10 still
    // belongs to 2024.
    const BillingPeriod y = BillingPeriod::containingYear(localMs(2025, 1, 5), 10);
    expectSpan(y, localDt(2024, 1, 10), localDt(2025, 1, 9, 23, 59, 59, 999));
    EXPECT_EQ(y.yearlySection(), "2024");
    EXPECT_EQ(BillingPeriod::containingYear(localMs(2025, 1, 31), 10).year(), 2025);
    // The start day matters in January alone: 5 February is below day 10 as well, yet the year is
    // 2025.
    EXPECT_EQ(BillingPeriod::containingYear(localMs(2025, 2, 5), 10).year(), 2025);
    EXPECT_EQ(BillingPeriod::containingYear(localMs(2025, 1, 1), 1).year(), 2025);
    EXPECT_EQ(BillingPeriod::containingYear(localMs(2024, 12, 31, 23, 59, 59, 999), 1).year(), 2024);
    EXPECT_EQ(BillingPeriod::year(2024, 1).totalDays(), 366);
    EXPECT_EQ(BillingPeriod::year(2025, 28).totalDays(), 365);
}

TEST(BillingPeriod, PreviousAndPreviousYear)
{
    // previous takes the start day from its caller instead of remembering one. With 20 the result
    // runs from 20 December to 19 January and so overlaps this period, which began on 5 January.
    const BillingPeriod jan = BillingPeriod::starting(2025, 1, 5);
    EXPECT_EQ(jan.previous(5).monthlySection(), "2024-12");
    expectSpan(jan.previous(5), localDt(2024, 12, 5), localDt(2025, 1, 4, 23, 59, 59, 999));
    // another start day gives the period before in terms of the new day
    expectSpan(jan.previous(20), localDt(2024, 12, 20), localDt(2025, 1, 19, 23, 59, 59, 999));
    EXPECT_EQ(BillingPeriod::year(2025, 1).previousYear(1), BillingPeriod::year(2024, 1));
    EXPECT_EQ(BillingPeriod::year(2025, 15).previousYear(15).yearlySection(), "2024");
}

TEST(BillingPeriod, TotalDaysAndElapsedDays)
{
    EXPECT_EQ(BillingPeriod::starting(2024, 2, 1).totalDays(), 29);
    EXPECT_EQ(BillingPeriod::starting(2025, 2, 1).totalDays(), 28);
    EXPECT_EQ(BillingPeriod::starting(2025, 1, 15).totalDays(), 31);

    const BillingPeriod p = BillingPeriod::starting(2025, 1, 15);
    // Elapsed days count the day in progress: 0 before the start, 1 from its first millisecond, 3
    // on 17 January for a start on the 15th. After the end the count stays at totalDays.
    EXPECT_EQ(p.elapsedDays(localMs(2025, 1, 14, 23, 59, 59, 999)), 0);
    EXPECT_EQ(p.elapsedDays(localMs(2025, 1, 15)), 1);
    EXPECT_EQ(p.elapsedDays(localMs(2025, 1, 15, 23, 59)), 1);
    EXPECT_EQ(p.elapsedDays(localMs(2025, 1, 17, 8)), 3);
    EXPECT_EQ(p.elapsedDays(localMs(2025, 2, 14, 23, 59, 59, 999)), 31);
    EXPECT_EQ(p.elapsedDays(localMs(2030, 6, 1)), p.totalDays());
}

TEST(BillingPeriod, CustomOrdersAndWidensToWholeDays)
{
    // The arguments are in reverse order and carry times of day; custom sorts them and covers both
    // days fully, so 3 to 20 May is 18 days.
    const BillingPeriod a = BillingPeriod::custom(localDt(2025, 5, 20, 13, 5), localDt(2025, 5, 3, 8));
    const BillingPeriod b = BillingPeriod::custom(localDt(2025, 5, 3), localDt(2025, 5, 20));
    EXPECT_EQ(a, b);
    expectSpan(a, localDt(2025, 5, 3), localDt(2025, 5, 20, 23, 59, 59, 999));
    EXPECT_EQ(a.totalDays(), 18);
    const BillingPeriod one = BillingPeriod::custom(QDate(2025, 5, 3), QDate(2025, 5, 3));
    EXPECT_EQ(one.totalDays(), 1);
    expectSpan(one, localDt(2025, 5, 3), localDt(2025, 5, 3, 23, 59, 59, 999));
}

TEST(BillingPeriod, DaylightSavingChangesKeepPeriodsTiledAndDaysCalendar)
{
    // The zone has to be set before the first period is built, since the conversion to
    // milliseconds depends on it.
    zm::test::ScopedTimeZone tz("America/New_York");
    // 2025-03-09 02:00 springs forward; this period ends on that day.
    const BillingPeriod p = BillingPeriod::starting(2025, 2, 10);
    const BillingPeriod next = BillingPeriod::starting(2025, 3, 10);
    // Neighbouring periods meet without a gap or an overlap, so an instant belongs to exactly one
    // of them.
    EXPECT_EQ(p.endMs() + 1, next.startMs());
    expectSpan(p, localDt(2025, 2, 10), localDt(2025, 3, 9, 23, 59, 59, 999));
    // Days are counted on the calendar: 19 in February and 9 in March make 28, although the last
    // one has 23 hours.
    EXPECT_EQ(p.totalDays(), 28);
    // November's period holds the fall-back day (2025-11-02, a 25-hour day)
    const BillingPeriod nov = BillingPeriod::starting(2025, 10, 10);
    EXPECT_EQ(nov.endMs() + 1, BillingPeriod::starting(2025, 11, 10).startMs());
    EXPECT_EQ(nov.totalDays(), 31);
    // The real length is 31 days of 24 hours plus the repeated hour, so a day count derived from
    // milliseconds is unreliable here.
    EXPECT_EQ(nov.endMs() - nov.startMs() + 1, qint64(31) * 24 * 3600 * 1000 + 3600 * 1000);
    // 10 October to 2 November is 22 + 2 = 24 days. Dividing the elapsed milliseconds by 24 hours
    // would give 24 full days and half an hour, and so report day 25.
    EXPECT_EQ(nov.elapsedDays(localMs(2025, 11, 2, 23, 30)), 24);
    EXPECT_EQ(BillingPeriod::containing(localMs(2025, 3, 9, 3, 30), 10).monthlySection(), "2025-2");
}

TEST(BillingPeriod, MidnightThatDoesNotExistStartsAtTheFirstInstantOfTheDay)
{
    zm::test::ScopedTimeZone tz("America/Santiago");
    // Chile moves 00:00 to 01:00 on 2024-09-08.
    const BillingPeriod p = BillingPeriod::starting(2024, 9, 8);
    EXPECT_TRUE(p.start().isValid());
    EXPECT_EQ(p.start().date(), QDate(2024, 9, 8));
    // The earlier period has to end just before 01:00 on the 8th, the first instant that day has,
    // which is still 23:59:59.999 on the 7th.
    EXPECT_EQ(p.previous(8).endMs() + 1, p.startMs());
    EXPECT_EQ(p.previous(8).end().date(), QDate(2024, 9, 7));
    EXPECT_TRUE(p.contains(localMs(2024, 9, 8, 1, 0)));
    EXPECT_EQ(p.totalDays(), 30);
}

TEST(LocalDayCache, AgreesWithTheDirectConversionInEveryWalkOrder)
{
    // Zones with midnights that do not exist (Santiago, São Paulo), a day
    // that does not exist (Apia skipped 2011-12-30), ordinary changes
    // (New York) and none (Shanghai).
    const char* zones[] = {"Asia/Shanghai", "America/New_York", "America/Santiago", "America/Sao_Paulo",
                           "Pacific/Apia"};
    for (const char* zone : zones) {
        zm::test::ScopedTimeZone tz(zone);
        std::vector<qint64> instants;
        // The eight months cover the skipped day in Apia as well as clock changes in both
        // hemispheres.
        const qint64 from = localMs(2011, 9, 1);
        const qint64 to = localMs(2012, 5, 1);
        // 47 minutes divides neither an hour nor a day evenly, so the samples drift across the
        // times of day instead of repeating the same ones.
        for (qint64 t = from; t < to; t += 47 * 60 * 1000)
            instants.push_back(t);
        // the last and first millisecond of every local day in the span
        for (QDate d(2011, 9, 1); d < QDate(2012, 5, 1); d = d.addDays(1)) {
            const qint64 start = localStartOfDay(d).toMSecsSinceEpoch();
            instants.push_back(start - 1);
            instants.push_back(start);
        }
        // The day boundaries were appended after the stepped instants; sorting merges them, which
        // the ascending, descending and gapped walks rely on.
        std::sort(instants.begin(), instants.end());
        std::vector<qint64> descending(instants.rbegin(), instants.rend());
        std::vector<qint64> gapped; // a day or two skipped between lookups
        for (size_t i = 0; i < instants.size(); i += 61)
            gapped.push_back(instants[i]);
        std::vector<qint64> shuffled = instants;
        // A fixed seed keeps the random walk the same from run to run, so a mismatch can be
        // reproduced.
        std::mt19937 random(7);
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        for (const std::vector<qint64>* walk : {&instants, &descending, &gapped, &shuffled}) {
            // A new cache for each walk starts empty, so an answer depends on the order of this
            // walk and not on days left by the one before.
            LocalDayCache cache;
            for (qint64 t : *walk) {
                // ASSERT ends the test at the first wrong day; otherwise one bad zone could print
                // thousands of failures.
                ASSERT_EQ(cache.dateOf(t), QDateTime::fromMSecsSinceEpoch(t, Qt::LocalTime).date())
                    << zone << " at " << t;
            }
        }
    }
}

TEST(BudgetMode, SectionsValuesAndStoredText)
{
    EXPECT_EQ(budgetSectionFor(BudgetMode::monthly, BillingPeriod::starting(2025, 12, 15)), "2025-12");
    EXPECT_EQ(budgetSectionFor(BudgetMode::yearly, BillingPeriod::year(2025, 15)), "2025");
    EXPECT_EQ(budgetModeValue(BudgetMode::monthly), 0);
    EXPECT_EQ(budgetModeValue(BudgetMode::yearly), 1);
    EXPECT_EQ(budgetModeText(BudgetMode::yearly), "BudgetMode.yearly");
    // The stored value arrives as a pointer that may be null. "1" selects yearly; an unknown
    // number, the word "yearly" and null fall back to monthly instead of failing.
    const QString one = "1", two = "2", junk = "yearly";
    EXPECT_EQ(budgetModeFromStored(&one), BudgetMode::yearly);
    EXPECT_EQ(budgetModeFromStored(&two), BudgetMode::monthly);
    EXPECT_EQ(budgetModeFromStored(&junk), BudgetMode::monthly);
    EXPECT_EQ(budgetModeFromStored(nullptr), BudgetMode::monthly);
    // a monthly period across the year end keeps the start's year and month
    const BillingPeriod dec = BillingPeriod::starting(2025, 12, 15);
    EXPECT_EQ(dec.year(), 2025);
    EXPECT_EQ(dec.month(), 12);
}
