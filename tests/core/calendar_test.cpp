/*
 * Checks LocalCalendarDate against fixed dates and against instants that Qt computes for the same
 * local clock time. The month, year, day and comparison tests need no zone, while the tests of day
 * counts and instants pin one through ScopedTimeZone, which must exist before a local instant is
 * built. The zones are picked so that days of 23, 24 and 25 hours all occur.
 */
#include "core/calendar.h"

#include "support/local_time.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QTimeZone>

#include <stdexcept>

using zm::LocalCalendarDate;

namespace {

LocalCalendarDate d(int y, int m, int day) { return LocalCalendarDate(y, m, day); }

// Qt::LocalTime is resolved at the call, so the result depends on the zone then in force; call it
// inside the scope of the ScopedTimeZone it is meant for.
qint64 localDateTimeMs(int y, int m, int day, int h, int min, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, m, day), QTime(h, min, s, ms), Qt::LocalTime).toMSecsSinceEpoch();
}

} // namespace

TEST(LocalCalendarDateTest, MonthAndYearStepsClampToMonthEnd)
{
    struct Case {
        LocalCalendarDate from;
        LocalCalendarDate months;
        LocalCalendarDate years;
    };
    // The clamp works one way only: 2024-02-29 plus a year becomes 2025-02-28, but 2023-02-28 plus
    // a year stays on the 28th although February 2024 has 29 days.
    const Case cases[] = {
        {d(2024, 1, 31), d(2024, 2, 29), d(2025, 1, 31)},   {d(2023, 1, 31), d(2023, 2, 28), d(2024, 1, 31)},
        {d(2023, 12, 31), d(2024, 1, 31), d(2024, 12, 31)}, {d(2024, 3, 31), d(2024, 4, 30), d(2025, 3, 31)},
        {d(2024, 2, 29), d(2024, 3, 29), d(2025, 2, 28)},   {d(2023, 2, 28), d(2023, 3, 28), d(2024, 2, 28)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.from.plusMonths(), c.months) << c.from.toString().toStdString();
        EXPECT_EQ(c.from.plusYears(), c.years) << c.from.toString().toStdString();
    }
    // Repeated steps keep the clamped day and never look back.
    LocalCalendarDate cur = d(2024, 1, 31);
    QStringList seen;
    for (int i = 0; i < 4; ++i) {
        cur = cur.plusMonths();
        seen << cur.toString();
    }
    EXPECT_EQ(seen, (QStringList{"2024-02-29", "2024-03-29", "2024-04-29", "2024-05-29"}));
}

TEST(LocalCalendarDateTest, PlusDaysAndDaysInMonth)
{
    EXPECT_EQ(d(2023, 12, 31).plusDays(1), d(2024, 1, 1));
    EXPECT_EQ(d(2024, 3, 1).plusDays(-1), d(2024, 2, 29));
    // 2024 has 366 days, so 364 days after 1 January is 30 December, not the 31st.
    EXPECT_EQ(d(2024, 1, 1).plusDays(364), d(2024, 12, 30));
    EXPECT_EQ(d(2024, 1, 1).plusDays(357), d(2024, 12, 23));
    EXPECT_EQ(d(2024, 1, 1).plusDays(0), d(2024, 1, 1));
    // 2100 divides by 100 but not by 400 and is no leap year; 2000 divides by 400 and is one.
    EXPECT_EQ(LocalCalendarDate::daysInMonth(2100, 2), 28);
    EXPECT_EQ(LocalCalendarDate::daysInMonth(2000, 2), 29);
    EXPECT_EQ(LocalCalendarDate::daysInMonth(2024, 12), 31);
    EXPECT_EQ(LocalCalendarDate::daysInMonth(2023, 4), 30);
}

TEST(LocalCalendarDateTest, DaysUntilIgnoresDaylightSaving)
{
    zm::test::ScopedTimeZone zone("America/New_York"); // DST begins 2024-03-10
    // These two midnights lie only 47 hours apart, so dividing elapsed milliseconds by 24 hours
    // would truncate to 1.
    EXPECT_EQ(d(2024, 3, 9).daysUntil(d(2024, 3, 11)), 2);
    EXPECT_EQ(d(2024, 3, 11).daysUntil(d(2024, 3, 9)), -2);
    EXPECT_EQ(d(2024, 3, 9).daysUntil(d(2024, 3, 9)), 0);
    EXPECT_EQ(d(2024, 3, 9).plusDays(1), d(2024, 3, 10));
    EXPECT_EQ(d(2024, 3, 10).plusDays(1), d(2024, 3, 11));
}

