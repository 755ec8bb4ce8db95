/*
 * Computes the local time bounds of a calendar month and the repayment days that fall in it. Month
 * arithmetic runs on a continuous count of months, so a month out of range carries into another
 * year. parseRepaymentDays wraps repaymentDaysOf, which reads the credit settings and either takes
 * a fixed day or hands over to repaymentDaysAfterBill. The daily summary forwards to the header's
 * template, which does the grouping.
 */
#include "domain/stats/calendar_month.h"

#include "core/calendar.h"
#include "core/json_text.h"
#include "domain/installment/credit_cycle.h"

#include <QDate>
#include <QDateTime>

#include <set>

namespace zm::stats {

CalendarMonth CalendarMonth::of(int year, int month)
{
    const int zeroBased = month - 1;
    // Rounds the division down for negative counts too: month 0 gives -1, a carry of -1 and month
    // 12; month -11 gives -12, a carry of -1 and month 1.
    const int carry = zeroBased >= 0 ? zeroBased / 12 : -((11 - zeroBased) / 12);
    CalendarMonth m;
    m.year = year + carry;
    m.month = zeroBased - carry * 12 + 1;
    const QDate first(m.year, m.month, 1);
    m.startMs = first.startOfDay(Qt::LocalTime).toMSecsSinceEpoch();
    // Taken from the next month's local start, so a month with a clock change keeps its true
    // length.
    m.endMs = first.addMonths(1).startOfDay(Qt::LocalTime).toMSecsSinceEpoch() - 1;
    return m;
}

int CalendarMonth::dayCount() const { return QDate(year, month, 1).daysInMonth(); }

int CalendarMonth::firstWeekday() const { return QDate(year, month, 1).dayOfWeek(); }

namespace {

// An integer member, none when absent or of another type.
std::optional<qint64> integerMember(const jsontext::Json& obj, const char* key)
{
    const auto it = obj.find(key);
    if (it == obj.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<qint64>();
}

bool isTrue(const jsontext::Json& obj, const char* key)
{
    const auto it = obj.find(key);
    return it != obj.end() && it->is_boolean() && it->get<bool>();
}

// A month counted continuously: (year, month) moved by `offset` months.
std::pair<int, int> monthMoved(int year, int month, int offset)
{
    const int zeroBased = year * 12 + (month - 1) + offset;
    const int y = zeroBased >= 0 ? zeroBased / 12 : -((11 - zeroBased) / 12);
    return {y, zeroBased - y * 12 + 1};
}

// Repayment days counted from each bill date of the 15 bill months around
// (year, month).
std::vector<int> repaymentDaysAfterBill(int billDay, bool billDayCount, int daysAfter, int year, int month)
{
    std::set<int> days;
    for (int offset = -13; offset <= 1; ++offset) {
        const auto [billYear, billMonth] = monthMoved(year, month, offset);
        QDate billDate;
        // With bill day 1 and billDayCount false, the days are counted from day 1 of the month
        // after the bill month.
        if (billDay == 1 && !billDayCount) {
            const auto [y, m] = monthMoved(billYear, billMonth, 1);
            billDate = QDate(y, m, 1);
        } else {
            billDate = QDate(billYear, billMonth, installment::clampRepaymentDay(billDay, billYear, billMonth));
        }
        const QDate due = billDate.addDays(daysAfter);
        // Keeps the due dates that land in the asked month. For March 2025, a bill date of
        // February 25 plus 20 days gives March 17; March 25 plus 20 days gives April 14 and is
        // dropped.
        if (due.year() == year && due.month() == month)
            days.insert(due.day());
    }
    return {days.begin(), days.end()};
}

std::vector<int> repaymentDaysOf(const std::optional<QString>& creditJson, int year, int month);

} // namespace

std::vector<int> parseRepaymentDays(const std::optional<QString>& creditJson, int year, int month)
{
    try {
        return repaymentDaysOf(creditJson, year, month);
    } catch (const std::exception&) {
        return {};
    }
}

namespace {

std::vector<int> repaymentDaysOf(const std::optional<QString>& creditJson, int year, int month)
{
    if (!creditJson || creditJson->trimmed().isEmpty())
        return {};
    const std::optional<jsontext::Json> parsed = jsontext::tryParse(*creditJson);
    if (!parsed || !parsed->is_object())
        return {};
    const jsontext::Json& obj = *parsed;
    const std::optional<qint64> repaymentDay = integerMember(obj, "repayment_day");
    if (!repaymentDay || *repaymentDay == -1)
        return {};
    // An offset of 0 moves nothing but brings a month outside 1..12 into range, with its year.
    const auto [y, m] = monthMoved(year, month, 0);
    if (!isTrue(obj, "repayment_day_after_bd")) {
        if (*repaymentDay != -2 && (*repaymentDay < 1 || *repaymentDay > 31))
            return {};
        return {installment::clampRepaymentDay(int(*repaymentDay), y, m)};
    }
    const std::optional<qint64> billDay = integerMember(obj, "bill_day");
    // Here repayment_day is a number of days, so 0 is accepted and means due on the bill date
    // itself.
    if (!billDay || (*billDay != -2 && (*billDay < 1 || *billDay > 31)) || *repaymentDay < 0)
        return {};
    // A span beyond any bill month's reach only empties the result.
    const int daysAfter = int(std::min<qint64>(*repaymentDay, 100000));
    const auto countIt = obj.find("bill_day_count");
    // A missing or non-boolean bill_day_count reads as true.
    const bool billDayCount = countIt == obj.end() || !countIt->is_boolean() || countIt->get<bool>();
    return repaymentDaysAfterBill(int(*billDay), billDayCount, daysAfter, y, m);
}

} // namespace

std::vector<CalendarDay> summarizeCalendarMonth(const CalendarMonth& month,
                                                std::span<const ledger::LedgerEntry> entries)
{
    return summarizeCalendarMonthOf(month, entries,
                                    [](const ledger::LedgerEntry& e) -> const ledger::LedgerEntry& { return e; });
}

} // namespace zm::stats
