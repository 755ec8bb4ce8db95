/*
 * Exercises the credit card billing rules: statement periods, due dates, statement amounts,
 * repayment banners, interest-free days and shared limits. Data mostly flows one way: card
 * settings and ledger records go into calculateCreditStatements, and its list is then filtered,
 * trimmed or searched for a banner. The current time is passed in as milliseconds, so the results
 * do not depend on the day the tests run. Amounts are whole minor units, and a negative balance
 * means debt. Dates are built in local time, which matters most in the daylight saving test.
 */
#include "domain/installment/credit_cycle.h"

#include "core/failure.h"

#include "support/local_time.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::installment;
using zm::test::localDt;
using zm::test::localMs;

namespace {

// Builds a record with only the fields that billing reads here. The subtype is fixed to outgoing,
// so a test that needs another one must set it afterwards, and relations are parsed from JSON only
// when given.
ledger::LedgerEntry cycleRecord(QString id, qint64 time, int type, qint64 money, qint64 from, qint64 to,
                                const char* relations = nullptr)
{
    ledger::LedgerEntry r;
    r.recordId = std::move(id);
    r.recordTime = time;
    r.type = ledger::recordTypeOf(type);
    r.moneyMinor = money;
    r.subType = ledger::RecordSubType::outgoing;
    r.fromAssetId = from;
    r.toAssetId = to;
    if (relations)
        r.relations = ledger::RecordRelations::parse(QString::fromUtf8(relations));
    return r;
}

ledger::CreditInfo info(const char* json) { return ledger::CreditInfo::parse(QString::fromUtf8(json)); }

// Card 10, bill day 5 (counted), repayment day 23: two expenses in the
// February cycle (one partly refunded in March), a repayment transfer, a fee
// and an expense after the March statement date.
std::vector<ledger::LedgerEntry> cardRecords()
{
    // The cycle closing on 5 March takes e1, e2, r1 and f1: 30000 + 20000 - 5000 + 1000 = 46000.
    // The refund is linked from both sides but must reduce the sum once. The transfer t1 is a
    // repayment and is not billed, and e3 falls in the April cycle.
    return {
        cycleRecord("e1", localMs(2025, 2, 10, 12), 0, 30000, 10, -1),
        cycleRecord("e2", localMs(2025, 2, 20, 12), 0, 20000, 10, -1,
                    R"({"lrefundi":{"rfbinfo":[{"lbid":"r1","lbm":"5000"}]}})"),
        cycleRecord("r1", localMs(2025, 3, 1, 12), 0, -5000, 10, -1, R"({"lrefundi":{"rfobid":"e2"}})"),
        cycleRecord("t1", localMs(2025, 3, 3, 12), 2, 10000, 20, 10),
        cycleRecord("f1", localMs(2025, 3, 5, 12), 12, 1000, 10, -1),
        cycleRecord("e3", localMs(2025, 3, 10, 12), 0, 12000, 10, -1),
    };
}

} // namespace

