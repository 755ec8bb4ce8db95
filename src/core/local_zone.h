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

} // namespace zm