TEST(LocalCalendarDateTest, EqualityHashOrderAndText)
{
    const LocalCalendarDate a(2024, 3, 5);
    const LocalCalendarDate b(2024, 3, 5);
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_EQ(a.compareTo(b), 0);
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(a > b);
    QSet<LocalCalendarDate> set{a, b};
    EXPECT_EQ(set.size(), 1);
    EXPECT_TRUE(d(2024, 2, 29) < d(2024, 3, 1));
    EXPECT_TRUE(d(2024, 2, 29) > d(2023, 12, 31));
    EXPECT_LT(d(2023, 12, 31).compareTo(d(2024, 1, 1)), 0);
    EXPECT_EQ(a.toString(), QStringLiteral("2024-03-05"));
    EXPECT_EQ(d(987, 3, 5).toString(), QStringLiteral("0987-03-05"));
}

TEST(LocalCalendarDateTest, InstantsFollowTheLocalZone)
{
    {
        zm::test::ScopedTimeZone zone("Asia/Shanghai");
        const auto date = d(2024, 5, 1);
        EXPECT_EQ(date.startOfDayMs(), localDateTimeMs(2024, 5, 1, 0, 0));
        // The end of a day is its last millisecond, not the next midnight: 86,400,000 - 1.
        EXPECT_EQ(date.endOfDayMs() - date.startOfDayMs(), 86'399'999);
        // 23:30 and 00:30 local fall on their own local days.
        EXPECT_EQ(LocalCalendarDate::fromEpochMs(localDateTimeMs(2024, 5, 1, 23, 30)), date);
        EXPECT_EQ(LocalCalendarDate::fromEpochMs(localDateTimeMs(2024, 5, 2, 0, 30)), d(2024, 5, 2));
    }
    {
        zm::test::ScopedTimeZone zone("Europe/Berlin"); // 2024-03-31 has 23 hours, 2024-10-27 has 25
        EXPECT_EQ(d(2024, 3, 31).endOfDayMs() - d(2024, 3, 31).startOfDayMs(), 86'399'999 - 3'600'000);
        EXPECT_EQ(d(2024, 10, 27).endOfDayMs() - d(2024, 10, 27).startOfDayMs(), 86'399'999 + 3'600'000);
        EXPECT_EQ(LocalCalendarDate::fromEpochMs(localDateTimeMs(2024, 3, 31, 23, 30)), d(2024, 3, 31));
        // A check-in at 14:25:07.123 moved onto another date keeps its clock.
        const qint64 picked = localDateTimeMs(2024, 3, 20, 14, 25, 7, 123);
        // The picked time is at UTC+1 and 2 April at UTC+2, so adding 13 times 24 hours would give
        // 15:25 instead of 14:25.
        EXPECT_EQ(d(2024, 4, 2).withWallClockMs(picked), localDateTimeMs(2024, 4, 2, 14, 25, 7, 123));
        EXPECT_EQ(d(2024, 3, 31).withWallClockMs(picked), localDateTimeMs(2024, 3, 31, 14, 25, 7, 123));
    }
}

TEST(LocalCalendarDateTest, FromDateTimeUsesItsOwnZoneAndRangeIsChecked)
{
    // East of UTC this instant is already 2 January, so converting to the machine's zone first
    // could change the date.
    const QDateTime utcLate(QDate(2024, 1, 1), QTime(23, 0), QTimeZone::utc());
    EXPECT_EQ(LocalCalendarDate::fromDateTime(utcLate), d(2024, 1, 1));
    EXPECT_THROW(LocalCalendarDate::fromEpochMs(8'640'000'000'000'001LL), std::out_of_range);
    EXPECT_THROW(d(2024, 1, 1).withWallClockMs(-8'640'000'000'000'001LL), std::out_of_range);
    EXPECT_NO_THROW(LocalCalendarDate::fromEpochMs(0));
}
