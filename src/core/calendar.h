#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <cstddef>

namespace zm {

// The local (device zone) calendar date of the instant `ms`.
QDate localDateOf(qint64 ms);

// The days the date pickers offer, as the plans and rules store them: local
// 2000-01-01 to 2100-12-31. A date outside them cannot come from a form.
inline constexpr int kFirstPickerYear = 2000;
inline constexpr int kLastPickerYear = 2100;
inline const QString kPickerDaysText = QStringLiteral("须在 2000-01-01 至 2100-12-31 之间");

// Whether the instant `ms` falls on a local day from the first of
// `firstYear` to the last of `lastYear` (by default the pickers' days).
bool isWithinLocalYears(qint64 ms, int firstYear = kFirstPickerYear, int lastYear = kLastPickerYear);
// Throws Failure(validation) `label` + "须在 2000-01-01 至 2100-12-31 之间"
// when `ms` is not on one of the pickers' days.
void requirePickerDay(qint64 ms, const QString& label);

// The calendar date of savings plans: year, month (1-12), day. Construction
// stores the three numbers unchecked; every operation below yields a
// normalised date. Not to be mixed with the periodic rules' own date type.
class LocalCalendarDate {
public:
    constexpr LocalCalendarDate(int year, int month, int day) noexcept : m_year(year), m_month(month), m_day(day) {}

    constexpr int year() const noexcept { return m_year; }
    constexpr int month() const noexcept { return m_month; }
    constexpr int day() const noexcept { return m_day; }

    // The year, month and day that `dateTime` shows in its own time zone.
    static LocalCalendarDate fromDateTime(const QDateTime& dateTime);
    // The local (device zone) date of an instant. Throws std::out_of_range
    // for an instant more than 8.64e15 ms away from the epoch.
    static LocalCalendarDate fromEpochMs(qint64 ms);
    // Days of the month, 28 to 31; a month outside 1-12 is carried into the
    // neighbouring years first.
    static int daysInMonth(int year, int month);

    // The date `days` calendar days later (earlier when negative); never
    // moved by daylight-saving changes.
    LocalCalendarDate plusDays(qint64 days) const;
    // Same day one month later, clamped to that month's last day.
    LocalCalendarDate plusMonths() const;
    // Same month and day one year later, clamped (29 Feb -> 28 Feb).
    LocalCalendarDate plusYears() const;
    // Whole days from this date to `other`: positive when `other` is later.
    qint64 daysUntil(const LocalCalendarDate& other) const;

    // Epoch ms of local 00:00:00.000 on this date.
    qint64 startOfDayMs() const;
    // Epoch ms of local 23:59:59.999 on this date.
    qint64 endOfDayMs() const;
    // Epoch ms of this date at the local wall-clock time (h, m, s, ms) that
    // the instant `ms` shows. Throws std::out_of_range like fromEpochMs.
    qint64 withWallClockMs(qint64 ms) const;

    // Negative, zero or positive, by year, then month, then day.
    int compareTo(const LocalCalendarDate& other) const noexcept;
    bool operator<(const LocalCalendarDate& other) const noexcept { return compareTo(other) < 0; }
    bool operator>(const LocalCalendarDate& other) const noexcept { return compareTo(other) > 0; }
    bool operator==(const LocalCalendarDate& other) const noexcept = default;

    // YYYY-MM-DD, the year padded to at least four digits.
    QString toString() const;

    // The normalised date as a QDate (invalid only for years Qt cannot hold).
    QDate toQDate() const;

private:
    int m_year;
    int m_month;
    int m_day;
};

size_t qHash(const LocalCalendarDate& date, size_t seed = 0) noexcept;

} // namespace zm

template <>
struct std::hash<zm::LocalCalendarDate> {
    size_t operator()(const zm::LocalCalendarDate& date) const noexcept { return zm::qHash(date); }
};
