/*
 * Checks how card records are cut into billing cycles and how much of a card's debt is still owed
 * on statements already issued. The window and due-date tests call the calendar functions directly
 * with tables of dates. The statement tests build records with rec and pass them through unpaidOf
 * or cycleTotal, which parse them, group them by card and then compute the result. Amounts are in
 * minor units and a debt is a negative balance. Times are local, so a test that changes the zone
 * has to do so before it builds its first time.
 */
#include "domain/reminder/credit_statements.h"

#include "support/local_time.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::reminder;
using zm::test::localMs;

namespace {

// With the defaults the repayment day is the 20th and the "after" flag is off, so the window tests
// vary just the bill day and whether that day still belongs to the closing cycle.
CreditCycleSettings cycle(int billDay, bool counted, int repaymentDay = 20, bool after = false)
{
    return CreditCycleSettings{billDay, counted, repaymentDay, after};
}

// An expense names its card in asset and leaves from and to at -1. The transfers below do the
// reverse: asset is -1 and the card is given as from or to.
DueReminderRecordInput rec(QString id, qint64 time, ledger::RecordType type, qint64 minor, qint64 asset,
                           qint64 from = -1, qint64 to = -1)
{
    DueReminderRecordInput r;
    r.recordId = std::move(id);
    r.recordTime = time;
    r.type = static_cast<qint64>(type);
    r.moneyMinor = minor;
    r.assetId = asset;
    r.fromAssetId = from;
    r.toAssetId = to;
    return r;
}

constexpr qint64 kCard = 7;
// A cycle under these settings runs from the 11th to the end of the 10th of the next month, and
// its statement falls due on the 20th.
const QString kCardSettings = QStringLiteral(R"({"bill_day":10,"bill_day_count":true,"repayment_day":20})");

// Parsing has to come first, then grouping. The group for a card holds qsizetype positions rather
// than records, so the very views it was built from must be passed along with it.
UnpaidCreditStatements unpaidOf(const std::vector<DueReminderRecordInput>& records, qint64 balance, qint64 nowMs,
                                const QString& settings = kCardSettings)
{
    const CreditRecordViews views = parseCreditRecords(records);
    const auto byCard = groupCreditRecordsByCard(views);
    return findUnpaidIssuedCreditStatements(kCard, balance, settings, byCard.value(kCard), views, nowMs);
}

// Takes the same first two steps as unpaidOf but stops at the total of one window, so the balance,
// the due date and the current time play no part.
BigInt cycleTotal(const std::vector<DueReminderRecordInput>& records, const CreditCycleWindow& window)
{
    const CreditRecordViews views = parseCreditRecords(records);
    return calculateCreditStatementMinor(kCard, groupCreditRecordsByCard(views).value(kCard), views, window);
}

} // namespace

TEST(CreditCycleWindow, BillDaysCountedOrNot)
{
    struct Case {
        const char* name;
        CreditCycleSettings settings;
        int year, month;
        qint64 start, end;
        QDate bill;
    };
    // The month is the one in which the cycle ends, which need not be the month of the bill: day 1
    // not counted gives 1 to 31 March, billed on 1 April. A bill day of -2 means the last day of
    // the month. Day 31 shrinks to the length of each month, so after 29 February 2024 the next
    // cycle starts on 1 March.
    const Case cases[] = {
        {"day 10 counted", cycle(10, true), 2025, 3, localMs(2025, 2, 11), localMs(2025, 3, 10, 23, 59, 59, 999),
         QDate(2025, 3, 10)},
        {"day 10 not counted", cycle(10, false), 2025, 3, localMs(2025, 2, 10), localMs(2025, 3, 9, 23, 59, 59, 999),
         QDate(2025, 3, 10)},
        {"day 1 not counted", cycle(1, false), 2025, 3, localMs(2025, 3, 1), localMs(2025, 3, 31, 23, 59, 59, 999),
         QDate(2025, 4, 1)},
        {"last day counted", cycle(-2, true), 2025, 3, localMs(2025, 3, 1), localMs(2025, 3, 31, 23, 59, 59, 999),
         QDate(2025, 3, 31)},
        {"day 31 in April", cycle(31, true), 2025, 4, localMs(2025, 4, 1), localMs(2025, 4, 30, 23, 59, 59, 999),
         QDate(2025, 4, 30)},
        {"day 31 counted after a leap February", cycle(31, true), 2024, 3, localMs(2024, 3, 1),
         localMs(2024, 3, 31, 23, 59, 59, 999), QDate(2024, 3, 31)},
    };
    for (const Case& c : cases) {
        // The call takes month before year, while the table stores year first.
        const CreditCycleWindow w = buildCreditCycleWindow(c.settings, c.month, c.year);
        EXPECT_EQ(w.startMs, c.start) << c.name;
        EXPECT_EQ(w.endMs, c.end) << c.name;
        EXPECT_EQ(w.billDate, c.bill) << c.name;
    }
}