TEST(CreditCycle, StatementsNetRefundsAndRepaymentsAndTheBannerTurnsOverdue)
{
    const ledger::CreditInfo card = info(R"({"bill_day":5,"repayment_day":23})");
    // Starts from the February period and steps one month on, so the March values also check
    // adjacentCreditPeriod.
    const CreditStatementPeriod march = adjacentCreditPeriod(card, computePeriod(5, true, 2, false, 23, -1, 2025), 1);
    EXPECT_EQ(march.start, localDt(2025, 2, 6));
    EXPECT_EQ(march.end, localDt(2025, 3, 5, 23, 59, 59, 999));
    EXPECT_EQ(march.statementDate, QDate(2025, 3, 5));
    EXPECT_EQ(march.dueDate, QDate(2025, 3, 23));
    EXPECT_TRUE(march.hasDueDate);
    EXPECT_FALSE(march.dueEndDate);

    const auto records = cardRecords();
    const qint64 now = localMs(2025, 3, 15, 10);
    // The balance agrees with the records: 46000 + 12000 billed less 10000 repaid leaves 48000
    // owed. That debt is spread from the newest statement back, so April takes 12000 and March the
    // remaining 36000, which leaves 10000 of March as paid.
    const auto items = calculateCreditStatements(-48000, 10, card, records, 2025, now);
    ASSERT_EQ(items.size(), 12u);
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i].period.month, 12 - static_cast<int>(i));
    // The list runs from month 12 down to month 1, so index 9 is March and index 8 is April.
    const CreditStatementItem& m3 = items[9];
    EXPECT_EQ(m3.billCount, 4);
    EXPECT_EQ(m3.statementAmount, 46000);
    EXPECT_EQ(m3.installmentAmount, 0);
    EXPECT_EQ(m3.remaining, 36000);
    EXPECT_EQ(m3.paid, 10000);
    EXPECT_TRUE(m3.isIssued);
    const CreditStatementItem& m4 = items[8];
    EXPECT_EQ(m4.billCount, 1);
    EXPECT_EQ(m4.statementAmount, 12000);
    EXPECT_EQ(m4.remaining, 12000);
    EXPECT_EQ(m4.paid, 0);
    EXPECT_FALSE(m4.isIssued);
    EXPECT_EQ(m4.period.dueDate, QDate(2025, 4, 23));
    EXPECT_EQ(items[10].remaining, 0); // February and older get nothing

    // May to December have not begun and hold nothing, so those 8 are hidden and April to January
    // remain. Passing true keeps all 12.
    const auto visible = filterVisibleCreditStatements(false, items, now);
    EXPECT_EQ(visible.futureEmptyCount, 8);
    ASSERT_EQ(visible.visible.size(), 4u);
    EXPECT_EQ(visible.visible[0].period.month, 4);
    EXPECT_EQ(visible.visible[3].period.month, 1);
    EXPECT_EQ(filterVisibleCreditStatements(true, items, now).visible.size(), 12u);

    // March is chosen because it is issued and still has 36000 open, while April is not issued
    // yet. On 15 March the due date of the 23rd lies ahead, and on 25 March it is 2 days past.
    const auto banner = findPendingRepaymentBanner(2025, items, now);
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->period.month, 3);
    EXPECT_EQ(banner->remaining, 36000);
    EXPECT_FALSE(banner->overdue);
    EXPECT_EQ(banner->overdueDays, 0);
    const qint64 later = localMs(2025, 3, 25, 9);
    const auto overdue =
        findPendingRepaymentBanner(2025, calculateCreditStatements(-48000, 10, card, records, 2025, later), later);
    ASSERT_TRUE(overdue);
    EXPECT_TRUE(overdue->overdue);
    EXPECT_EQ(overdue->overdueDays, 2);
    // The items still hold an open amount, but the year asked for is not the year of now, so there
    // is no banner.
    EXPECT_FALSE(findPendingRepaymentBanner(2024, items, now));
}

