/*
 * Tests the arithmetic of the month view: normalising a year and month, finding the days of a
 * month on which a card payment is due, and sorting ledger entries into days. The repayment cases
 * are a table of card JSON, month and expected days, in which unreadable text gives no days rather
 * than a failure. Tests that work with dates in local time set their time zone first, so results
 * do not vary with the machine.
 */
#include "domain/stats/calendar_month.h"

#include "support/local_time.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::stats;
using zm::test::localMs;

TEST(CalendarMonthTest, MonthsNormaliseAndKnowTheirShape)
{
    // Month 13 rolls over into January and month 0 back into the December before. Weekdays run
    // from Monday as 1 to Sunday as 7, so February 2021, which began on a Monday, gives 1.
    const struct {
        int year, month;
        int eYear, eMonth, days, firstWeekday;
    } cases[] = {
        {2024, 13, 2025, 1, 31, 3}, // 1 January 2025 is a Wednesday
        {2025, 0, 2024, 12, 31, 7}, {2024, 2, 2024, 2, 29, 4}, {2024, 9, 2024, 9, 30, 7}, // a Sunday
        {2021, 2, 2021, 2, 28, 1},
    };
    for (const auto& c : cases) {
        const CalendarMonth m = CalendarMonth::of(c.year, c.month);
        EXPECT_EQ(m.year, c.eYear);
        EXPECT_EQ(m.month, c.eMonth);
        EXPECT_EQ(m.dayCount(), c.days);
        EXPECT_EQ(m.firstWeekday(), c.firstWeekday);
    }
}