TEST(CreditCycleWindow, WindowsFollowLocalMidnightAcrossDaylightSaving)
{
    // Must stand before the localMs calls, which have to use the same zone as the window.
    zm::test::ScopedTimeZone tz("America/New_York");
    // Clocks go forward on 9 March 2025: the cycle still ends at local 23:59:59.999.
    const CreditCycleWindow w = buildCreditCycleWindow(cycle(10, true), 3, 2025);
    EXPECT_EQ(w.startMs, localMs(2025, 2, 11));
    // From 11 February to the end of 10 March is 28 days but 671 hours, not 672, so an end
    // computed by adding fixed 24-hour days would land an hour late.
    EXPECT_EQ(w.endMs, localMs(2025, 3, 10, 23, 59, 59, 999));
}

TEST(CreditDueDate, RepaymentDayRules)
{
    struct Case {
        bool after;
        int day;
        QDate bill;
        std::optional<QDate> due;
    };
    // With after false, the day is the next such date strictly later than the bill: a bill on 20
    // March with day 20 is due on 20 April. Day 31 shrinks to 28 February and -2 is the month's
    // last day. With after true, the number is a count of days: 25 December plus 18 is 12 January,
    // and 0 is the bill date itself. A day of -1 yields no due date.
    const Case cases[] = {
        {false, 20, QDate(2025, 3, 10), QDate(2025, 3, 20)}, {false, 20, QDate(2025, 3, 20), QDate(2025, 4, 20)},
        {false, 20, QDate(2025, 3, 25), QDate(2025, 4, 20)}, {false, 31, QDate(2023, 2, 5), QDate(2023, 2, 28)},
        {false, -2, QDate(2024, 1, 31), QDate(2024, 2, 29)}, {false, -2, QDate(2023, 1, 31), QDate(2023, 2, 28)},
        {true, 18, QDate(2024, 12, 25), QDate(2025, 1, 12)}, {true, 0, QDate(2024, 12, 25), QDate(2024, 12, 25)},
        {false, -1, QDate(2024, 12, 25), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(computeCreditDueStartDate(c.after, c.day, c.bill), c.due)
            << c.bill.toString(Qt::ISODate).toStdString();
}

TEST(CreditStatements, DebtCoversTheRunningCycleFirst)
{
    // Statement closing 10 March: 800.00; running cycle (from 11 March): 300.00.
    const std::vector<DueReminderRecordInput> records{
        rec("a", localMs(2025, 2, 20, 12), ledger::RecordType::expense, 80000, kCard),
        rec("b", localMs(2025, 3, 12, 12), ledger::RecordType::expense, 30000, kCard),
    };
    const qint64 now = localMs(2025, 3, 15, 12);
    // The debt of 50000 first covers the running cycle's 30000, which leaves 20000 of the 80000
    // statement unpaid. With a debt of 30000 the running cycle takes everything and no statement
    // is listed.
    const UnpaidCreditStatements unpaid = unpaidOf(records, -50000, now);
    ASSERT_EQ(unpaid.size(), 1u);
    EXPECT_EQ(unpaid[0].first, periodic::CalendarDate(2025, 3, 20));
    EXPECT_EQ(unpaid[0].second, 20000);
    EXPECT_TRUE(unpaidOf(records, -30000, now).empty());
    // Nothing for a card not in debt or without a repayment day.
    EXPECT_TRUE(unpaidOf(records, 0, now).empty());
    EXPECT_TRUE(unpaidOf(records, -50000, now, QStringLiteral(R"({"bill_day":10})")).empty());
    // Unreadable settings (a key of the wrong type) leave the card out.
    EXPECT_TRUE(unpaidOf(records, -50000, now, QStringLiteral(R"({"bill_day":"x","repayment_day":20})")).empty());
    EXPECT_TRUE(unpaidOf(records, -50000, now, QStringLiteral("{")).empty());
}

TEST(CreditStatements, StatementsAcrossYearsWithEmptyMonthsBetween)
{
    // Records on the first and the last instant of their cycles, months and
    // a year apart; the debt covers all three statements.
    struct Case {
        const char* name;
        QString settings;
        qint64 firstTime, secondTime, thirdTime;
        periodic::CalendarDate firstDue, secondDue, thirdDue;
    };
    // In the first row, 11 January 2024 opens the cycle that closes on 10 February, hence due on
    // 20 February. In the second, the last millisecond of 30 November still belongs to the
    // statement billed on 1 December and due on the 20th. Moving either time by one step across
    // its edge would change the due date.
    const Case cases[] = {
        {"bill day 10 counted", kCardSettings, localMs(2024, 1, 11), localMs(2024, 11, 5, 12),
         localMs(2025, 2, 10, 23, 59, 59, 999), periodic::CalendarDate(2024, 2, 20),
         periodic::CalendarDate(2024, 11, 20), periodic::CalendarDate(2025, 2, 20)},
        {"bill day 1 not counted", QStringLiteral(R"({"bill_day":1,"bill_day_count":false,"repayment_day":20})"),
         localMs(2024, 1, 1), localMs(2024, 11, 30, 23, 59, 59, 999), localMs(2025, 2, 10, 12),
         periodic::CalendarDate(2024, 2, 20), periodic::CalendarDate(2024, 12, 20),
         periodic::CalendarDate(2025, 3, 20)},
    };
    // No record falls in the running cycle, so the whole debt of 70000 is left for the statements:
    // 10000 + 20000 + 40000.
    const qint64 now = localMs(2025, 3, 15, 12);
    for (const Case& c : cases) {
        const std::vector<DueReminderRecordInput> records{
            rec("a", c.firstTime, ledger::RecordType::expense, 10000, kCard),
            rec("b", c.secondTime, ledger::RecordType::expense, 20000, kCard),
            rec("c", c.thirdTime, ledger::RecordType::expense, 40000, kCard),
        };
        const CreditRecordViews views = parseCreditRecords(records);
        const std::vector<qsizetype> cardViews = groupCreditRecordsByCard(views).value(kCard);
        auto unpaidFrom = [&](std::optional<QDate> dueFrom) {
            return findUnpaidIssuedCreditStatements(kCard, -70000, c.settings, cardViews, views, now, dueFrom);
        };
        // The newest statement comes first. Those whose due date has passed are listed too while
        // no starting day is given.
        const UnpaidCreditStatements all{{c.thirdDue, 40000}, {c.secondDue, 20000}, {c.firstDue, 10000}};
        EXPECT_EQ(unpaidFrom(std::nullopt), all) << c.name;
        // Statements due before the given day are left out, the others keep
        // their shares.
        EXPECT_EQ(unpaidFrom(c.secondDue.toQDate()), UnpaidCreditStatements(all.begin(), all.begin() + 2)) << c.name;
        // The starting day is inclusive: on secondDue itself the second statement stays, one day
        // later it is gone.
        EXPECT_EQ(unpaidFrom(c.secondDue.toQDate().addDays(1)), UnpaidCreditStatements(all.begin(), all.begin() + 1))
            << c.name;
    }
}

TEST(CreditStatements, SpreadHoldsInADaylightSavingZone)
{
    zm::test::ScopedTimeZone tz("America/New_York");
    const std::vector<DueReminderRecordInput> records{
        rec("a", localMs(2025, 3, 10, 23, 30), ledger::RecordType::expense, 80000, kCard),
        rec("b", localMs(2025, 3, 11, 0, 30), ledger::RecordType::expense, 30000, kCard),
    };
    // The two records are an hour apart, on either side of local midnight. If the winter offset
    // were still used, the cycle would end at 01:00 on 11 March, both records would fall in the
    // closed statement and 50000 would be unpaid instead of 20000.
    const UnpaidCreditStatements unpaid = unpaidOf(records, -50000, localMs(2025, 3, 15, 12));
    ASSERT_EQ(unpaid.size(), 1u);
    EXPECT_EQ(unpaid[0].second, 20000);
}

TEST(CreditStatements, CycleTotalContributions)
{
    const CreditCycleWindow w = buildCreditCycleWindow(cycle(10, true), 3, 2025);
    const qint64 t = localMs(2025, 3, 1, 12);
    // The refund is stored twice, as the child's -3000 and as "3000" in the parent's link list. It
    // must be taken off once: 10000 - 3000 = 7000, whereas using both would give 4000.
    auto refundChild = rec("child", t, ledger::RecordType::expense, -3000, kCard);
    refundChild.relInfo = QStringLiteral(R"({"lrefundi":{"rfobid":"parent"}})");
    auto parent = rec("parent", t, ledger::RecordType::expense, 10000, kCard);
    parent.relInfo = QStringLiteral(R"({"lrefundi":{"rfbinfo":[{"lbid":"child","lbm":"3000"}]}})");

    struct Case {
        const char* name;
        std::vector<DueReminderRecordInput> records;
        qint64 total;
    };
    // An income of 5000 on its own would make -5000, so the total stops at 0. The last row lies
    // one millisecond past the end of the window.
    const Case cases[] = {
        {"a transfer into the card does not lower the total",
         {rec("e", t, ledger::RecordType::expense, 80000, kCard),
          rec("r", t, ledger::RecordType::transfer, 50000, -1, 3, kCard)},
         80000},
        {"a refund child lowers its parent", {parent, refundChild}, 7000},
        {"income lowers, never below zero", {rec("i", t, ledger::RecordType::income, 5000, kCard)}, 0},
        {"a transfer out of the card counts", {rec("o", t, ledger::RecordType::transfer, 2000, -1, kCard, 3)}, 2000},
        {"instalment bills and advances count nothing",
         {rec("x", t, ledger::RecordType::billInstallment, 9000, kCard),
          rec("y", t, ledger::RecordType::advanceExpense, 9000, kCard)},
         0},
        {"outside the window", {rec("z", localMs(2025, 3, 11), ledger::RecordType::expense, 9000, kCard)}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cycleTotal(c.records, w), c.total) << c.name;
}

TEST(CreditStatements, DamagedSideDataCountsWithoutIt)
{
    auto damaged = rec("a", localMs(2025, 2, 20, 12), ledger::RecordType::expense, 80000, kCard);
    damaged.extraInfo = QStringLiteral("{");
    damaged.relInfo = QStringLiteral("{");
    const UnpaidCreditStatements unpaid = unpaidOf({damaged}, -50000, localMs(2025, 3, 15, 12));
    ASSERT_EQ(unpaid.size(), 1u);
    // The record still counts at its full 80000, and the unpaid share is capped by the debt of
    // 50000. Dropping the record would leave the list empty.
    EXPECT_EQ(unpaid[0].second, 50000);
}
