#include "core/local_clock.h"

#include <ctime>

namespace zm {

namespace {

constexpr qint64 kUnixEpochJulianDay = 2440588;
constexpr qint64 kSecondsPerDay = 86400;
// A zone transition closer than this to a wall-clock time sends the
// conversion to Qt.
constexpr qint64 kTransitionMargin = kSecondsPerDay + 3 * 3600;
constexpr int kFirstFastYear = 1900;
constexpr int kLastFastYear = 2400;

qint64 floorDivide(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The local broken-down time of an epoch second from the loaded zone (no
// re-read of the zone), none where the C library cannot give it.
std::optional<std::tm> brokenDown(qint64 seconds)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm out{};
    if (localtime_r(&t, &out) == nullptr)
        return std::nullopt;
    return out;
}

std::optional<int> offsetAt(qint64 seconds)
{
    const auto tm = brokenDown(seconds);
    if (!tm)
        return std::nullopt;
    return static_cast<int>(tm->tm_gmtoff);
}

bool fastYear(int year) { return year >= kFirstFastYear && year <= kLastFastYear; }

// The same test on a date without splitting it into year, month and day.
bool fastDate(QDate date)
{
    static const qint64 first = QDate(kFirstFastYear, 1, 1).toJulianDay();
    static const qint64 last = QDate(kLastFastYear, 12, 31).toJulianDay();
    const qint64 day = date.toJulianDay();
    return date.isValid() && day >= first && day <= last;
}

} // namespace

LocalClock::LocalClock()
{
    tzset();
}

QDate LocalClock::dateOf(qint64 ms) const
{
    const qint64 seconds = floorDivide(ms, 1000);
    if (const auto tm = brokenDown(seconds); tm && fastYear(tm->tm_year + 1900))
        return QDate(tm->tm_year + 1900, tm->tm_mon + 1, tm->tm_mday);
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).date();
}

std::optional<LocalClock::Fixed> LocalClock::fixedWall(QDate date, int secondsOfDay) const
{
    if (!fastDate(date))
        return std::nullopt;
    const qint64 wall = (date.toJulianDay() - kUnixEpochJulianDay) * kSecondsPerDay + secondsOfDay;
    const auto guess = offsetAt(wall);
    if (!guess)
        return std::nullopt;
    const qint64 epoch = wall - *guess;
    // One offset over the whole neighbourhood: the wall-clock time exists
    // exactly once and maps to `epoch`.
    const auto here = offsetAt(epoch);
    const auto before = offsetAt(epoch - kTransitionMargin);
    const auto after = offsetAt(epoch + kTransitionMargin);
    if (here != guess || before != guess || after != guess)
        return std::nullopt;
    return Fixed{epoch, *guess};
}

std::optional<LocalClock::Fixed> LocalClock::fixedMidnight(QDate date) const
{
    const qint64 day = date.toJulianDay();
    if (m_lastMidnight && m_lastMidnightDay == day)
        return m_lastMidnight;
    const auto fixed = fixedWall(date, 0);
    if (fixed) {
        m_lastMidnightDay = day;
        m_lastMidnight = fixed;
    }
    return fixed;
}

qint64 LocalClock::startOfDayMs(QDate date) const
{
    if (const auto fixed = fixedMidnight(date))
        return fixed->epochSeconds * 1000;
    return date.startOfDay(Qt::LocalTime).toMSecsSinceEpoch();
}

QDateTime LocalClock::startOfDay(QDate date) const
{
    if (const auto fixed = fixedMidnight(date))
        return QDateTime::fromMSecsSinceEpoch(fixed->epochSeconds * 1000, Qt::OffsetFromUTC, fixed->offsetSeconds);
    return date.startOfDay(Qt::LocalTime);
}

QDateTime LocalClock::at(QDate date, QTime time) const
{
    if (time.isValid()) {
        if (const auto fixed = fixedWall(date, time.msecsSinceStartOfDay() / 1000)) {
            const qint64 ms = fixed->epochSeconds * 1000 + time.msec();
            return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, fixed->offsetSeconds);
        }
    }
    return QDateTime(date, time, Qt::LocalTime);
}

} // namespace zm

namespace zm {

QDateTime LocalClock::endOfDay(QDate date) const
{
    // No transition within a day of the next midnight: the day runs to
    // 23:59:59.999 on the same offset.
    if (const auto next = fixedMidnight(date.addDays(1)))
        return QDateTime::fromMSecsSinceEpoch(next->epochSeconds * 1000 - 1, Qt::OffsetFromUTC, next->offsetSeconds);
    QDateTime end(date, QTime(23, 59, 59, 999), Qt::LocalTime);
    if (!end.isValid())
        end = date.addDays(1).startOfDay(Qt::LocalTime).addMSecs(-1);
    return end;
}

} // namespace zm
