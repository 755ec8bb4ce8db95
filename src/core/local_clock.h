// Local (device zone) conversions for computations that make many of them.
//
// Every Qt::LocalTime conversion asks the C library to re-read the zone
// first; without a TZ variable that is a check of /etc/localtime on disk,
// several microseconds each, which dominated rules that build dozens of
// local day bounds. A LocalClock reads the zone once, when it is made, and
// then converts through the C library's already loaded zone. Within a day of
// a zone transition (and outside the years 1900-2400) it hands the
// conversion to Qt, so every result equals Qt's own. Make one per
// computation: a clock kept longer does not see a later change of zone.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QtGlobal>

#include <optional>

namespace zm {

class LocalClock {
public:
    // Loads the present zone (one check of the zone file).
    LocalClock();

    // QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).date().
    QDate dateOf(qint64 ms) const;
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
    // The epoch seconds and zone offset of a wall-clock time that lies at
    // least a day away from any zone transition; none otherwise.
    struct Fixed {
        qint64 epochSeconds;
        int offsetSeconds;
    };
    std::optional<Fixed> fixedWall(QDate date, int secondsOfDay) const;
    // fixedWall(date, 0) remembered for the last date asked: consecutive
    // periods share a bound (one ends the day before the next starts).
    std::optional<Fixed> fixedMidnight(QDate date) const;

    mutable qint64 m_lastMidnightDay = 0;
    mutable std::optional<Fixed> m_lastMidnight;
};

} // namespace zm