TEST(CalendarMonthTest, RepaymentDaysOfACard)
{
    // Berlin has summer time, so this is a zone where not every day lasts 24 hours.
    const test::ScopedTimeZone zone("Europe/Berlin");
    // Without repayment_day_after_bd the number is a fixed day, cut to the length of the month: 31
    // gives 30 in April. -2 stands for the last day, 28 in February 2023. With the flag the number
    // is a span counted from the bill day, so 5 + 20 gives the 25th. A flag stored as text does
    // not count as set, and the day is then taken as fixed.
    const struct {
        const char* json;
        int year, month;
        std::vector<int> days;
    } cases[] = {
        {R"({"repayment_day":31})", 2024, 4, {30}},
        {R"({"repayment_day":-2})", 2023, 2, {28}},
        {R"({"repayment_day":0})", 2024, 5, {}},
        {R"({"repayment_day":32})", 2024, 5, {}},
        {R"({"repayment_day":-1,"bill_day":5,"repayment_day_after_bd":true})", 2024, 3, {}},
        {R"({"bill_day":5,"repayment_day":20,"repayment_day_after_bd":true})", 2024, 3, {25}},
        {R"({"bill_day":25,"repayment_day":20,"repayment_day_after_bd":true})", 2024, 2, {14}},
        {R"({"bill_day":25,"repayment_day":20,"repayment_day_after_bd":true})", 2025, 3, {17}}, // 25 Feb + 20
        {R"({"bill_day":1,"bill_day_count":false,"repayment_day":10,"repayment_day_after_bd":true})", 2024, 6, {11}},
        {R"({"bill_day":1,"bill_day_count":"no","repayment_day":10,"repayment_day_after_bd":true})", 2024, 6, {11}},
        {R"({"bill_day":-2,"repayment_day":1,"repayment_day_after_bd":true})", 2024, 3, {1}}, // 29 Feb + 1
        // Spans reaching the month from two bill months, and one from 13 months back.
        {R"({"bill_day":10,"repayment_day":45,"repayment_day_after_bd":true})", 2024, 5, {25}},
        {R"({"bill_day":1,"repayment_day":30,"repayment_day_after_bd":true})", 2024, 3, {2, 31}},
        {R"({"bill_day":1,"repayment_day":395,"repayment_day_after_bd":true})", 2025, 3, {2, 31}},
        {R"({"bill_day":1,"repayment_day":425,"repayment_day_after_bd":true})", 2025, 3, {}}, // 14 months back
        {R"({"bill_day":0,"repayment_day":3,"repayment_day_after_bd":true})", 2024, 3, {}},
        {R"({"bill_day":5,"repayment_day":-3,"repayment_day_after_bd":true})", 2024, 3, {}},
        {R"({"repayment_day":20,"repayment_day_after_bd":true})", 2024, 3, {}},
        {"x", 2024, 3, {}},
        {"[]", 2024, 3, {}},
        {"  ", 2024, 3, {}},
        {R"({"repayment_day":"5"})", 2024, 3, {}},
        {R"({"repayment_day":5.0})", 2024, 3, {}},
        {R"({"bill_day":5,"repayment_day":20,"repayment_day_after_bd":"true"})", 2024, 3, {20}}, // fixed day
        {R"({"repayment_day":15})", 2024, 13, {15}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // Two bill months can reach the same month: 30 days from 1 February 2024 end on 2 March,
        // and 30 days from 1 March on the 31st. The look-back covers 13 months, so 395 days from 1
        // February 2024 still reach 2 March 2025, while 425 days would have to start in January
        // 2024 and give nothing.
        EXPECT_EQ(parseRepaymentDays(QString::fromUtf8(c.json), c.year, c.month), c.days);
    }
    EXPECT_EQ(parseRepaymentDays(std::nullopt, 2024, 3), std::vector<int>{});
}

TEST(CalendarMonthTest, DaysLeaveOutAdjustmentsAndReceiptsAndKeepZeroTotalDays)
{
    // One zone without summer time and one that changes its clocks on 10 March 2024, so day
    // borders are also tested around a day of 23 hours.
    for (const char* zone : {"Asia/Shanghai", "America/New_York"}) {
        SCOPED_TRACE(zone);
        const test::ScopedTimeZone tz(zone);
        const CalendarMonth march = CalendarMonth::of(2024, 3);
        const auto entry = [](ledger::RecordType type, qint64 minor, qint64 time) {
            ledger::LedgerEntry e;
            e.type = type;
            e.moneyMinor = minor;
            e.recordTime = time;
            return e;
        };
        const std::vector<ledger::LedgerEntry> entries = {
            entry(ledger::RecordType::expense, 12000, localMs(2024, 3, 10, 23, 59)), // the DST change day in New York
            entry(ledger::RecordType::income, 5000, localMs(2024, 3, 10, 1)),
            entry(ledger::RecordType::balanceAdjustment, 700, localMs(2024, 3, 11, 8)),
            entry(ledger::RecordType::reimbursementReceipt, 300, localMs(2024, 3, 11, 9)),
            entry(ledger::RecordType::expense, 0, localMs(2024, 3, 12, 9)),
            entry(ledger::RecordType::expense, 100, localMs(2024, 4, 1, 0)), // outside the month
        };
        const std::vector<CalendarDay> days = summarizeCalendarMonth(march, entries);
        // The list has a place for every date, with or without entries, at the index day minus
        // one: days[9] is the 10th.
        ASSERT_EQ(days.size(), 31u);
        // These are positions in entries, so they have a meaning only together with that same
        // vector.
        EXPECT_EQ(days[9].entryIndices, (std::vector<size_t>{0, 1}));
        EXPECT_EQ(days[9].totals.expenseSumMinor, 12000);
        EXPECT_EQ(days[9].totals.incomeSumMinor, 5000);
        // The 11th has just an adjustment and a receipt, which are left out of both the list and
        // the sums. The zero expense on the 12th stays listed although its total is 0.
        EXPECT_TRUE(days[10].entryIndices.empty());
        EXPECT_EQ(days[10].totals, ledger::IncomeExpense{});
        EXPECT_EQ(days[11].entryIndices.size(), 1u);
        EXPECT_EQ(days[11].totals.expenseSumMinor, 0);

        // Time and type are read through the two functions passed in, so the grouping is not tied
        // to LedgerEntry. Its keys are day numbers from 1, and a day without a counted entry has
        // no key, unlike in the list above.
        const auto grouped = groupCalendarRecordsByDay<ledger::LedgerEntry>(
            entries, [](const ledger::LedgerEntry& e) { return e.recordTime; },
            [](const ledger::LedgerEntry& e) { return e.type; });
        EXPECT_EQ(grouped.count(11), 0u);
        ASSERT_EQ(grouped.at(10).size(), 2u);
        EXPECT_EQ(grouped.at(10)[0].moneyMinor, 12000);
        EXPECT_EQ(grouped.at(1).size(), 1u); // the day only: the caller passes one month
    }
}
