// LocalClock against Qt's own local-time conversions, day by day over years
// that hold daylight-saving changes at 02:00, at midnight (a day without
// 00:00), half-hour changes and a skipped calendar day.
#include "core/local_zone.h"

#include "support/local_time.h"

#include <gtest/gtest.h>

namespace zm {
namespace {

// One zone and the days to walk in it, with both from and to included.
struct Zone {
    const char* name;
    QDate from;
    QDate to;
};

// The last millisecond of a day by Qt's reckoning. Where Qt finds no 23:59:59.999 on that date,
// the end is taken as one millisecond before the next day starts.
QDateTime qtEndOfDay(QDate date)
{
    QDateTime end(date, QTime(23, 59, 59, 999), Qt::LocalTime);
    return end.isValid() ? end : date.addDays(1).startOfDay(Qt::LocalTime).addMSecs(-1);
}

void expectSameInstant(const QDateTime& got, const QDateTime& want, const QString& where)
{
    // Two invalid results count as agreement and are not compared further. A failed ASSERT leaves
    // only this helper, so the caller goes on with its next comparison.
    ASSERT_EQ(got.isValid(), want.isValid()) << where.toStdString();
    if (!want.isValid())
        return;
    EXPECT_EQ(got.toMSecsSinceEpoch(), want.toMSecsSinceEpoch()) << where.toStdString();
    EXPECT_EQ(got.date(), want.date()) << where.toStdString();
    EXPECT_EQ(got.time(), want.time()) << where.toStdString();
}

TEST(LocalClock, AgreesWithQtEveryDayAcrossZoneChanges)
{
    const Zone zones[] = {
        {"Asia/Shanghai", QDate(2024, 1, 1), QDate(2025, 12, 31)},
        {"Europe/Berlin", QDate(2024, 1, 1), QDate(2025, 12, 31)},
        {"America/Sao_Paulo", QDate(2015, 1, 1), QDate(2018, 12, 31)}, // changes at midnight
        {"Australia/Lord_Howe", QDate(2024, 1, 1), QDate(2024, 12, 31)}, // half-hour change
        {"Pacific/Apia", QDate(2011, 12, 1), QDate(2012, 1, 31)}, // 30 Dec 2011 never happened
        {"America/New_York", QDate(1890, 1, 1), QDate(1890, 1, 10)}, // before the fast range
    };
    // 02:30 falls into the gap when clocks jump from 02:00 to 03:00, and 00:00 and 00:30 fall into
    // it when they jump at midnight, so times that do not exist are compared as well.
    const QTime times[] = {QTime(0, 0), QTime(0, 30), QTime(2, 30), QTime(12, 0), QTime(23, 59, 59, 999)};
    for (const Zone& zone : zones) {
        // The zone is pinned before the clock is built, so that the clock and the Qt::LocalTime
        // conversions below answer for the same zone.
        const test::ScopedTimeZone pinned(zone.name);
        const LocalClock clock;
        for (QDate d = zone.from; d <= zone.to; d = d.addDays(1)) {
            const QString where = QString::fromLatin1(zone.name) + QLatin1Char(' ') + d.toString(Qt::ISODate);
            const QDateTime start = d.startOfDay(Qt::LocalTime);
            EXPECT_EQ(clock.startOfDayMs(d), start.toMSecsSinceEpoch()) << where.toStdString();
            expectSameInstant(clock.startOfDay(d), start, where + QStringLiteral(" start"));
            expectSameInstant(clock.endOfDay(d), qtEndOfDay(d), where + QStringLiteral(" end"));
            for (const QTime& t : times)
                expectSameInstant(clock.at(d, t), QDateTime(d, t, Qt::LocalTime),
                                  where + QLatin1Char(' ') + t.toString());
            // Fourteen probes, from one hour before the day's start to 25 hours after it, reach
            // into both neighbouring days and past the end of a 25-hour day. The extra 1234 ms
            // keeps them off exact hour boundaries.
            for (qint64 hours = -1; hours <= 25; hours += 2) {
                const qint64 ms = start.toMSecsSinceEpoch() + hours * 3600000 + 1234;
                EXPECT_EQ(clock.dateOf(ms), QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).date())
                    << where.toStdString() << " +" << hours << "h";
            }
        }
    }
}

TEST(LocalClock, ANewClockSeesAChangedZone)
{
    const QDate day(2025, 3, 1);
    qint64 shanghai = 0;
    {
        // The inner scope ends this pin before the next zone is pinned, so the two never overlap.
        const test::ScopedTimeZone pinned("Asia/Shanghai");
        shanghai = LocalClock().startOfDayMs(day);
    }
    const test::ScopedTimeZone pinned("Europe/Berlin");
    // On 1 March Berlin is still on winter time, UTC+1, and Shanghai is UTC+8, so the same date
    // starts 7 hours later in Berlin.
    EXPECT_EQ(LocalClock().startOfDayMs(day) - shanghai, 7 * 3600000);
}

} // namespace
} // namespace zm
