// The calendar page's month and the daily figures it shows.
#pragma once

#include "domain/ledger/income_expense.h"
#include "domain/ledger/ledger_entry.h"

#include <QMetaType>

#include <span>
#include <vector>

namespace zm::stats {

// A calendar month: from local midnight of day 1 to the last millisecond
// before day 1 of the next month.
struct CalendarMonth {
    int year = 0;
    int month = 0;
    qint64 startMs = 0;
    qint64 endMs = 0;
    // The month (year, month); a month outside 1..12 carries into the
    // neighbouring years (0 is December of the year before).
    static CalendarMonth of(int year, int month);
    // 28 to 31.
    int dayCount() const;
    bool operator==(const CalendarMonth&) const = default;
};

// One day of a month: its income and expense (CNY, default scope) and the
// positions of its entries in the list handed to summarizeCalendarMonth.
struct CalendarDay {
    int day = 0;
    ledger::IncomeExpense totals;
    std::vector<size_t> entryIndices;
};

// One element per day from 1 to the month's last day, days without entries
// included, each entry counted on the local day of its recordTime (entries
// outside the month are left out). Fails like aggregateIncomeExpense (an
// entry whose links cannot be read).
std::vector<CalendarDay> summarizeCalendarMonth(const CalendarMonth& month,
                                                std::span<const ledger::LedgerEntry> entries);

} // namespace zm::stats

Q_DECLARE_METATYPE(zm::stats::CalendarMonth)
