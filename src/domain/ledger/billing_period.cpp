/*
 * Builds billing months, billing years and custom spans from calendar dates, and maps instants to
 * local dates. The factories clamp the start day, work out the first day and the first day of the
 * following period, and hand both to between, which turns them into local instants. Working on
 * dates until that last step keeps clock changes out of the month arithmetic. LocalDayCache is
 * separate: it remembers one day's span and slides or rebuilds it as instants arrive.
 */
#include "domain/ledger/billing_period.h"
#include "core/calendar.h"
#include "core/decimal.h"
#include "core/local_zone.h"

#include <optional>

#include <QTimeZone>

namespace zm::ledger {

namespace {} // namespace

int normalizeStartDay(int day)
{
    if (day < 1)
        return 1;
    if (day > 28)
        return 28;
    return day;
}

QDate normalizedDate(int year, int month, int day)
{
    // Months are counted from year 0 so that any month number rolls over. For 2025 and month 0 the
    // total is 24299, which gives year 2024 and month 12; floorDiv keeps the month in 1..12 for
    // negative totals too.
    const qint64 total = static_cast<qint64>(year) * 12 + (month - 1);
    const int y = static_cast<int>(floorDiv(total, 12));
    const int m = static_cast<int>(total - static_cast<qint64>(y) * 12) + 1;
    // The day is an offset from the first of the month, so day 0 is the last day of the month
    // before.
    return QDate(y, m, 1).addDays(static_cast<qint64>(day) - 1);
}

QDateTime localStartOfDay(QDate date) { return date.startOfDay(Qt::LocalTime); }

namespace {

// The local start of `day`, none when the day does not exist in the zone
// (a zone that skipped a whole day).
std::optional<qint64> startOfRealDay(QDate day)
{
    // Away from a zone transition local midnight exists and is the start.
    if (const std::optional<SteadyLocalTime> steady = steadyLocalTime(day, 0))
        return steady->epochSeconds * 1000;
    const QDateTime start = localStartOfDay(day);
    // The date check catches a start that landed on another day because the requested one was
    // skipped.
    if (!start.isValid() || start.date() != day)
        return std::nullopt;
    return start.toMSecsSinceEpoch();
}

} // namespace

// Conversions go through core/local_zone.h (no QDateTime away from a zone
// transition), so every date equals QDateTime's.
QDate LocalDayCache::dateOf(qint64 ms)
{
    if (m_valid) {
        // Both bounds are inclusive, since m_hi is the last millisecond of the day.
        if (ms >= m_lo && ms <= m_hi)
            return m_date;
        if (stepToNeighbourDay(ms))
            return m_date;
    }
    m_date = localZoneDateOf(ms);
    const std::optional<qint64> lo = startOfRealDay(m_date);
    const std::optional<qint64> next = startOfRealDay(m_date.addDays(1));
    // The span is remembered only if both bounds exist and enclose ms. Otherwise the date is still
    // returned, and the next call works it out afresh.
    m_valid = lo && next && ms >= *lo && ms < *next;
    if (m_valid) {
        m_lo = *lo;
        m_hi = *next - 1;
    }
    return m_date;
}

bool LocalDayCache::stepToNeighbourDay(qint64 ms)
{
    if (ms < m_lo) {
        const QDate before = m_date.addDays(-1);
        const std::optional<qint64> lo = startOfRealDay(before);
        // Refuses an instant more than one day back, or a span that would be empty. Nothing has
        // been changed yet, so dateOf can fall through to the full lookup.
        if (!lo || ms < *lo || *lo >= m_lo)
            return false;
        // Must come before m_lo is overwritten, because the earlier day ends just before the old
        // lower bound.
        m_hi = m_lo - 1;
        m_lo = *lo;
        m_date = before;
        return true;
    }
    // The remembered span ends where the next day, which exists, starts.
    const QDate after = m_date.addDays(1);
    const std::optional<qint64> next = startOfRealDay(after.addDays(1));
    if (!next || ms >= *next || *next <= m_hi + 1)
        return false;
    // Likewise uses the old m_hi, so it has to precede the next assignment.
    m_lo = m_hi + 1;
    m_hi = *next - 1;
    m_date = after;
    return true;
}

BillingPeriod::BillingPeriod(QDateTime start, QDateTime end)
    : m_start(std::move(start)), m_end(std::move(end)), m_startMs(m_start.toMSecsSinceEpoch()),
      m_endMs(m_end.toMSecsSinceEpoch())
{}

BillingPeriod BillingPeriod::between(QDate firstDay, QDate nextStart)
{
    // The end is derived from the next period's start, not from a fixed day length, so periods
    // meet without gap or overlap across clock changes.
    return BillingPeriod(localStartOfDay(firstDay), localStartOfDay(nextStart).addMSecs(-1));
}

BillingPeriod BillingPeriod::starting(int year, int month, int startDay)
{
    const int d = normalizeStartDay(startDay);
    // December passes month 13 here, which normalizedDate turns into January of the next year.
    return between(normalizedDate(year, month, d), normalizedDate(year, month + 1, d));
}

BillingPeriod BillingPeriod::year(int year, int startDay)
{
    const int d = normalizeStartDay(startDay);
    return between(QDate(year, 1, d), QDate(year + 1, 1, d));
}

BillingPeriod BillingPeriod::containing(qint64 timeMs, int startDay)
{
    const int d = normalizeStartDay(startDay);
    const QDate l = localDateOf(timeMs);
    // Before the start day the instant belongs to the period begun last month: with start day 15,
    // 10 March falls in the one from 15 February.
    if (l.day() < d) {
        if (l.month() == 1)
            return starting(l.year() - 1, 12, d);
        return starting(l.year(), l.month() - 1, d);
    }
    return starting(l.year(), l.month(), d);
}

BillingPeriod BillingPeriod::containingYear(qint64 timeMs, int startDay)
{
    const int d = normalizeStartDay(startDay);
    const QDate l = localDateOf(timeMs);
    if (l.month() == 1 && l.day() < d)
        return year(l.year() - 1, d);
    return year(l.year(), d);
}

BillingPeriod BillingPeriod::custom(QDate a, QDate b)
{
    // The dates may come in either order; the later one is included whole, hence the extra day
    // below.
    if (b < a)
        std::swap(a, b);
    return between(a, b.addDays(1));
}

BillingPeriod BillingPeriod::custom(const QDateTime& a, const QDateTime& b) { return custom(a.date(), b.date()); }

QString BillingPeriod::monthlySection() const
{
    return QString::number(year()) + QLatin1Char('-') + QString::number(month());
}

QString BillingPeriod::yearlySection() const { return QString::number(year()); }

// In January this passes month 0, which starting resolves to December of the year before.
BillingPeriod BillingPeriod::previous(int startDay) const { return starting(year(), month() - 1, startDay); }

BillingPeriod BillingPeriod::previousYear(int startDay) const { return BillingPeriod::year(year() - 1, startDay); }

int BillingPeriod::totalDays() const
{
    // QDate arithmetic is on calendar days (Julian day numbers), so a 23- or
    // 25-hour day still counts as one.
    return static_cast<int>(startDate().daysTo(endDate())) + 1;
}

int BillingPeriod::elapsedDays(qint64 nowMs) const
{
    const QDate s = startDate();
    const QDate e = endDate();
    const QDate t = localDateOf(nowMs);
    if (t < s)
        return 0;
    // Capped at the last day: for 1 to 31 March, 10 March gives 10 and 5 April gives 31.
    const QDate upTo = t < e ? t : e;
    return static_cast<int>(s.daysTo(upTo)) + 1;
}

BudgetMode budgetModeFromStored(const QString* stored)
{
    if (stored == nullptr)
        return BudgetMode::monthly;
    bool ok = false;
    // Surrounding blanks are accepted, so " 1 " is yearly, while "2" or a non-number is monthly.
    const qlonglong v = stored->trimmed().toLongLong(&ok, 10);
    return ok && v == 1 ? BudgetMode::yearly : BudgetMode::monthly;
}

QString budgetModeText(BudgetMode mode)
{
    return mode == BudgetMode::yearly ? QStringLiteral("BudgetMode.yearly") : QStringLiteral("BudgetMode.monthly");
}

QString budgetSectionFor(BudgetMode mode, const BillingPeriod& period)
{
    return mode == BudgetMode::yearly ? period.yearlySection() : period.monthlySection();
}

} // namespace zm::ledger
