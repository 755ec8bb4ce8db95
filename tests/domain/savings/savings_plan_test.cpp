// The savings rules: schedules, targets, matching deposits to slots, the
// transfer quote, the active total, progress and texts, the free-plan
// delta, templates, the side data, masking and the currency prefix. Dates
// are read in a zone with daylight-saving changes.
#include "domain/savings/savings_plan.h"

#include "core/failure.h"
#include "support/failure_expect.h"
#include "support/local_time.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::savings;
namespace {

// Feeds literal inputs to the savings functions and compares the full result, or the exact failure
// code and message. The tests share one fixture that sets the time zone, so the instants from
// localMs and the dates from day refer to the same calendar. Schedule dates are checked first,
// because slots, deposit matching and templates build on the same cycles and counts. Amounts are
// whole minor units, and results are compared as BigInt, since sums may pass the 64-bit range and
// must then be refused.
constexpr qint64 kDaily = 1, kWeekly = 2, kMonthly = 3, kYearly = 5;
constexpr qint64 kIncremental = 1, kFixed = 2, kFree = 3;

LocalCalendarDate day(int y, int m, int d) { return LocalCalendarDate(y, m, d); }

class SavingsRulesTest : public ::testing::Test {
public:
    // A fresh fixture is built for each test, so the zone is in force before the body starts and
    // is released after it ends.
    ScopedTimeZone zone{"Europe/Berlin"};
};

// Turns dates into text so that one comparison covers count, order and values, and a mismatch
// prints readable dates.
QStringList texts(const std::vector<LocalCalendarDate>& dates)
{
    QStringList out;
    for (const auto& d : dates)
        out << d.toString();
    return out;
}

TEST_F(SavingsRulesTest, ScheduleDatesFollowEachCycleFromThePreviousDate)
{
    struct Case {
        const char* name;
        qint64 cycle;
        LocalCalendarDate start, end;
        QStringList expected;
    };
    // The end date is inclusive, and each step starts from the date before it, not from the
    // original start. So 31 January clamps to 28 February and then stays on the 28th, and a plan
    // from 29 February stays on the 28th even in leap year 2028. The weekly plan stops at the 15th
    // because the next date, the 22nd, is past the end. In Berlin 31 March 2024 has only 23 hours,
    // yet it still takes exactly one slot.
    const Case cases[] = {
        {"daily ten days",
         kDaily,
         day(2024, 1, 1),
         day(2024, 1, 10),
         {"2024-01-01", "2024-01-02", "2024-01-03", "2024-01-04", "2024-01-05", "2024-01-06", "2024-01-07",
          "2024-01-08", "2024-01-09", "2024-01-10"}},
        {"weekly stops before the 20th",
         kWeekly,
         day(2024, 1, 1),
         day(2024, 1, 20),
         {"2024-01-01", "2024-01-08", "2024-01-15"}},
        {"monthly clamps and keeps the clamped day",
         kMonthly,
         day(2023, 1, 31),
         day(2023, 6, 30),
         {"2023-01-31", "2023-02-28", "2023-03-28", "2023-04-28", "2023-05-28", "2023-06-28"}},
        {"yearly from a leap day",
         kYearly,
         day(2024, 2, 29),
         day(2029, 3, 1),
         {"2024-02-29", "2025-02-28", "2026-02-28", "2027-02-28", "2028-02-28", "2029-02-28"}},
        {"start equals end", kMonthly, day(2024, 3, 31), day(2024, 3, 31), {"2024-03-31"}},
        {"across the spring change",
         kDaily,
         day(2024, 3, 30),
         day(2024, 4, 1),
         {"2024-03-30", "2024-03-31", "2024-04-01"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(texts(generateScheduleDates(c.cycle, c.start, c.end)), c.expected);
    }
}

TEST_F(SavingsRulesTest, ScheduleRefusalsAndTheSpanLimit)
{
    expectFailure([] { generateScheduleDates(kDaily, day(2024, 1, 2), day(2024, 1, 1)); }, FailureCode::validation,
                  QStringLiteral("结束日期不能早于开始日期"));
    // Start equals end, which is a valid order, so only the unknown cycle 4 can cause this
    // refusal.
    expectFailure([] { generateScheduleDates(4, day(2024, 1, 1), day(2024, 1, 1)); }, FailureCode::validation,
                  QStringLiteral("请选择有效的存钱周期"));
    // The cycle is checked before the order.
    expectFailure([] { generateScheduleDates(4, day(2024, 1, 2), day(2024, 1, 1)); }, FailureCode::validation,
                  QStringLiteral("请选择有效的存钱周期"));
    const LocalCalendarDate start = day(2000, 1, 1);
    // Both ends count: start plus 36599 days makes 36600 periods, the most allowed. One more day
    // makes 36601 and is refused.
    EXPECT_EQ(countSchedulePeriods(kDaily, start, start.plusDays(36599)), 36600);
    expectFailure([&] { countSchedulePeriods(kDaily, start, start.plusDays(36600)); }, FailureCode::validation,
                  QStringLiteral("计划跨度超出上限（最多支持 36,600 期）"));
}

TEST_F(SavingsRulesTest, SlotsCarryPlannedAndRunningAmounts)
{
    // Slot i holds the start amount plus i increments: 1000, 2000, up to 10000. The running total
    // in the last slot is therefore 55000.
    const auto scheduleSlots =
        generateScheduleSlots(kDaily, kIncremental, day(2024, 1, 1), day(2024, 1, 10), 1000, 1000);
    ASSERT_EQ(scheduleSlots.size(), 10u);
    for (size_t i = 0; i < scheduleSlots.size(); ++i) {
        EXPECT_EQ(scheduleSlots[i].index, qsizetype(i));
        EXPECT_EQ(scheduleSlots[i].amountMinor, BigInt(1000 * (i + 1)));
    }
    EXPECT_EQ(scheduleSlots.back().cumulativeMinor, BigInt(55000));
    // The target is worked out from the period count alone and must equal the last running total,
    // or a plan with all slots filled would not match its target.
    EXPECT_EQ(computePlanTargetMinor(kIncremental, 10, BigInt(1000), BigInt(1000)), BigInt(55000));

    // A fixed plan ignores the increment, here 999: the slots of 1, 8 and 15 January hold 500 each
    // and add up to 1500.
    const auto fixed = generateScheduleSlots(kWeekly, kFixed, day(2024, 1, 1), day(2024, 1, 20), 500, 999);
    ASSERT_EQ(fixed.size(), 3u);
    EXPECT_EQ(fixed[2].amountMinor, BigInt(500));
    EXPECT_EQ(fixed[2].cumulativeMinor, BigInt(1500));

    expectFailure([] { generateScheduleSlots(kDaily, kFree, day(2024, 1, 1), day(2024, 1, 2), 1, 1); },
                  FailureCode::validation, QStringLiteral("自由计划无固定期次金额"));
    // One slot of INT64_MAX still fits. The running total of the second slot does not, so the sum
    // has to be checked as well as the single amount.
    expectFailure([] { generateScheduleSlots(kDaily, kFixed, day(2024, 1, 1), day(2024, 1, 2), BigInt(INT64_MAX), 0); },
                  FailureCode::validation, QStringLiteral("金额超出可存储范围"));
}

TEST_F(SavingsRulesTest, TargetsAndTheirRefusalsInOrder)
{
    EXPECT_EQ(computePlanTargetMinor(kFixed, 3, BigInt(700)), BigInt(2100));
    // A free plan takes its target from the last argument alone, so a period count of 0 and absent
    // amounts are accepted.
    EXPECT_EQ(computePlanTargetMinor(kFree, 0, std::nullopt, std::nullopt, BigInt(5000)), BigInt(5000));
    struct Case {
        qint64 type, n;
        std::optional<BigInt> start, inc, custom;
        const char* message;
    };
    // Each row has a single defect, so the message tells which check refused it. An absent amount
    // is refused like a zero one. Type 7 comes with valid amounts, which leaves only the type to
    // blame, and the last row has a valid amount whose double passes the 64-bit range.
    const Case cases[] = {
        {kFree, 5, BigInt(1), BigInt(1), std::nullopt, "目标金额须大于 0"},
        {kFixed, 0, BigInt(1), std::nullopt, std::nullopt, "存钱期数须大于 0"},
        {kFixed, 1, BigInt(0), std::nullopt, std::nullopt, "每期金额须大于 0"},
        {kIncremental, 0, BigInt(1), BigInt(1), std::nullopt, "存钱期数须大于 0"},
        {kIncremental, 1, std::nullopt, BigInt(1), std::nullopt, "起始金额须大于 0"},
        {kIncremental, 1, BigInt(1), BigInt(0), std::nullopt, "递增金额须大于 0"},
        {7, 1, BigInt(1), BigInt(1), BigInt(1), "未知的存钱计划类型"},
        {kFixed, 2, BigInt(INT64_MAX), std::nullopt, std::nullopt, "金额超出可存储范围"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        expectFailure([&] { computePlanTargetMinor(c.type, c.n, c.start, c.inc, c.custom); }, FailureCode::validation,
                      QString::fromUtf8(c.message));
    }
}

struct Row {
    qint64 id;
    qint64 date;
    qint64 amount;
};

// Passes the deposits through three accessors for date, id and amount, so the matching needs no
// knowledge of the fields of Row.
MergedSavingsSchedule<Row> merge(const SavingsScheduleParams& p, std::vector<Row> rows)
{
    return mergeSavingsSchedule(
        p, std::move(rows), [](const Row& r) { return r.date; }, [](const Row& r) { return r.id; },
        [](const Row& r) { return r.amount; });
}

TEST_F(SavingsRulesTest, DepositDaysAgreeWithTheCalendarAcrossZoneChanges)
{
    // Instants where day arithmetic easily slips: after the skipped hour in March, within the
    // repeated hour in October, a millisecond before midnight, and before 1970. The last moment of
    // 1969 in Berlin is -3600001 ms; with the one-hour offset added it is -1, which a division
    // rounding towards zero would place on 1 January 1970. The instants -1 and 0 both fall on that
    // 1 January in local time.
    const qint64 instants[] = {localMs(2024, 3, 31, 0, 0),
                               localMs(2024, 3, 31, 3, 30),
                               localMs(2024, 10, 27, 2, 30),
                               localMs(2024, 10, 26, 23, 59, 59, 999),
                               localMs(1969, 12, 31, 23, 59, 59, 999),
                               -1,
                               0,
                               localMs(2100, 1, 1)};
    for (qint64 ms : instants) {
        SCOPED_TRACE(ms);
        EXPECT_EQ(savingsLocalDateOf(ms), LocalCalendarDate::fromEpochMs(ms));
    }
}

TEST_F(SavingsRulesTest, TheEarliestDepositOfASlotDayTakesTheSlot)
{
    // The plan type comes before the cycle here, while generateScheduleSlots takes the cycle
    // first. The constants share one type, so a swap would compile unnoticed.
    SavingsScheduleParams p{kFixed, kWeekly, localMs(2024, 1, 1), localMs(2024, 1, 20), 1000, 0};
    const auto m = merge(p,
                         {
                             {1, localMs(2024, 1, 8, 18, 0), 300}, // later on the slot day
                             {2, localMs(2024, 1, 8, 9, 0), 200}, // earlier: takes the slot
                             {3, localMs(2024, 1, 10, 12, 0), 100}, // between slots
                             {4, localMs(2024, 1, 1, 0, 0), 1000},
                         });
    // The slots are 1, 8 and 15 January. Only the day decides a match, not the amount: row 2 takes
    // the second slot with 200 of the planned 1000. Row 1 came later that day and moves to the
    // extra rows, and the slot of the 15th stays empty.
    ASSERT_EQ(m.scheduleSlots.size(), 3u);
    ASSERT_TRUE(m.scheduleSlots[0].record);
    EXPECT_EQ(m.scheduleSlots[0].record->id, 4);
    ASSERT_TRUE(m.scheduleSlots[1].record);
    EXPECT_EQ(m.scheduleSlots[1].record->id, 2);
    EXPECT_FALSE(m.scheduleSlots[2].record);
    ASSERT_EQ(m.extraRecords.size(), 2u);
    EXPECT_EQ(m.extraRecords[0].id, 3); // newest first
    EXPECT_EQ(m.extraRecords[1].id, 1);
    EXPECT_TRUE(m.freeRows.empty());

    // Without a usable schedule every row is an extra row.
    SavingsScheduleParams broken = p;
    // Cycle 4 makes generateScheduleDates fail, but the merge must not pass that failure on, or
    // the deposits could not be listed at all.
    broken.cycleType = 4;
    const auto none = merge(broken, {{1, 10, 1}, {2, 20, 1}});
    EXPECT_TRUE(none.scheduleSlots.empty());
    ASSERT_EQ(none.extraRecords.size(), 2u);
    EXPECT_EQ(none.extraRecords[0].id, 2);
}

TEST_F(SavingsRulesTest, FreePlanRowsCarryRunningTotalsNewestFirst)
{
    SavingsScheduleParams p{kFree, -1, localMs(2024, 3, 1), -1, 0, 0};
    const qint64 same = localMs(2024, 3, 2, 12, 0);
    // Totals build up from the oldest row: 500, then 800, then 1000, and the list is then shown in
    // reverse. Rows 9 and 4 share one instant, so the id breaks the tie and the higher one counts
    // as newer.
    const auto m = merge(p, {{9, same, 200}, {3, localMs(2024, 3, 1, 8, 0), 500}, {4, same, 300}});
    ASSERT_EQ(m.freeRows.size(), 3u);
    EXPECT_EQ(m.freeRows[0].record.amount, 200);
    EXPECT_EQ(m.freeRows[0].cumulativeMinor, BigInt(1000));
    EXPECT_EQ(m.freeRows[1].record.amount, 300);
    EXPECT_EQ(m.freeRows[1].cumulativeMinor, BigInt(800));
    EXPECT_EQ(m.freeRows[2].record.amount, 500);
    EXPECT_EQ(m.freeRows[2].cumulativeMinor, BigInt(500));
    EXPECT_TRUE(m.scheduleSlots.empty());
    EXPECT_TRUE(m.extraRecords.empty());
}

// Keeps the order and any duplicates of the list, which the tests on repeated currency codes
// depend on.
SavingsRawRates rates(std::initializer_list<std::pair<const char*, const char*>> list)
{
    SavingsRawRates out;
    for (const auto& [c, r] : list)
        out.emplace_back(QString::fromUtf8(c), QString::fromUtf8(r));
    return out;
}

TEST_F(SavingsRulesTest, QuotesBetweenCurrencies)
{
    const auto plain =
        quoteSavingsTransfer(10000, QStringLiteral("CNY"), QStringLiteral("CNY"), QStringLiteral("CNY"), {});
    EXPECT_EQ(plain.fromMinor, BigInt(10000));
    EXPECT_EQ(plain.toMinor, BigInt(10000));
    EXPECT_FALSE(plain.snapshot);

    const QString missingUsd = QStringLiteral("外币 USD 汇率缺失或无效，请先设置有效汇率");
    struct Refusal {
        const char* name;
        const char* plan;
        const char* from;
        const char* to;
        SavingsRawRates table;
    };
    // The last row needs no conversion between its accounts, yet a USD plan is still refused
    // without a USD rate. The JPY row is no substitute.
    const Refusal refusals[] = {
        {"no USD row", "CNY", "CNY", "USD", {}},
        {"rate 0", "CNY", "CNY", "USD", rates({{"USD", "0"}})},
        {"rate abc", "CNY", "CNY", "USD", rates({{"USD", "abc"}})},
        {"USD plan between USD accounts", "USD", "USD", "USD", rates({{"JPY", "20"}})},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        expectFailure([&] { quoteSavingsTransfer(10000, QString(r.plan), QString(r.from), QString(r.to), r.table); },
                      FailureCode::validation, missingUsd);
    }
    expectFailure([] { quoteSavingsTransfer(0, std::nullopt, std::nullopt, std::nullopt, {}); },
                  FailureCode::validation, QStringLiteral("存入金额须大于 0"));

    // A USD plan between CNY accounts moves the converted CNY amount, half up.
    const auto usdPlan = quoteSavingsTransfer(1000, QStringLiteral("usd"), QStringLiteral("CNY"), QStringLiteral("CNY"),
                                              rates({{"USD", "0.14"}}));
    // The rate is foreign units for one CNY, so going to CNY divides: 1000 / 0.14 = 7142.86,
    // rounded to 7143. Both accounts hold CNY, so the two sides are equal and there is no
    // snapshot.
    EXPECT_EQ(usdPlan.fromMinor, BigInt(7143));
    EXPECT_EQ(usdPlan.toMinor, BigInt(7143));
    EXPECT_FALSE(usdPlan.snapshot);
    // A CNY plan into a USD account carries the snapshot of the transfer.
    const auto intoUsd = quoteSavingsTransfer(10000, QStringLiteral("CNY"), QStringLiteral("CNY"),
                                              QStringLiteral("USD"), rates({{" usd ", " 0.14 "}}));
    // Going from CNY multiplies: 10000 × 0.14 = 1400. The rate row is found although its code and
    // number carry blanks and the code is in lower case.
    EXPECT_EQ(intoUsd.fromMinor, BigInt(10000));
    EXPECT_EQ(intoUsd.toMinor, BigInt(1400));
    EXPECT_TRUE(intoUsd.snapshot);
    expectFailure(
        [] {
            // 1 × 0.14 rounds to 0, so money would leave one account and none would arrive in the
            // other.
            quoteSavingsTransfer(1, QStringLiteral("CNY"), QStringLiteral("CNY"), QStringLiteral("USD"),
                                 rates({{"USD", "0.14"}}));
        },
        FailureCode::validation, QStringLiteral("折算后转账金额须大于 0"));
}

TEST_F(SavingsRulesTest, RateTests)
{
    // CNY is the base currency and needs no rate row. An absent code is treated the same way.
    EXPECT_TRUE(hasValidExchangeRate({}, QStringLiteral("cny")));
    EXPECT_TRUE(hasValidExchangeRate({}, std::nullopt));
    EXPECT_TRUE(hasValidExchangeRate(rates({{"usd", "7"}}), QStringLiteral(" USD ")));
    EXPECT_FALSE(hasValidExchangeRate(rates({{"USD", "-1"}}), QStringLiteral("USD")));
    // The first row of a code decides.
    EXPECT_FALSE(hasValidExchangeRate(rates({{"USD", "x"}, {"USD", "7"}}), QStringLiteral("USD")));
    // Here the later USD row wins, so 8 replaces 7, unlike the lookup above where the first row
    // decides. The blank code and the zero rate are dropped, codes and rates are trimmed, and the
    // result comes out in code order.
    const SavingsRawRates valid =
        validSavingsRateMap(rates({{"usd", "7"}, {"", "1"}, {"EUR", "0"}, {"USD", "8 "}, {"CNY", "2"}}));
    EXPECT_EQ(valid, rates({{"CNY", "2"}, {"USD", "8"}}));
}

TEST_F(SavingsRulesTest, ActiveSummaryLeavesOutCurrenciesWithoutARate)
{
    const std::vector<SavingsActivePlanInput> inputs{
        {10000, std::nullopt},        {1400, QStringLiteral(" usd")}, {500, QStringLiteral("JPY")},
        {700, QStringLiteral("JPY")}, {0, QStringLiteral("EUR")}, // nothing saved: never counted as missing
    };
    // 1400 USD at 0.14 is 10000, which with the 10000 of the plan without a currency gives 20000.
    // The two JPY plans add nothing to the total, and their currency is reported once.
    const auto summary = summarizeActiveSavingsPlans(inputs, rates({{"USD", "0.14"}}));
    EXPECT_EQ(summary.totalMinor, BigInt(20000));
    EXPECT_EQ(summary.missingRateCurrencies, QStringList{QStringLiteral("JPY")});
    expectFailure(
        [] {
            // Each amount fits on its own, but INT64_MAX + 1 does not, so the total is checked
            // too.
            summarizeActiveSavingsPlans({{BigInt(INT64_MAX), std::nullopt}, {1, std::nullopt}}, {});
        },
        FailureCode::validation, QStringLiteral("金额超出可存储范围"));
}

TEST_F(SavingsRulesTest, ProgressFigures)
{
    struct Case {
        qint64 saved, target;
        qint64 bp;
        int permille;
        const char* percent;
    };
    // Basis points round half up: 1 of 3 gives 3333, and 1 of 20000 is 0.5 and becomes 1. Basis
    // points and the percent text may pass 100%, while the permille figure stops at 1000. A zero
    // target gives 0 instead of a division by zero, and negative savings also count as 0.
    const Case cases[] = {
        {1, 3, 3333, 333, "33.33%"},    {0, 3, 0, 0, "0.00%"},     {5, 0, 0, 0, "0.00%"},
        {3, 2, 15000, 1000, "150.00%"}, {1, 20000, 1, 0, "0.01%"}, {-5, 10, 0, 0, "0.00%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        EXPECT_EQ(computeProgressBasisPoints(c.saved, c.target), BigInt(c.bp));
        EXPECT_EQ(clampedProgressPermille(c.saved, c.target), c.permille);
        EXPECT_EQ(formatProgressPercent(c.saved, c.target), QString::fromUtf8(c.percent));
    }
}

TEST_F(SavingsRulesTest, ConductTips)
{
    const qint64 start = localMs(2024, 1, 1);
    const qint64 end = localMs(2024, 12, 30);
    struct Case {
        qint64 end, start, status;
        LocalCalendarDate today;
        const char* expected;
    };
    // Both the first and the last day count, so the plan spans 365 days in leap year 2024. On 10
    // January 10 days have passed and 355 remain; after the end the count stays at 365. An end of
    // -1 drops the remaining part, and a start of -1 or one still ahead drops the day count.
    // Status 1 adds its suffix with the leading blank, even when nothing precedes it.
    const Case cases[] = {
        {end, start, 0, day(2024, 1, 10), "已存钱10天，还剩355天"},
        {end, start, 0, day(2025, 3, 1), "已存钱365天"},
        {end, start, 1, day(2025, 3, 1), "已存钱365天 已归档计划"},
        {end, start, 1, day(2024, 1, 10), "已存钱10天 已归档计划"},
        {end, localMs(2024, 2, 1), 1, day(2024, 1, 10), " 已归档计划"},
        {end, localMs(2024, 2, 1), 0, day(2024, 1, 10), ""},
        {-1, start, 0, day(2024, 1, 10), "已存钱10天"},
        {end, -1, 0, day(2024, 1, 10), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(formatConductTip(c.end, c.start, c.status, c.today), QString::fromUtf8(c.expected));
    }
}

TEST_F(SavingsRulesTest, FreePlanDelta)
{
    EXPECT_EQ(computeFreePlanDeltaMinor(3000, 5000), BigInt(2000));
    expectFailure([] { computeFreePlanDeltaMinor(3000, 3000); }, FailureCode::validation,
                  QStringLiteral("目标累计金额须大于当前已存金额"));
    // A target of 0 is also below the 3000 already saved, so this message shows that the check
    // against zero comes first.
    expectFailure([] { computeFreePlanDeltaMinor(3000, 0); }, FailureCode::validation,
                  QStringLiteral("目标累计金额须大于 0"));
}

TEST_F(SavingsRulesTest, Templates)
{
    const auto weeks = SavingsPlanTemplate::weeks52(day(2024, 1, 1));
    EXPECT_EQ(weeks.name, QStringLiteral("52周存钱"));
    EXPECT_EQ(weeks.cycleType, kWeekly);
    EXPECT_EQ(countSchedulePeriods(weeks.cycleType, weeks.startDate, weeks.endDate), 52);
    // Equals 1000 × (1 + 2 + … + 52) = 1000 × 1378.
    EXPECT_EQ(weeks.targetMinor, BigInt(1378000));
    const auto days = SavingsPlanTemplate::days365(day(2024, 2, 29));
    EXPECT_EQ(days.name, QStringLiteral("365天存钱"));
    // Starting on 29 February 2024, 365 days end on 27 February 2025. Stepping one calendar year
    // to the 28th would give 366 periods.
    EXPECT_EQ(countSchedulePeriods(days.cycleType, days.startDate, days.endDate), 365);
    // Equals 100 × (1 + 2 + … + 365) = 100 × 66795.
    EXPECT_EQ(days.targetMinor, BigInt(6679500));
}

TEST_F(SavingsRulesTest, SideDataKeepsUnknownKeys)
{
    // Text that is not a JSON object gives default side data instead of a failure. The default
    // currency is answered by currency() but not placed in raw().
    for (const char* text : {"[1,2]", "not json", "", "   "}) {
        SCOPED_TRACE(text);
        const auto extra = SavingsPlanExtra::parse(QString::fromUtf8(text));
        EXPECT_EQ(extra.currency(), QStringLiteral("CNY"));
        EXPECT_TRUE(extra.raw().empty());
    }
    EXPECT_EQ(SavingsPlanExtra::parse(std::nullopt, QStringLiteral(" hkd")).currency(), QStringLiteral("HKD"));
    // A curr value that is not a string counts as absent, so the fallback currency applies.
    EXPECT_EQ(SavingsPlanExtra::parse(QStringLiteral("{\"curr\":5}"), QStringLiteral("EUR")).currency(),
              QStringLiteral("EUR"));

    const auto extra = SavingsPlanExtra::parse(QStringLiteral("{\"curr\":\" usd \",\"x\":{\"y\":1}}"));
    EXPECT_EQ(extra.currency(), QStringLiteral("USD"));
    // Encoding writes back the normalised currency and leaves the unknown key x, nested object
    // included, as it was.
    EXPECT_EQ(extra.encode(), QStringLiteral("{\"curr\":\"USD\",\"x\":{\"y\":1}}"));
    EXPECT_EQ(SavingsPlanExtra(QStringLiteral("eur")).encode(), QStringLiteral("{\"curr\":\"EUR\"}"));

    auto markers = SavingsPlanExtra::parse(QStringLiteral("{\"a\":1,\"paused_at_ms\":\"12\",\"paused_next_ms\":3.5,"
                                                          "\"autoBeforeArchive\":\"true\"}"));
    // The readers differ in strictness: an integer may be stored as text, so "12" reads as 12, but
    // 3.5 is no integer, and the text "true" does not count as the boolean true.
    EXPECT_EQ(markers.integerOf(savingsextra::kPausedAt), 12);
    EXPECT_EQ(markers.integerOf(savingsextra::kPausedNext), std::nullopt);
    EXPECT_FALSE(markers.isTrue(savingsextra::kAutoBeforeArchive));
    markers.set(savingsextra::kAutoBeforeArchive, true);
    EXPECT_TRUE(markers.isTrue(savingsextra::kAutoBeforeArchive));
    markers.remove(savingsextra::kPausedAt);
    // The changed marker keeps its place, the removed one is gone, and the unreadable 3.5 survives
    // untouched. The input had no curr, so encoding appends the default at the end.
    EXPECT_EQ(markers.encode(),
              QStringLiteral("{\"a\":1,\"paused_next_ms\":3.5,\"autoBeforeArchive\":true,\"curr\":\"CNY\"}"));
}

TEST_F(SavingsRulesTest, MaskingByHiddenAccountsCurrentAndPast)
{
    const QSet<qint64> hidden{5};
    EXPECT_TRUE(isSavingsPlanAmountMasked(-1, -1, {}, true, {}));
    // An id of -1 must not match even when the hidden sets list it, or plans without an account
    // would be masked by mistake.
    EXPECT_FALSE(isSavingsPlanAmountMasked(-1, -1, {-1, 0}, false, {}, {-1, 0}));
    EXPECT_TRUE(isSavingsPlanAmountMasked(5, 2, hidden, false, {}));
    // The second account is checked against the set in the last argument, so it masks the amount
    // although the first set is empty.
    EXPECT_TRUE(isSavingsPlanAmountMasked(1, 5, {}, false, {}, hidden));
    // Neither current account is hidden, but 5 is in the list of past ones. Changing the account
    // of a plan must not reveal its amount.
    EXPECT_TRUE(isSavingsPlanAmountMasked(1, 2, hidden, false, {1, 5}));
    EXPECT_FALSE(isSavingsPlanAmountMasked(1, 2, hidden, false, {1, 2, 0, -1}));
}

TEST_F(SavingsRulesTest, CurrencyPrefix)
{
    using Rows = std::vector<SavingsCurrencySymbol>;
    struct Case {
        const char* name;
        std::optional<QString> code;
        Rows rows;
        QString expected;
    };
    // The code is matched without regard to case. A blank symbol falls back to the code plus a
    // space, which separates it from the amount, while a usable symbol keeps its own blanks. In
    // the EUR case the empty row is skipped and "€" wins over the later "E". An empty or absent
    // code gives the CNY sign.
    const Case cases[] = {
        {"lower-case code", QStringLiteral("usd"), {{"USD", "$"}}, QStringLiteral("$")},
        {"blank symbol", QStringLiteral("usd"), {{"USD", "  "}}, QStringLiteral("USD ")},
        {"CNY without rows", QStringLiteral("CNY"), {}, QStringLiteral("¥")},
        {"empty code", QString(), {}, QStringLiteral("¥")},
        {"no code", std::nullopt, {}, QStringLiteral("¥")},
        {"blanks kept", QStringLiteral("HKD"), {{"HKD", " HK$ "}}, QStringLiteral(" HK$ ")},
        {"first non-blank row answers",
         QStringLiteral("EUR"),
         {{"eur", ""}, {"EUR", "€"}, {"EUR", "E"}},
         QStringLiteral("€")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolveCurrencySymbol(c.code, c.rows), c.expected);
    }
}

} // namespace
} // namespace zm::test
