/*
 * Converts between epoch milliseconds and local calendar dates, and steps those dates by days,
 * months and years. The carrying of months and days outside their ranges is done in
 * normalisedDate, which toQDate, plusDays and daysInMonth share. fromEpochMs and withWallClockMs
 * refuse an instant beyond kMaxEpochMs before Qt converts it. Comparison and hashing work on the
 * three stored numbers as they are.
 */
#include "core/calendar.h"
#include "core/decimal.h"
#include "core/failure.h"
#include "core/local_zone.h"

#include <QHashFunctions>
#include <QTime>

#include <stdexcept>

namespace zm {

namespace {

constexpr qint64 kMaxEpochMs = 8'640'000'000'000'000LL;

// The date (year, month, day) with an overflowing month or day carried into
// the neighbouring months and years, as a proleptic Gregorian calendar does.
QDate normalisedDate(qint64 year, qint64 month, qint64 day)
{
    // Months are counted from zero so that the year carry is one division: 2023 with month 14
    // gives 2023 * 12 + 13 = 24289, hence year 2024, month 2. The quotient must round down, or a
    // negative total would give a month below 1.
    const qint64 total = year * 12 + (month - 1);
    const qint64 y = floorDiv(total, 12);
    const qint64 m = total - y * 12 + 1;
    // Day 1 exists in every month, so the day is applied as an offset from it; day 0 lands on the
    // last day of the month before.
    return QDate(int(y), int(m), 1).addDays(day - 1);
}

LocalCalendarDate fromQDate(const QDate& d) { return LocalCalendarDate(d.year(), d.month(), d.day()); }

void checkEpochRange(qint64 ms)
{
    if (ms > kMaxEpochMs || ms < -kMaxEpochMs)
        throw std::out_of_range("instant outside the representable date-time range");
}

} // namespace

QDate localDateOf(qint64 ms) { return localZoneDateOf(ms); }

bool isWithinLocalYears(qint64 ms, int firstYear, int lastYear)
{
    // Bounds by instant first: an instant far outside QDateTime's range has
    // no local date to compare.
    const qint64 first = localZoneStartOfDayMs(QDate(firstYear, 1, 1));
    // Exclusive end, so 31 December of the last year counts up to its last millisecond.
    const qint64 afterLast = localZoneStartOfDayMs(QDate(lastYear + 1, 1, 1));
    return ms >= first && ms < afterLast;
}

void requirePickerDay(qint64 ms, const QString& label)
{
    if (!isWithinLocalYears(ms))
        throwValidation(label + kPickerDaysText);
}

LocalCalendarDate LocalCalendarDate::fromDateTime(const QDateTime& dateTime) { return fromQDate(dateTime.date()); }

LocalCalendarDate LocalCalendarDate::fromEpochMs(qint64 ms)
{
    checkEpochRange(ms);
    return fromDateTime(QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime));
}

int LocalCalendarDate::daysInMonth(int year, int month)
{
    // Day 0 of the following month is the last day of this one.
    return normalisedDate(year, qint64(month) + 1, 0).day();
}

QDate LocalCalendarDate::toQDate() const { return normalisedDate(m_year, m_month, m_day); }

LocalCalendarDate LocalCalendarDate::plusDays(qint64 days) const
{
    return fromQDate(normalisedDate(m_year, m_month, qint64(m_day) + days));
}

LocalCalendarDate LocalCalendarDate::plusMonths() const
{
    // 2023-12 gives 2023 * 12 + 12 = 24288 = 2024 * 12 + 0, so year 2024, month 1. From 2023-01-31
    // the result is February, and day 31 is cut to 28.
    const qint64 total = qint64(m_year) * 12 + m_month; // zero-based index + 1
    const int y = int(floorDiv(total, 12));
    const int m = int(total - qint64(y) * 12) + 1;
    return LocalCalendarDate(y, m, qMin(m_day, daysInMonth(y, m)));
}

LocalCalendarDate LocalCalendarDate::plusYears() const
{
    const int y = m_year + 1;
    return LocalCalendarDate(y, m_month, qMin(m_day, daysInMonth(y, m_month)));
}

qint64 LocalCalendarDate::daysUntil(const LocalCalendarDate& other) const { return toQDate().daysTo(other.toQDate()); }

qint64 LocalCalendarDate::startOfDayMs() const { return toQDate().startOfDay(Qt::LocalTime).toMSecsSinceEpoch(); }

qint64 LocalCalendarDate::endOfDayMs() const
{
    return QDateTime(toQDate(), QTime(23, 59, 59, 999), Qt::LocalTime).toMSecsSinceEpoch();
}

qint64 LocalCalendarDate::withWallClockMs(qint64 ms) const
{
    checkEpochRange(ms);
    const QTime clock = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).time();
    return QDateTime(toQDate(), clock, Qt::LocalTime).toMSecsSinceEpoch();
}

// Unnormalised numbers are not carried first: 2024-01-32 sorts before 2024-02-01 although toQDate
// gives the same day for both. This agrees with the defaulted operator==.
int LocalCalendarDate::compareTo(const LocalCalendarDate& other) const noexcept
{
    if (m_year != other.m_year)
        return m_year < other.m_year ? -1 : 1;
    if (m_month != other.m_month)
        return m_month < other.m_month ? -1 : 1;
    if (m_day != other.m_day)
        return m_day < other.m_day ? -1 : 1;
    return 0;
}

QString LocalCalendarDate::toString() const
{
    // The sign is set apart before padding, so year -5 reads -0005; widening to 64 bits keeps the
    // negation of the smallest int from overflowing.
    const QString year = m_year < 0 ? QStringLiteral("-") + QString::number(-qint64(m_year)).rightJustified(4, u'0')
                                    : QString::number(m_year).rightJustified(4, u'0');
    return year + u'-' + QString::number(m_month).rightJustified(2, u'0') + u'-'
        + QString::number(m_day).rightJustified(2, u'0');
}

// Hashes the same three fields that operator== compares, so equal dates have equal hashes.
size_t qHash(const LocalCalendarDate& date, size_t seed) noexcept
{
    return qHashMulti(seed, date.year(), date.month(), date.day());
}

} // namespace zm
