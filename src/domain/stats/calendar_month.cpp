#include "domain/stats/calendar_month.h"

#include "core/calendar.h"

#include <QDate>
#include <QDateTime>

namespace zm::stats {

CalendarMonth CalendarMonth::of(int year, int month)
{
    const int zeroBased = month - 1;
    const int carry = zeroBased >= 0 ? zeroBased / 12 : -((11 - zeroBased) / 12);
    CalendarMonth m;
    m.year = year + carry;
    m.month = zeroBased - carry * 12 + 1;
    const QDate first(m.year, m.month, 1);
    m.startMs = first.startOfDay(Qt::LocalTime).toMSecsSinceEpoch();
    m.endMs = first.addMonths(1).startOfDay(Qt::LocalTime).toMSecsSinceEpoch() - 1;
    return m;
}

int CalendarMonth::dayCount() const { return QDate(year, month, 1).daysInMonth(); }

std::vector<CalendarDay> summarizeCalendarMonth(const CalendarMonth& month,
                                                std::span<const ledger::LedgerEntry> entries)
{
    std::vector<CalendarDay> days(size_t(month.dayCount()));
    for (size_t i = 0; i < days.size(); ++i)
        days[i].day = int(i) + 1;
    std::vector<std::vector<ledger::LedgerEntry>> byDay(days.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const QDate date = localDateOf(entries[i].recordTime);
        if (date.year() != month.year || date.month() != month.month)
            continue;
        const size_t d = size_t(date.day() - 1);
        days[d].entryIndices.push_back(i);
        byDay[d].push_back(entries[i]);
    }
    for (size_t d = 0; d < days.size(); ++d)
        days[d].totals = ledger::aggregateIncomeExpense(byDay[d]);
    return days;
}

} // namespace zm::stats
