#include "core/local_zone.h"

#include <QDateTime>

#include <atomic>
#include <chrono>
#include <ctime>
#include <limits>

namespace zm {

namespace {

constexpr qint64 kSecondsPerDay = 86400;
constexpr qint64 kEpochJulianDay = 2440588; // 1970-01-01
// 1900-01-01 and 2200-01-01 (UTC): outside them QDateTime decides.
constexpr qint64 kFirstFastSecond = -2208988800;
constexpr qint64 kLastFastSecond = 7258118400;
// A wall-clock time and its instant lie at most 26 hours apart (offsets run
// from -12 to +14 hours); with the offset the same over this much on both
// sides, no other instant shows that wall-clock time.
constexpr qint64 kSteadyOffsetSpan = 30 * 3600;
constexpr qint64 kZoneRereadMs = 1000;

qint64 floorDivide(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Reads the zone setting again (TZ, or /etc/localtime without it) when the
// last reading is a second old, so a changed device zone is followed as
// QDateTime follows it.
void rereadZoneWhenStale()
{
    static std::atomic<qint64> lastReadMs{std::numeric_limits<qint64>::min()};
    const qint64 nowMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    qint64 last = lastReadMs.load(std::memory_order_relaxed);
    if (last != std::numeric_limits<qint64>::min() && nowMs - last < kZoneRereadMs)
        return;
    if (lastReadMs.compare_exchange_strong(last, nowMs, std::memory_order_relaxed))
        tzset();
}

bool inFastRange(qint64 seconds) { return seconds >= kFirstFastSecond && seconds <= kLastFastSecond; }

// The broken-down local time of `seconds`; none when the C library cannot
// represent it.
std::optional<std::tm> localFields(qint64 seconds)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm out{};
    if (!localtime_r(&t, &out))
        return std::nullopt;
    return out;
}

std::optional<long> utcOffsetAt(qint64 seconds)
{
    const auto fields = localFields(seconds);
    if (!fields)
        return std::nullopt;
    return fields->tm_gmtoff;
}

// The one instant (epoch seconds) whose local wall clock reads `wallSeconds`
// (the wall clock counted as seconds since 1970-01-01 00:00), when no zone
// transition lies near it; none otherwise. The offset read at both ends of
// the span around the answer is taken to hold across it: no zone changes
// its offset twice within 60 hours.
std::optional<qint64> steadyInstantOf(qint64 wallSeconds)
{
    if (!inFastRange(wallSeconds))
        return std::nullopt;
    // The offset of this thread's last answer is tried first: most dates of
    // a run share it, and the two outer readings then settle the answer.
    thread_local std::optional<long> lastOffset;
    if (lastOffset) {
        const qint64 t = wallSeconds - *lastOffset;
        if (utcOffsetAt(t - kSteadyOffsetSpan) == lastOffset && utcOffsetAt(t + kSteadyOffsetSpan) == lastOffset)
            return t;
    }
    const auto offset = utcOffsetAt(wallSeconds);
    if (!offset)
        return std::nullopt;
    const qint64 t = wallSeconds - *offset;
    if (utcOffsetAt(t) != offset || utcOffsetAt(t - kSteadyOffsetSpan) != offset
        || utcOffsetAt(t + kSteadyOffsetSpan) != offset)
        return std::nullopt;
    lastOffset = offset;
    return t;
}

qint64 wallSecondsOf(const QDate& date) { return (date.toJulianDay() - kEpochJulianDay) * kSecondsPerDay; }

} // namespace

QDate localZoneDateOf(qint64 ms)
{
    const qint64 seconds = floorDivide(ms, 1000);
    if (inFastRange(seconds)) {
        rereadZoneWhenStale();
        if (const auto fields = localFields(seconds))
            return QDate(fields->tm_year + 1900, fields->tm_mon + 1, fields->tm_mday);
    }
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).date();
}

qint64 localZoneStartOfDayMs(const QDate& date)
{
    if (date.isValid()) {
        rereadZoneWhenStale();
        if (const auto t = steadyInstantOf(wallSecondsOf(date)))
            return *t * 1000;
    }
    return date.startOfDay(Qt::LocalTime).toMSecsSinceEpoch();
}

std::optional<SteadyLocalTime> steadyLocalTime(const QDate& date, int secondsOfDay)
{
    if (!date.isValid())
        return std::nullopt;
    rereadZoneWhenStale();
    const qint64 wall = wallSecondsOf(date) + secondsOfDay;
    const auto t = steadyInstantOf(wall);
    if (!t)
        return std::nullopt;
    return SteadyLocalTime{*t, int(wall - *t)};
}

std::optional<SteadyLocalTime> LocalClock::steadyMidnight(QDate date) const
{
    const qint64 day = date.toJulianDay();
    if (m_lastMidnight && m_lastMidnightDay == day)
        return m_lastMidnight;
    const auto steady = steadyLocalTime(date, 0);
    if (steady) {
        m_lastMidnightDay = day;
        m_lastMidnight = steady;
    }
    return steady;
}

qint64 LocalClock::startOfDayMs(QDate date) const
{
    if (const auto steady = steadyMidnight(date))
        return steady->epochSeconds * 1000;
    return date.startOfDay(Qt::LocalTime).toMSecsSinceEpoch();
}

QDateTime LocalClock::startOfDay(QDate date) const
{
    if (const auto steady = steadyMidnight(date))
        return QDateTime::fromMSecsSinceEpoch(steady->epochSeconds * 1000, Qt::OffsetFromUTC, steady->offsetSeconds);
    return date.startOfDay(Qt::LocalTime);
}

QDateTime LocalClock::at(QDate date, QTime time) const
{
    if (time.isValid()) {
        if (const auto steady = steadyLocalTime(date, time.msecsSinceStartOfDay() / 1000)) {
            const qint64 ms = steady->epochSeconds * 1000 + time.msec();
            return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, steady->offsetSeconds);
        }
    }
    return QDateTime(date, time, Qt::LocalTime);
}

QDateTime LocalClock::endOfDay(QDate date) const
{
    // No transition near the next midnight: the day runs to 23:59:59.999 on
    // the same offset.
    if (const auto next = steadyMidnight(date.addDays(1)))
        return QDateTime::fromMSecsSinceEpoch(next->epochSeconds * 1000 - 1, Qt::OffsetFromUTC, next->offsetSeconds);
    QDateTime end(date, QTime(23, 59, 59, 999), Qt::LocalTime);
    if (!end.isValid())
        end = date.addDays(1).startOfDay(Qt::LocalTime).addMSecs(-1);
    return end;
}

qint64 localZoneWallMs(const QDate& date, const QTime& time)
{
    if (const auto ms = localZoneInstantOf(date, time))
        return *ms;
    return QDateTime(date, time, Qt::LocalTime).toMSecsSinceEpoch();
}

std::optional<qint64> localZoneInstantOf(const QDate& date, const QTime& time)
{
    if (date.isValid() && time.isValid()) {
        rereadZoneWhenStale();
        const int msOfDay = time.msecsSinceStartOfDay();
        if (const auto t = steadyInstantOf(wallSecondsOf(date) + msOfDay / 1000))
            return *t * 1000 + msOfDay % 1000;
    }
    const QDateTime dt(date, time, Qt::LocalTime);
    if (!dt.isValid())
        return std::nullopt;
    return dt.toMSecsSinceEpoch();
}

} // namespace zm
