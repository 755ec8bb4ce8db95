// A book's billing month and billing year, and the budget mode that maps a
// period to the section key under which budget rows are stored.
//
// A book counts its months from its start day (1..28): a billing month runs
// from that day of one calendar month to the day before it in the next, a
// billing year from the start day of January to the day before the start day
// of the next January. All instants are local time; callers pass "now".
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace zm::ledger {

// The start day clamped to 1..28 (below 1 gives 1, above 28 gives 28), so a
// period always begins on a day that every month has.
int normalizeStartDay(int day);

// A closed span [start, end] of local time: start is 00:00:00.000 of its first
// day, end the last millisecond before the following period. Immutable.
class BillingPeriod {
public:
    // The monthly period that begins on day `startDay` of (year, month).
    // Months outside 1..12 roll into the neighbouring years. Never fails.
    static BillingPeriod starting(int year, int month, int startDay);
    // The yearly period that begins on day `startDay` of January of `year`.
    static BillingPeriod year(int year, int startDay);
    // The monthly period that holds the instant `timeMs` (local time).
    static BillingPeriod containing(qint64 timeMs, int startDay);
    // The yearly period that holds the instant `timeMs`: only the first
    // startDay - 1 days of January belong to the previous billing year.
    static BillingPeriod containingYear(qint64 timeMs, int startDay);
    // Whole local days from the earlier to the later of the two dates. Each
    // argument is reduced to its own calendar date (no zone conversion).
    static BillingPeriod custom(const QDateTime& a, const QDateTime& b);
    static BillingPeriod custom(QDate a, QDate b);

    const QDateTime& start() const noexcept { return m_start; }
    const QDateTime& end() const noexcept { return m_end; }
    qint64 startMs() const noexcept { return m_startMs; }
    qint64 endMs() const noexcept { return m_endMs; }
    QDate startDate() const { return m_start.date(); }
    QDate endDate() const { return m_end.date(); }

    // Whether startMs <= ms <= endMs (both ends included).
    bool contains(qint64 ms) const noexcept { return ms >= m_startMs && ms <= m_endMs; }

    // Calendar year and month (1..12) of the start.
    int year() const { return m_start.date().year(); }
    int month() const { return m_start.date().month(); }
    // "2025-3": year, hyphen, month, no leading zeros.
    QString monthlySection() const;
    // "2025".
    QString yearlySection() const;

    // The monthly period before this one's start month, built with `startDay`.
    BillingPeriod previous(int startDay) const;
    // The yearly period of the year before this one's start year.
    BillingPeriod previousYear(int startDay) const;

    // Calendar days from the start date to the end date, both included; a
    // daylight-saving day still counts as one day.
    int totalDays() const;
    // 0 when today's local date (of `nowMs`) is before the start date; else the
    // days from the start date to the earlier of today and the end date, plus 1.
    int elapsedDays(qint64 nowMs) const;

    bool operator==(const BillingPeriod& other) const noexcept
    {
        return m_startMs == other.m_startMs && m_endMs == other.m_endMs;
    }

private:
    BillingPeriod(QDateTime start, QDateTime end);
    static BillingPeriod between(QDate firstDay, QDate nextStart);

    QDateTime m_start;
    QDateTime m_end;
    qint64 m_startMs = 0;
    qint64 m_endMs = 0;
};

// Local 00:00 of `date` as a date-time; where midnight does not exist (a zone
// that changes its clock at midnight) the first instant of that day.
QDateTime localStartOfDay(QDate date);

// The local date of instants, remembering the last local day seen: records
// usually arrive in time order, so most lookups fall on the same day and need
// no time-zone conversion, and most others on the day before or after, whose
// span shares one bound with the remembered one and costs one conversion.
// A day's span runs from its local start to the next day's. One cache per
// computation; not shared between threads.
class LocalDayCache {
public:
    // The local date holding `ms`.
    QDate dateOf(qint64 ms);

private:
    // Moves the remembered day to the day before or after when `ms` falls
    // in that day's span; false (nothing changed) otherwise.
    bool stepToNeighbourDay(qint64 ms);

    bool m_valid = false;
    qint64 m_lo = 0;
    qint64 m_hi = -1;
    QDate m_date;
};

// The local date of year/month/day with calendar normalisation: month 13 is
// January of the next year, month 0 December of the year before, day 0 the
// last day of the previous month, a day past the month's end runs into the
// next month. Works for any distance.
QDate normalizedDate(int year, int month, int day);

// Whether a book budgets by billing month or by billing year.
enum class BudgetMode : int {
    monthly = 0,
    yearly = 1,
};

// The stored value of a mode (0 or 1).
inline int budgetModeValue(BudgetMode mode) { return static_cast<int>(mode); }
// The mode of a stored preference text: a text that parses as the integer 1
// is yearly, everything else (a missing row included) monthly.
BudgetMode budgetModeFromStored(const QString* stored);
// "BudgetMode.monthly" / "BudgetMode.yearly".
QString budgetModeText(BudgetMode mode);
// The budget section key of a period: the yearly section for `yearly`, the
// monthly section otherwise.
QString budgetSectionFor(BudgetMode mode, const BillingPeriod& period);

} // namespace zm::ledger