TEST(CreditCycle, InterestFreeDaysAndDueRanges)
{
    const ledger::CreditInfo card = info(R"({"bill_day":5,"repayment_day":23})");
    // Counts from the purchase to the due date and includes the purchase day. A purchase on 15
    // March closes on 5 April and is due on 23 April, 39 days later, so 40.
    EXPECT_EQ(calculateInterestFreeDays(card, localMs(2025, 3, 15, 10)), 40);
    EXPECT_EQ(calculateInterestFreeDays(card, localMs(2025, 3, 5, 10)), 19);
    EXPECT_EQ(calculateInterestFreeDays(card, localMs(2025, 3, 4, 10)), 20);
    // When the bill day is not counted, a purchase on 5 March already belongs to the next cycle.
    // It is due on 23 April, 49 days later, so 50, against 19 when the day is counted.
    EXPECT_EQ(calculateInterestFreeDays(info(R"({"bill_day":5,"repayment_day":23,"bill_day_count":false})"),
                                        localMs(2025, 3, 5, 10)),
              50);
    EXPECT_EQ(calculateInterestFreeDays(info(R"({"repayment_day":23})"), localMs(2025, 3, 5)), 0);
    EXPECT_EQ(calculateInterestFreeDays(info(R"({"bill_day":5})"), localMs(2025, 3, 5)), 0);

    const QDate statement(2025, 3, 5);
    struct Case {
        bool after;
        int a;
        int b;
        QDate due;
        std::optional<QDate> end;
    };
    // With the first flag false, a and b are days of the month: 23 and 2 give 23 March to 2 April,
    // since 2 comes round only in the next month. With it true they are days after the statement:
    // 20 and 25 added to 5 March give 25 and 30 March. An end that equals the due date, or an
    // offset shorter than the first, gives no range.
    const Case cases[] = {
        {false, 23, 2, {2025, 3, 23}, QDate(2025, 4, 2)},   {true, 20, 25, {2025, 3, 25}, QDate(2025, 3, 30)},
        {false, 10, 20, {2025, 3, 10}, QDate(2025, 3, 20)}, {false, 3, -2, {2025, 4, 3}, QDate(2025, 4, 30)},
        {false, 23, 23, {2025, 3, 23}, std::nullopt},       {true, 20, 10, {2025, 3, 25}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto [due, end] = computeDueDateRange(c.after, c.a, c.b, statement);
        EXPECT_EQ(due, c.due) << c.a << "/" << c.b;
        EXPECT_EQ(end, c.end) << c.a << "/" << c.b;
    }
    EXPECT_FALSE(computeDueDateRange(false, -1, 5, statement).first);
    // The due date must lie after the statement date. Day 30 does not come after 30 January, so it
    // moves to February and is cut to the 28th.
    EXPECT_EQ(computeDueDate(30, QDate(2025, 1, 30)), QDate(2025, 2, 28));
    EXPECT_EQ(computeDueDate(31, QDate(2025, 3, 31)), QDate(2025, 4, 30));
    // A value of -2 selects the last day of the month. 28 February is the statement date itself,
    // so the due date moves on to 31 March, whereas a statement on 10 February can still use the
    // 28th.
    EXPECT_EQ(computeDueDate(-2, QDate(2025, 2, 28)), QDate(2025, 3, 31));
    EXPECT_EQ(computeDueDate(-2, QDate(2025, 2, 10)), QDate(2025, 2, 28));
}

TEST(CreditCycle, PeriodShapesForSpecialBillDays)
{
    // bill day 31, counted: March runs from the day after 28 February
    const auto p31 = computePeriod(31, true, 3, false, -1, -1, 2025);
    EXPECT_EQ(p31.start, localDt(2025, 3, 1));
    EXPECT_EQ(p31.end, localDt(2025, 3, 31, 23, 59, 59, 999));
    EXPECT_EQ(computePeriod(31, true, 4, false, -1, -1, 2025).statementDate, QDate(2025, 4, 30));
    EXPECT_FALSE(p31.hasDueDate);
    // Without a repayment day the due date simply repeats the statement date, so callers have to
    // look at hasDueDate before using it.
    EXPECT_EQ(p31.dueDate, p31.statementDate);
    // bill day 5, not counted
    const auto p5 = computePeriod(5, false, 3, false, -1, -1, 2025);
    // The bill day opens the next cycle here, so the period ends on 4 March although the statement
    // is still dated the 5th.
    EXPECT_EQ(p5.start, localDt(2025, 2, 5));
    EXPECT_EQ(p5.end, localDt(2025, 3, 4, 23, 59, 59, 999));
    EXPECT_EQ(p5.statementDate, QDate(2025, 3, 5));
    // bill day 1, not counted: the calendar month, issued on the 1st after
    const auto p1 = computePeriod(1, false, 3, false, -1, -1, 2025);
    EXPECT_EQ(p1.start, localDt(2025, 3, 1));
    EXPECT_EQ(p1.end, localDt(2025, 3, 31, 23, 59, 59, 999));
    EXPECT_EQ(p1.statementDate, QDate(2025, 4, 1));
    // The year asked for is that of the statement date. The December 2024 period is issued on 1
    // January 2025 and so belongs to 2025, where its month number 12 puts it first in the list.
    const auto items = calculateCreditStatements(0, 10, info(R"({"bill_day":1,"bill_day_count":false})"), {}, 2025,
                                                 localMs(2025, 6, 1));
    ASSERT_EQ(items.size(), 12u);
    EXPECT_EQ(items.front().period.year, 2024);
    EXPECT_EQ(items.front().period.month, 12);
    EXPECT_EQ(items.front().period.statementDate, QDate(2025, 1, 1));
    EXPECT_EQ(items.back().period.month, 1);
    // bill day -2, counted, repayment day -2
    const auto pLast = computePeriod(-2, true, 2, false, -2, -1, 2025);
    EXPECT_EQ(pLast.start, localDt(2025, 2, 1));
    EXPECT_EQ(pLast.statementDate, QDate(2025, 2, 28));
    EXPECT_EQ(pLast.dueDate, QDate(2025, 3, 31));
    // adjacent across the year and consecutive periods tile
    const ledger::CreditInfo card = info(R"({"bill_day":5})");
    const auto jan = computePeriod(5, true, 1, false, -1, -1, 2025);
    const auto dec = adjacentCreditPeriod(card, jan, -1);
    EXPECT_EQ(dec.year, 2024);
    EXPECT_EQ(dec.month, 12);
    // One period ends exactly a millisecond before the next begins, so a record can neither fall
    // between two periods nor land in both.
    EXPECT_EQ(dec.endMs() + 1, jan.startMs());
    EXPECT_EQ(adjacentCreditPeriod(card, jan, 14).year, 2026);
    EXPECT_EQ(adjacentCreditPeriod(card, jan, 14).month, 3);
    // the current period around today
    EXPECT_EQ(currentCreditPeriodForToday(card, localMs(2025, 3, 5, 23)).month, 3);
    EXPECT_EQ(currentCreditPeriodForToday(card, localMs(2025, 3, 6, 1)).month, 4);
    // Days past the end of a month are cut to its last day, and 0 is raised to 1.
    EXPECT_EQ(anchorDay(2025, 4, 31), 30);
    EXPECT_EQ(anchorDay(2024, 2, -2), 29);
    EXPECT_EQ(anchorDay(2024, 2, 0), 1);
}

TEST(CreditCycle, StatementRowsAndBoundaries)
{
    const ledger::CreditInfo card = info(R"({"bill_day":5,"repayment_day":23})");
    const auto period = computePeriod(5, true, 3, false, 23, -1, 2025);
    const qint64 inside = localMs(2025, 3, 1);
    ledger::LedgerEntry transferOut = cycleRecord("t", inside, 2, 9999, 10, 20);
    // The snapshot gives 700 in the source currency, and that is what the card is billed, not the
    // 9999 in the money field.
    transferOut.curr = ledger::CurrencySnapshot{"USD",        700,          QString("CNY"), 5000,
                                                std::nullopt, std::nullopt, std::nullopt,   std::nullopt};
    ledger::LedgerEntry reimbursable = cycleRecord("x", inside, 3, 800, 10, -1);
    // The linked reimbursement of 300 does not lower the statement, which takes the full 800. It
    // is reported separately by sumLinkedReimbursements, and since "z" is not among the records,
    // the 300 comes from the link itself.
    ledger::LedgerEntry reimbursed =
        cycleRecord("y", inside, 3, 800, 10, -1, R"({"lreimbursei":{"ribinfo":[{"lbid":"z","lbm":"300"}]}})");
    const std::vector<ledger::LedgerEntry> records{
        transferOut, // + source amount 700
        cycleRecord("in", inside, 2, 5000, 20, 10), // skipped, not counted
        cycleRecord("adv", inside, 9, 5000, 10, -1), // skipped
        cycleRecord("adv2", inside, 16, 5000, 10, -1), // skipped
        cycleRecord("inc", inside, 1, 100, 10, -1), // -100
        cycleRecord("adj", inside, 4, -50, 10, -1), // +50
        cycleRecord("rb", inside, 15, 200, 10, -1), // -200
        reimbursable, // +800
        reimbursed, // +800 (linked)
        cycleRecord("loan", inside, 10, 30, -1, 10), // sub 0: +30
        cycleRecord("edge", period.endMs(), 0, 1, 10, -1), // inside at the end
        cycleRecord("after", period.endMs() + 1, 0, 1, 10, -1) // next period
    };
    // The index holds pointers into records, so that vector must stay alive and must not be
    // resized while the index is in use.
    QHash<QString, const ledger::LedgerEntry*> index;
    for (const auto& r : records)
        index.insert(r.recordId, &r);
    const CreditPeriodAmounts a = calculatePeriodStatement(10, period, index, records);
    // Of the 12 records, 8 count: the incoming transfer, the two skipped types and the record one
    // millisecond past the end are left out.
    EXPECT_EQ(a.billCount, 8);
    EXPECT_EQ(a.statementAmount, 700 - 100 + 50 - 200 + 800 + 800 + 30 + 1);
    EXPECT_EQ(sumLinkedReimbursements(reimbursed, index, 10), 300);

    // bill instalments move part of a statement into instalments
    const std::vector<ledger::LedgerEntry> inst{cycleRecord("s", inside, 0, 1000, 10, -1),
                                                cycleRecord("b", inside, 13, 300, 10, -1)};
    const CreditPeriodAmounts withInst = calculatePeriodStatement(10, period, {}, inst);
    // The instalment record does not add to the total. It splits it: 1000 stays the statement
    // amount, of which 300 is instalments and 700 is normal.
    EXPECT_EQ(withInst.statementAmount, 1000);
    EXPECT_EQ(withInst.installmentAmount, 300);
    EXPECT_EQ(withInst.normalAmount, 700);
    const std::vector<ledger::LedgerEntry> bigInst{cycleRecord("s", inside, 0, 100, 10, -1),
                                                   cycleRecord("b", inside, 13, 300, 10, -1)};
    // 100 - 300 would be negative, so the normal part stops at 0.
    EXPECT_EQ(calculatePeriodStatement(10, period, {}, bigInst).normalAmount, 0);
    // money coming back beyond spending
    const std::vector<ledger::LedgerEntry> back{cycleRecord("i", inside, 1, 500, 10, -1),
                                                cycleRecord("s", inside, 0, 100, 10, -1)};
    // Income of 500 against spending of 100 also stops at 0, so a statement never shows a negative
    // amount here.
    EXPECT_EQ(calculatePeriodStatement(10, period, {}, back).statementAmount, 0);

    // a card with no debt: every statement paid in full and no banner
    const qint64 now = localMs(2025, 3, 15);
    const auto items = calculateCreditStatements(500, 10, card, cardRecords(), 2025, now);
    for (const auto& item : items) {
        EXPECT_EQ(item.remaining, 0);
        EXPECT_EQ(item.paid, item.statementAmount);
    }
    EXPECT_FALSE(findPendingRepaymentBanner(2025, items, now));
    // Without a bill day there are no periods to build, so the list is empty even though the
    // records exist.
    EXPECT_TRUE(calculateCreditStatements(0, 10, info("{}"), cardRecords(), 2025, now).empty());
    try {
        // A bill day given as text is rejected as corrupt data and not treated as a missing one,
        // which would give an empty list.
        calculateCreditStatements(0, 10, info(R"({"bill_day":"5"})"), {}, 2025, now);
        ADD_FAILURE();
    } catch (const Failure& f) {
        EXPECT_EQ(f.code(), FailureCode::corruptData);
        EXPECT_EQ(f.message(), "账户附加信息格式损坏");
    }
    // a statement whose period starts today is not a future empty one
    CreditStatementItem startsToday;
    // The April period starts on 6 March. One second after its start it counts as begun, and one
    // day before its start it is still a future one.
    startsToday.period = computePeriod(5, true, 4, false, 23, -1, 2025);
    EXPECT_FALSE(isFutureEmptyCreditStatement(startsToday, startsToday.period.startMs() + 1000));
    EXPECT_TRUE(isFutureEmptyCreditStatement(startsToday, startsToday.period.startMs() - 86400000));
}

TEST(CreditCycle, DisplayBalanceAndSharedLimit)
{
    const auto inst =
        ledger::CreditInfo::parse(
            QStringLiteral(
                R"({"inst":[{"iid":"1","b":"60000","i":"3000","cb":true,"ci":false},{"iid":"2","b":"7","i":"7"}]})"))
            .installments();
    // Only the 60000 with its flag set to true is added to the debt, giving -48000 - 60000. The
    // 3000 is flagged false, and the second entry has no flags.
    EXPECT_EQ(calculateCardDisplayBalance(-48000, inst), -108000);
    // The total takes the amounts of both entries whatever their flags: 60000 + 3000 + 7 + 7 =
    // 63014.
    EXPECT_EQ(calculateTotalUncreditedInstallments(inst), 63014);
    EXPECT_EQ(calculateCardDisplayBalance(-48000, std::nullopt), -48000);
    EXPECT_EQ(calculateTotalUncreditedInstallments(std::nullopt), 0);

    const qint64 now = localMs(2025, 3, 15);
    // The first temporary amount runs out one second after now and still counts, while the second
    // expired long ago. The limit is therefore 100000 + 30000 = 130000, and 130000 - 48000 - 5000
    // leaves 77000.
    SharedGroupCard main{
        10,
        -48000,
        100000,
        0,
        QString("CNY"),
        info(R"({"bill_day":5})"),
        ledger::AssetExtra::parse(
            QString(R"({"temp_amt":[{"m":"30000","ddl":%1,"upd":1},{"m":"999","ddl":1,"upd":1}]})").arg(now + 1000))};
    SharedGroupCard member{11, -5000, 0, 0, QString("CNY"), info(R"({"share_amt_asset":10})"), ledger::AssetExtra()};
    const std::vector<SharedGroupCard> cards{main, member};
    const SharedLimitResult expected{130000, 77000, true};
    EXPECT_EQ(calculateSharedLimit(cards, now, std::nullopt, main), expected);
    // Asking through the member must give the same answer as asking through the main card, because
    // the limit belongs to the group.
    EXPECT_EQ(calculateSharedLimit(cards, now, std::nullopt, member), expected);

    SharedGroupCard alone{12, -10000, 50000, 0, QString("CNY"), info("{}"), ledger::AssetExtra()};
    EXPECT_EQ(calculateSharedLimit({alone}, now, std::nullopt, alone), (SharedLimitResult{50000, 40000, false}));
    // This card points to a main card that is not in the list, so it falls back to its own limit:
    // 50000 - 10000 = 40000, not shared.
    SharedGroupCard orphan{
        13, -10000, 50000, 0, QString("CNY"), info(R"({"share_amt_asset":99})"), ledger::AssetExtra()};
    EXPECT_EQ(calculateSharedLimit({orphan}, now, std::nullopt, orphan), (SharedLimitResult{50000, 40000, false}));
}

TEST(CreditCycle, SharedLimitConvertsMembersWithoutCurrencyAsCny)
{
    // A USD main card; a member with no currency holds CNY debt, which must be
    // converted like any CNY member instead of being added as dollars.
    const ledger::RateTable rates = ledger::RateTable::usable({{"CNY", "1"}, {"USD", "0.14"}});
    const qint64 now = localMs(2025, 3, 15);
    SharedGroupCard usd{20, -1000, 100000, 0, QString("USD"), info("{}"), ledger::AssetExtra()};
    SharedGroupCard noCurrency{21, -70000, 0, 0, std::nullopt, info(R"({"share_amt_asset":20})"), ledger::AssetExtra()};
    SharedGroupCard blank{22, -70000, 0, 0, QString("  "), info(R"({"share_amt_asset":20})"), ledger::AssetExtra()};
    // The member asked about has no currency, yet the result is in the main card's dollars. A
    // currency made of spaces is treated like a missing one.
    const auto result = calculateSharedLimit({usd, noCurrency, blank}, now, rates, noCurrency);
    EXPECT_TRUE(result.isShared);
    EXPECT_EQ(result.limit, 100000);
    // 70000 CNY minor = 9800 USD minor each
    EXPECT_EQ(result.available, 100000 - 1000 - 9800 - 9800);
}

TEST(CreditCycle, DayCountsAcrossDaylightSavingAreCalendarDays)
{
    zm::test::ScopedTimeZone tz("America/New_York");
    // Bill day 25, repayment day 5: the statement of 2025-02-25 is due on
    // 2025-03-05. Clocks spring forward on 2025-03-09, so the midnights of the
    // due date and of 2025-03-10 are 5 days less one hour apart.
    const ledger::CreditInfo card = info(R"({"bill_day":25,"repayment_day":5})");
    const std::vector<ledger::LedgerEntry> records{cycleRecord("e", localMs(2025, 2, 10, 12), 0, 5000, 10, -1)};
    const qint64 now = localMs(2025, 3, 10, 9);
    const auto items = calculateCreditStatements(-5000, 10, card, records, 2025, now);
    const auto banner = findPendingRepaymentBanner(2025, items, now);
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->period.dueDate, QDate(2025, 3, 5));
    EXPECT_TRUE(banner->overdue);
    // Only 119 hours separate the two midnights, so dividing by 24 and dropping the remainder
    // would give 4. The count has to come from calendar dates.
    EXPECT_EQ(banner->overdueDays, 5);
    // a purchase on 2025-03-01 closes on 2025-03-25 and is due 2025-04-05:
    // 35 calendar days later, plus the purchase day
    EXPECT_EQ(calculateInterestFreeDays(card, localMs(2025, 3, 1, 10)), 36);
}

