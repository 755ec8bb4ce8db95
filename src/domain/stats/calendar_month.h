// The calendar page's month and the daily figures it shows.
#pragma once

#include "core/calendar.h"
#include "domain/ledger/income_expense.h"
#include "domain/ledger/ledger_entry.h"

#include <QDate>
#include <QMetaType>
#include <QString>

#include <map>
#include <optional>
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
    // Weekday of day 1: 1 Monday to 7 Sunday.
    int firstWeekday() const;
    bool operator==(const CalendarMonth&) const = default;
};

// Whether the calendar leaves a record of this type out of its days:
// balance adjustments and reimbursement receipts.
constexpr bool isLeftOffCalendar(ledger::RecordType type)
{
    return type == ledger::RecordType::balanceAdjustment || type == ledger::RecordType::reimbursementReceipt;
}

// The records of one month by local day of month, each day's list in the
// given order; balance adjustments and reimbursement receipts are left out.
// Only the day of the month is read: the caller passes one month's records.
template <typename Record, typename TimeOf, typename TypeOf>
std::map<int, std::vector<Record>> groupCalendarRecordsByDay(std::span<const Record> records, TimeOf timeOf,
                                                             TypeOf typeOf)
{
    std::map<int, std::vector<Record>> byDay;
    for (const Record& r : records) {
        if (isLeftOffCalendar(typeOf(r)))
            continue;
        byDay[localDateOf(timeOf(r)).day()].push_back(r);
    }
    return byDay;
}

// The days of (year, month) on which an account's repayment falls, from its
// credit settings text ("repayment_day", "repayment_day_after_bd",
// "bill_day", "bill_day_count"): a fixed day of the month, or a number of
// days after each bill date of the 15 bill months from 13 before to 1 after.
// Ascending, without duplicates; empty for no schedule and for text that is
// absent, not a JSON object or holds keys of the wrong type.
std::vector<int> parseRepaymentDays(const std::optional<QString>& creditJson, int year, int month);

// One day of a month: its income and expense (CNY, default scope) and the
// positions of its entries in the list handed to summarizeCalendarMonth
// (never a balance adjustment or a reimbursement receipt).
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

// The same over items that each hold one entry (`entryOf(item)` gives it),
// read once in order with one running total per day, nothing copied.
template <typename Item, typename EntryOf>
std::vector<CalendarDay> summarizeCalendarMonthOf(const CalendarMonth& month, std::span<const Item> items,
                                                  EntryOf entryOf)
{
    std::vector<CalendarDay> days(size_t(month.dayCount()));
    std::vector<ledger::IncomeExpenseAccumulator> totals(days.size());
    for (size_t i = 0; i < days.size(); ++i)
        days[i].day = int(i) + 1;
    for (size_t i = 0; i < items.size(); ++i) {
        const ledger::LedgerEntry& entry = entryOf(items[i]);
        if (isLeftOffCalendar(entry.type))
            continue;
        const QDate date = localDateOf(entry.recordTime);
        if (date.year() != month.year || date.month() != month.month)
            continue;
        const size_t d = size_t(date.day() - 1);
        days[d].entryIndices.push_back(i);
        totals[d].add(entry);
    }
    for (size_t d = 0; d < days.size(); ++d)
        days[d].totals = totals[d].result();
    return days;
}

} // namespace zm::stats

Q_DECLARE_METATYPE(zm::stats::CalendarMonth)
