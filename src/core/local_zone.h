// Conversions between instants and the device zone's calendar that cost a
// table lookup rather than a reading of the zone file.
//
// QDateTime's local-time conversions call tzset() and mktime() each time;
// without TZ in the environment the C library then checks /etc/localtime
// on every call (two or more file-status system calls per conversion, some
// microseconds each). The catch-ups and schedules convert a few dates per
// plan or rule, so that check dominated them. These functions read the
// zone once a second at most and convert with localtime_r alone; where a
// zone transition lies within a day and a quarter of the result, or the
// instant lies outside the years 1900 to 2200, they hand over to QDateTime,
// so every result equals QDateTime's with Qt::LocalTime.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QtGlobal>

#include <optional>

namespace zm {

// The local calendar date of the instant `ms`: the date of
// QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).
QDate localZoneDateOf(qint64 ms);

// Epoch ms of the first instant of `date` in the device zone: the value of
// date.startOfDay(Qt::LocalTime) (the first valid time where midnight is
// skipped; that of an invalid date-time for a day the zone skips whole).
qint64 localZoneStartOfDayMs(const QDate& date);

// Epoch ms of the wall-clock time `time` on `date` in the device zone, or
// none when the zone skips that time (QDateTime(date, time, Qt::LocalTime)
// is then invalid).
std::optional<qint64> localZoneInstantOf(const QDate& date, const QTime& time);

// QDateTime(date, time, Qt::LocalTime).toMSecsSinceEpoch(), with the value
// of an invalid date-time where the zone skips that time, as QDateTime
// gives it.
qint64 localZoneWallMs(const QDate& date, const QTime& time);

// The instant of the wall-clock time `secondsOfDay` on `date` with the
// zone's offset from UTC there, when no zone transition lies near it; none
// otherwise (or outside the fast years), and the caller asks QDateTime.
struct SteadyLocalTime {
    qint64 epochSeconds = 0;
    int offsetSeconds = 0;
};
std::optional<SteadyLocalTime> steadyLocalTime(const QDate& date, int secondsOfDay);

// The same conversions for a computation that makes many of them, with
// date-time results and the last local midnight remembered (consecutive
// periods share a bound: one ends the day before the next starts). Date-times
// it builds on the fast path carry the zone's offset (Qt::OffsetFromUTC);
// each is the same instant as Qt's Qt::LocalTime result. Make one per
// computation.
class LocalClock {
public:
    // QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).date().
    QDate dateOf(qint64 ms) const { return localZoneDateOf(ms); }
    // date.startOfDay(Qt::LocalTime) as epoch ms; where midnight does not
    // exist, the first instant of the day.
    qint64 startOfDayMs(QDate date) const;
    // date.startOfDay(Qt::LocalTime): the same instant as a date-time.
    QDateTime startOfDay(QDate date) const;
    // QDateTime(date, time, Qt::LocalTime): the wall-clock time as a
    // date-time, invalid where that time does not exist locally.
    QDateTime at(QDate date, QTime time) const;
    // The last millisecond of the local day: 23:59:59.999, or where that
    // time does not exist, the instant before the next day starts.
    QDateTime endOfDay(QDate date) const;

private:
    std::optional<SteadyLocalTime> steadyMidnight(QDate date) const;

    mutable qint64 m_lastMidnightDay = 0;
    mutable std::optional<SteadyLocalTime> m_lastMidnight;
};

} // namespace zm