// A card made on 2025-03-15 (bill day 5): the empty periods that closed
// before that day are left out, its first cycle and the periods after it
// stay, and a period before the card that holds a record (an import's) or
// an amount stays too.
TEST(CreditCycle, StatementsBeforeTheCardWasMadeAreLeftOutWhenEmpty)
{
    const ledger::CreditInfo card = info(R"({"bill_day":5,"repayment_day":23})");
    const qint64 created = localMs(2025, 3, 15, 9);
    const qint64 now = localMs(2025, 3, 18, 10);
    struct Case {
        const char* name;
        std::vector<ledger::LedgerEntry> records;
        BigInt balance;
        std::vector<int> months; // the months kept, highest first
    };
    // The first cycle of this card runs from 6 March to 5 April, so April is the oldest empty
    // month kept. The record of 2 January lies in the cycle closing on 5 January, which brings
    // back month 1 but not the empty February and March.
    const std::vector<Case> cases = {
        {"new card, nothing spent", {}, 0, {12, 11, 10, 9, 8, 7, 6, 5, 4}},
        {"spent today",
         {cycleRecord("e1", localMs(2025, 3, 18, 9), 0, 5000, 10, -1)},
         -5000,
         {12, 11, 10, 9, 8, 7, 6, 5, 4}},
        {"an imported record in January",
         {cycleRecord("i1", localMs(2025, 1, 2, 9), 0, 7000, 10, -1)},
         -7000,
         {12, 11, 10, 9, 8, 7, 6, 5, 4, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto items =
            dropStatementsBeforeCard(calculateCreditStatements(c.balance, 10, card, c.records, 2025, now), created);
        std::vector<int> months;
        for (const CreditStatementItem& item : items)
            months.push_back(item.period.month);
        EXPECT_EQ(months, c.months);
    }
}

// The year that shows today's cycle: a cycle closing in January belongs to
// the next year; one closing this month to this year.
TEST(CreditCycle, StatementYearOfTodayFollowsTheCycleThatHoldsToday)
{
    // On 18 December the cycle for bill day 5 closes on 5 January 2027, while the one for bill day
    // 25 closes within December.
    EXPECT_EQ(creditStatementYearOfToday(info(R"({"bill_day":5})"), localMs(2026, 12, 18, 10)), 2027);
    EXPECT_EQ(creditStatementYearOfToday(info(R"({"bill_day":25})"), localMs(2026, 12, 18, 10)), 2026);
    EXPECT_EQ(creditStatementYearOfToday(info(R"({"bill_day":5})"), localMs(2026, 6, 18, 10)), 2026);
    // The last day of December is itself the closing day and is counted, so the cycle still
    // belongs to 2026.
    EXPECT_EQ(creditStatementYearOfToday(info(R"({"bill_day":-2})"), localMs(2026, 12, 31, 10)), 2026);
}
