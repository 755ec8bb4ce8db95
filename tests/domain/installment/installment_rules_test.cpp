/*
 * Pins down the rules of an installment plan with fixed numbers worked out by hand: how an amount
 * is split into periods, when the periods fall, what is still owed and how the plan is stored as
 * text. Amounts go in as integer minor units, pass through the allocation into a schedule, and the
 * progress and liability checks subtract credited periods from that schedule. The tests share no
 * state except the process time zone, which a scoped object sets before local dates are turned
 * into milliseconds. Failures are compared by code and exact message: bad input gives a validation
 * failure, unreadable stored text a corrupt-data one.
 */
#include "domain/installment/installment_rules.h"
#include "support/failure_expect.h"

#include "core/failure.h"
#include "support/local_time.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace zm;
using namespace zm::installment;
using zm::test::expectFailure;
using zm::test::failureOf;

namespace {

// Uses the time zone in force at the moment of the call, so a test that pins a zone has to create
// its ScopedTimeZone before calling this.
qint64 midnight(int y, int m, int d) { return QDate(y, m, d).startOfDay(Qt::LocalTime).toMSecsSinceEpoch(); }
// Goes through the clock time of the day instead of adding hours to midnight, which would be an
// hour off after a daylight saving change.
qint64 localTimeMs(int y, int m, int d, int h, int min)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime).toMSecsSinceEpoch();
}

// Narrows the parts to 64 bits so they can be compared with plain literals; only meant for amounts
// that fit.
QList<qint64> ints(const QList<BigInt>& parts)
{
    QList<qint64> out;
    for (const auto& p : parts)
        out << p.convert_to<qint64>();
    return out;
}

// The argument counts minor units, so 100000 is 1000.00.
Money cny(qint64 minor) { return Money::minor(BigInt(minor)); }

} // namespace

TEST(InstallmentRulesTest, SpreadFeeScheduleClampsMonthEndsAndProgressCountsCreditedPeriods)
{
    // Has to stand before the first midnight() call; otherwise the start and the expected dates
    // could be taken in different zones.
    test::ScopedTimeZone zone("Asia/Shanghai");
    const qint64 start = midnight(2024, 1, 31);
    // 100000 / 3 rounds to 33333, which leaves 1 over; RemainderPeriod::first puts it on period 1,
    // giving 33334. The fee of 3600 divides evenly into 1200.
    const auto schedule = buildInstallmentSchedule(InstallmentRounding::halfUpMinor, 3600, FeeCharging::spread, 3,
                                                   100000, RemainderPeriod::first, start);
    ASSERT_EQ(schedule.size(), 3);
    struct Row {
        qint64 date;
        qint64 principal;
        qint64 fee;
        qint64 total;
    };
    // The dates are counted from the 31 January anchor, not from the previous period: February is
    // cut to the 29th, yet March returns to the 31st. Stepping from the cut date would give 29
    // March.
    const Row rows[] = {{midnight(2024, 1, 31), 33334, 1200, 34534},
                        {midnight(2024, 2, 29), 33333, 1200, 34533},
                        {midnight(2024, 3, 31), 33333, 1200, 34533}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(schedule[i].period, i + 1);
        EXPECT_EQ(schedule[i].dateMs, rows[i].date);
        EXPECT_EQ(schedule[i].principalMinor, rows[i].principal);
        EXPECT_EQ(schedule[i].feeMinor, rows[i].fee);
        EXPECT_EQ(schedule[i].totalMinor(), rows[i].total);
        EXPECT_TRUE(schedule[i].pending);
    }

    const auto one =
        computeInstallmentProgress(3600, 1, 100000,
                                   buildInstallmentSchedule(InstallmentRounding::halfUpMinor, 3600, FeeCharging::spread,
                                                            3, 100000, RemainderPeriod::first, start, {1}),
                                   start);
    // Period 1 took the larger part, so 100000 - 33334 = 66666 principal and 3600 - 1200 = 2400
    // fee remain.
    EXPECT_EQ(one.creditedPeriods, QList<qint64>{1});
    EXPECT_EQ(one.remainingPrincipalMinor, 66666);
    EXPECT_EQ(one.remainingFeeMinor, 2400);
    EXPECT_EQ(one.nextPeriod, 2);
    EXPECT_EQ(one.nextPeriodDateMs, midnight(2024, 2, 29));

    const auto all =
        computeInstallmentProgress(3600, 1, 100000,
                                   buildInstallmentSchedule(InstallmentRounding::halfUpMinor, 3600, FeeCharging::spread,
                                                            3, 100000, RemainderPeriod::first, start, {1, 2, 3}),
                                   start);
    EXPECT_EQ(all.remainingPrincipalMinor, 0);
    EXPECT_EQ(all.remainingFeeMinor, 0);
    EXPECT_EQ(all.remainingTotalMinor(), 0);
    // With nothing left to credit, the next period is one past the last, and its date still
    // follows from the anchor: three months after 31 January, cut to 30 April. Callers can't take
    // a next period as proof that something is still owed.
    EXPECT_EQ(all.nextPeriod, 4);
    EXPECT_EQ(all.nextPeriodDateMs, midnight(2024, 4, 30));
}

TEST(InstallmentRulesTest, RoundingVariants)
{
    struct Case {
        int calWay;
        int remainderIn;
        qint64 amount;
        qint64 periods;
        QList<qint64> parts;
        qint64 base;
        qint64 remainder;
    };
    // The remainder is amount - base * periods and may be negative. For 20000 over 3 the exact
    // share is 6666.67: code 1 rounds it to the whole unit 6700 (remainder -100), 3 cuts it to
    // 6600 (remainder 200), 0 cuts it to 6666 and 2 rounds it to 6667. The second number picks the
    // period that absorbs the remainder, 0 for the first and 1 for the last. If the amount is too
    // small, as with 100 over 3, the base is 0 and one period carries everything.
    const Case cases[] = {
        {1, 1, 20000, 3, {6700, 6700, 6600}, 6700, -100},   {3, 1, 20000, 3, {6600, 6600, 6800}, 6600, 200},
        {0, 0, 20000, 3, {6668, 6666, 6666}, 6666, 2},      {2, 1, 20000, 3, {6667, 6667, 6666}, 6667, -1},
        {1, 0, 1000, 3, {400, 300, 300}, 300, 100},         {1, 0, 100, 3, {100, 0, 0}, 0, 100},
        {7, 0, 100000, 3, {33334, 33333, 33333}, 33333, 1}, // unknown code behaves like 2
    };
    for (const auto& c : cases) {
        const auto a = allocateAcrossPeriods(static_cast<InstallmentRounding>(c.calWay), c.periods,
                                             static_cast<RemainderPeriod>(c.remainderIn), c.amount);
        EXPECT_EQ(ints(a.parts), c.parts) << "cal_way " << c.calWay;
        EXPECT_EQ(a.base, c.base);
        EXPECT_EQ(a.remainder, c.remainder);
    }
    // Fee codes: 0 all in period 1, 2 (and any other code) all in the last, fee 0 nowhere.
    auto fees = [](int chargeWay, qint64 fee, qint64 periods) {
        QList<qint64> out;
        for (const auto& item :
             buildInstallmentSchedule(InstallmentRounding::halfUpWhole, fee, static_cast<FeeCharging>(chargeWay),
                                      periods, 120000, RemainderPeriod::first, midnight(2024, 1, 1)))
            out << item.feeMinor.convert_to<qint64>();
        return out;
    };
    // Charged at once, the fee isn't divided, so the whole-unit rounding has no effect on it.
    EXPECT_EQ(fees(0, 1000, 12), (QList<qint64>{1000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(fees(7, 1000, 3), (QList<qint64>{0, 0, 1000}));
    EXPECT_EQ(fees(1, 0, 3), (QList<qint64>{0, 0, 0}));
    // Spread, 333.33 rounds to the whole unit 300, and the 100 left over goes to the first period.
    EXPECT_EQ(fees(1, 1000, 3), (QList<qint64>{400, 300, 300}));
}

TEST(InstallmentRulesTest, NoNegativePartIsEverScheduled)
{
    // A fee of 30.00 over 12 periods rounded to whole units would give the
    // last period -3.00; the shortfall is taken from the periods before it.
    const auto fee = allocateAcrossPeriods(InstallmentRounding::halfUpWhole, 12, RemainderPeriod::last, 3000);
    // The base is 250 rounded up to 300, and 12 * 300 is 600 too much. The last period can give
    // only its own 300, so the one before it gives the other 300 and both end at 0.
    EXPECT_EQ(ints(fee.parts), (QList<qint64>{300, 300, 300, 300, 300, 300, 300, 300, 300, 300, 0, 0}));
    const auto principal = allocateAcrossPeriods(InstallmentRounding::halfUpWhole, 3, RemainderPeriod::last, 150);
    // 50 rounds up to 100, so three parts exceed 150 by 150: the last part drops to 0 and the
    // middle one loses the remaining 50.
    EXPECT_EQ(ints(principal.parts), (QList<qint64>{100, 50, 0}));
    const auto first = allocateAcrossPeriods(InstallmentRounding::halfUpWhole, 3, RemainderPeriod::first, 150);
    // When the first period holds the remainder, the shortfall moves the other way, on to the
    // periods after it.
    EXPECT_EQ(ints(first.parts), (QList<qint64>{0, 50, 100}));
    for (const auto& a : {fee, principal, first}) {
        BigInt sum = 0;
        for (const auto& p : a.parts) {
            EXPECT_GE(p, 0);
            sum += p;
        }
        // Moving the shortfall must not change the total: base * count + remainder is still the
        // amount, for the fee 300 * 12 - 600 = 3000.
        EXPECT_EQ(sum, a.base * a.parts.size() + a.remainder);
    }
    // Answers for the plain split, before any shortfall is moved, so it is true here although the
    // parts above contain no negative number. For 20000 over 3 the last part is 6600, smaller than
    // 6700 but positive, hence false.
    EXPECT_TRUE(allocationWouldGoNegative(InstallmentRounding::halfUpWhole, 12, RemainderPeriod::last, 3000));
    EXPECT_FALSE(allocationWouldGoNegative(InstallmentRounding::halfUpWhole, 3, RemainderPeriod::last, 20000));

    const auto schedule = buildInstallmentSchedule(InstallmentRounding::halfUpWhole, 3000, FeeCharging::spread, 12,
                                                   120000, RemainderPeriod::last, midnight(2024, 1, 1));
    for (const auto& item : schedule)
        EXPECT_GE(item.feeMinor, 0);
}

TEST(InstallmentRulesTest, ValidationOrderAndMessages)
{
    const FailureCode v = FailureCode::validation;
    // The codes are plain integers so that rows can hold values outside the enums.
    struct Case {
        QString name;
        qint64 principal;
        qint64 periods;
        qint64 fee;
        int chargeWay;
        int calWay;
        int remainderIn;
        qint64 asset;
        QString message;
    };
    // Each row breaks one rule and keeps the rest valid, so the message shows which check fired. A
    // name of two blanks counts as empty. Zero periods must be caught by the range check before
    // any division, since the division has a different message of its own. Codes 7, 4 and 2 are
    // refused here, although the calculation itself tolerates an unknown rounding or charging
    // code.
    const Case cases[] = {
        {"  ", 100, 3, 0, 0, 2, 0, 1, "分期名称须为 1–50 字"},
        {QString(51, u'x'), 100, 3, 0, 0, 2, 0, 1, "分期名称须为 1–50 字"},
        {"n", 0, 3, 0, 0, 2, 0, 1, "分期总本金须大于 0"},
        {"n", 100, 0, 0, 0, 2, 0, 1, "分期期数须在 1–360 期之间"},
        {"n", 100, 361, 0, 0, 2, 0, 1, "分期期数须在 1–360 期之间"},
        {"n", 100, 3, -1, 0, 2, 0, 1, "分期手续费不能为负数"},
        {"n", 100, 3, 0, 7, 2, 0, 1, "手续费收取方式无效"},
        {"n", 100, 3, 0, 0, 4, 0, 1, "每期取舍方式无效"},
        {"n", 100, 3, 0, 0, 2, 2, 1, "余数归属方式无效"},
        {"n", 100, 3, 0, 0, 2, 0, -1, "请选择扣款账户"},
        {"n", 150, 3, 0, 0, 1, 1, 1, "按所选取舍方式分摊后，有一期本金会成为负数，请调整期数或每期取舍方式"},
        {"n", 120000, 12, 3000, 1, 1, 1, 1,
         "按所选取舍方式分摊后，有一期手续费会成为负数，请调整期数、收取方式或每期取舍方式"},
    };
    for (const auto& c : cases) {
        expectFailure(
            [&] {
                validateInstallmentInput(
                    c.name, cny(c.principal), c.periods, cny(c.fee), static_cast<FeeCharging>(c.chargeWay),
                    static_cast<InstallmentRounding>(c.calWay), static_cast<RemainderPeriod>(c.remainderIn), c.asset);
            },
            v, c.message);
    }
    // Passing edges: 50 characters, 360 periods, fee 0; the same fee charged
    // at once is fine; parts that are merely smaller stay allowed.
    EXPECT_NO_THROW(validateInstallmentInput(QString(50, u'x'), cny(100000), 360, cny(0), FeeCharging::spread,
                                             InstallmentRounding::halfUpMinor, RemainderPeriod::first, 1));
    EXPECT_NO_THROW(validateInstallmentInput("n", cny(120000), 12, cny(3000), FeeCharging::firstPeriod,
                                             InstallmentRounding::halfUpWhole, RemainderPeriod::last, 1));
    // The principal splits into 6700, 6700 and 6600 and the fee into 300, 300 and 400: uneven, but
    // nothing falls below 0.
    EXPECT_NO_THROW(validateInstallmentInput("n", cny(20000), 3, cny(1000), FeeCharging::spread,
                                             InstallmentRounding::halfUpWhole, RemainderPeriod::last, 1));
    // The amount is 2^63, one more than a signed 64-bit integer holds, and is built from text
    // because no qint64 literal can express it.
    expectFailure(
        [] {
            validateInstallmentInput("n", Money::minor(BigInt("9223372036854775808")), 3, cny(0),
                                     FeeCharging::firstPeriod, InstallmentRounding::halfUpMinor, RemainderPeriod::first,
                                     1);
        },
        v, "金额超出可存储范围");
}

TEST(InstallmentRulesTest, PeriodDatesClampFromTheAnchor)
{
    const QDate jan31(2024, 1, 31);
    const QDate expected[] = {{2024, 1, 31}, {2024, 2, 29}, {2024, 3, 31}, {2024, 4, 30}, {2024, 5, 31}};
    // Periods count from 1, so period n lies n - 1 months after the anchor.
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(installmentPeriodLocalDate(jan31, n), expected[n - 1]);
    // Twelve months after 29 February there is no such day, so the 28th is used; 48 months later
    // the leap day is back, which shows that the cut isn't carried forward.
    EXPECT_EQ(installmentPeriodLocalDate(QDate(2024, 2, 29), 13), QDate(2025, 2, 28));
    EXPECT_EQ(installmentPeriodLocalDate(QDate(2024, 2, 29), 49), QDate(2028, 2, 29));
    // The anchor is the last day of November, but only its day number counts: January gets the
    // 30th, not its own last day.
    EXPECT_EQ(installmentPeriodLocalDate(QDate(2024, 11, 30), 3), QDate(2025, 1, 30));
    expectFailure([] { installmentPeriodLocalDate(QDate(2024, 1, 1), 0); }, FailureCode::validation,
                  "期号须从第 1 期开始");
    // A period count of 0 is refused by the base calculation itself, and the schedule below
    // reports the same message, so neither relies on the input having been validated earlier.
    expectFailure([] { computeBasePerPeriod(100, 0, InstallmentRounding::halfUpMinor); }, FailureCode::validation,
                  "分期期数须大于 0");
    expectFailure(
        [] {
            buildInstallmentSchedule(InstallmentRounding::halfUpMinor, 0, FeeCharging::firstPeriod, 0, 100,
                                     RemainderPeriod::first, 0);
        },
        FailureCode::validation, "分期期数须大于 0");

    // Needed only from here on, as the checks above compare calendar dates or expect a failure.
    test::ScopedTimeZone zone("America/New_York");
    // The time of day of the start is dropped; dates are local midnights across DST.
    const qint64 start = localTimeMs(2024, 2, 10, 15, 45);
    EXPECT_EQ(installmentPeriodDateMs(start, 1), midnight(2024, 2, 10));
    // New York moves its clocks on 10 March 2024, so the step from this period to the next is an
    // hour short of 31 full days. Adding multiples of 24 hours would miss the midnight of 10
    // April.
    EXPECT_EQ(installmentPeriodDateMs(start, 2), midnight(2024, 3, 10));
    EXPECT_EQ(installmentPeriodDateMs(start, 3), midnight(2024, 4, 10));
}

TEST(InstallmentRulesTest, NextPeriodAndDueRules)
{
    test::ScopedTimeZone zone("Europe/Berlin");
    const qint64 start = midnight(2024, 1, 15);
    // The search for an uncredited period starts at the second argument. From 1 it passes over 1
    // and finds 2; from 3 it gives 4 and doesn't go back to the open period 2; a start of 0 acts
    // like 1.
    EXPECT_EQ(advanceNextPeriod({1, 3}, 1, 5, start).nextPeriod, 2);
    EXPECT_EQ(advanceNextPeriod({1, 3}, 3, 5, start).nextPeriod, 4);
    EXPECT_EQ(advanceNextPeriod({1, 3}, 0, 5, start).nextPeriod, 2);
    const auto done = advanceNextPeriod({1, 2, 3}, 1, 3, start);
    EXPECT_TRUE(done.finished);
    EXPECT_EQ(done.nextPeriod, 4);
    EXPECT_EQ(done.nextPeriodDateMs, midnight(2024, 4, 15));

    const qint64 due = midnight(2024, 3, 31); // the day Berlin moves to summer time
    // A record made on the due day keeps the present time, while one made later is dated back to
    // noon of the due day.
    EXPECT_EQ(dueRecordTimestampMs(localTimeMs(2024, 3, 31, 8, 15), due), localTimeMs(2024, 3, 31, 8, 15));
    // Noon is a clock time: on this day it comes 11 hours after midnight, so adding 12 hours to
    // the due date would give 13:00.
    EXPECT_EQ(dueRecordTimestampMs(localTimeMs(2024, 4, 1, 8, 15), due), localTimeMs(2024, 3, 31, 12, 0));
    // The answer changes at local midnight: five minutes into the due day is due, one minute
    // before that day is not.
    EXPECT_TRUE(isPeriodDueOnOrBefore(localTimeMs(2024, 3, 31, 0, 5), due));
    EXPECT_TRUE(isPeriodDueOnOrBefore(localTimeMs(2024, 4, 2, 0, 5), due));
    EXPECT_FALSE(isPeriodDueOnOrBefore(localTimeMs(2024, 3, 30, 23, 59), due));
}

TEST(InstallmentRulesTest, CreditedPeriodsKeysAndTags)
{
    // Reading is lenient about elements: numbers and numeric text count, with blanks around them
    // ignored, 2.0 and "2" are the same period, and anything else or outside 1 to 5 is skipped.
    // The result is sorted and free of duplicates.
    EXPECT_EQ(parseCreditedPeriods(QStringLiteral(R"([3, "2", 2.0, 9, -1, " 1 ", true, null, {}, "x"])"), 5),
              (QList<qint64>{1, 2, 3}));
    EXPECT_TRUE(parseCreditedPeriods(QStringLiteral(""), 5).isEmpty());
    EXPECT_TRUE(parseCreditedPeriods(std::nullopt, 5).isEmpty());
    // The leniency ends at the container: valid JSON that isn't an array, such as a quoted 1, is
    // corrupt data and not an empty list.
    for (const char* bad : {"{}", "nope", "\"1\""})
        expectFailure([&] { parseCreditedPeriods(QString::fromUtf8(bad), 5); }, FailureCode::corruptData,
                      "分期已入账期次格式损坏");
    // The compact stored form and its near misses read as the JSON reader reads them.
    const std::pair<const char*, QList<qint64>> lists[] = {
        {"[1,2,3]", {1, 2, 3}}, {"[3,1,3]", {1, 3}},     {"[0,6,2]", {2}}, {"[]", {}},
        {"[[1]]", {}},          {"[1234567890,2]", {2}}, {"[ 1 ]", {1}},   {"[-1,2]", {2}},
    };
    // Out-of-range numbers and a nested array are skipped without spoiling their neighbours, so
    // [0,6,2] still yields 2.
    for (const auto& [text, expected] : lists)
        EXPECT_EQ(parseCreditedPeriods(QString::fromUtf8(text), 5), expected) << text;
    // These are broken JSON, a leading zero included. A shortcut for the compact form must refuse
    // them too, not return the periods read so far.
    for (const char* bad : {"[01]", "[1,]", "[,1]", "[1]]", "[1,,2]", "[1"})
        expectFailure([&] { parseCreditedPeriods(QString::fromUtf8(bad), 5); }, FailureCode::corruptData,
                      "分期已入账期次格式损坏");
    // Writing cleans up as reading does: sorted, no duplicates, and 0 and 7 dropped for a plan of
    // 5 periods.
    EXPECT_EQ(encodeCreditedPeriods({3, 1, 2, 3, 0, 7}, 5), QStringLiteral("[1,2,3]"));
    EXPECT_EQ(encodeCreditedPeriods({}, 5), QStringLiteral("[]"));

    EXPECT_EQ(formatInstallmentRecordKey(17, 3), QStringLiteral("17-3"));
    // Reading accepts outer blanks and leading zeros that the formatter doesn't write, so
    // different texts can mean the same key; compare parsed keys, not strings.
    for (const char* key : {"17-3", " 17-3 ", "017-03"})
        EXPECT_EQ(parseInstallmentRecordKey(QString::fromUtf8(key)), (InstallmentRecordKey{17, 3})) << key;
    // A malformed key is no key, not an error. Both numbers must be at least 1 and fit in 64 bits.
    for (const char* key : {"17-0", "-17-3", "17-3a", "17--3", "0-1", "99999999999999999999-1", ""})
        EXPECT_EQ(parseInstallmentRecordKey(QString::fromUtf8(key)), std::nullopt) << key;
    EXPECT_EQ(parseInstallmentRecordKey(std::nullopt), std::nullopt);

    EXPECT_EQ(parseInstallmentTags(QStringLiteral(" a,b , a,, c ")), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(encodeInstallmentTags({"", "  "}), std::nullopt);
    // Tags keep the order in which they first appear, unlike credited periods, which are sorted.
    EXPECT_EQ(encodeInstallmentTags({" b", "a", "b"}), QStringLiteral("b,a"));
}

TEST(InstallmentRulesTest, PlanDocumentReadsAndWrites)
{
    // The two flags have opposite defaults: a missing "cb" counts the principal, a missing "ci"
    // doesn't count the interest. Numbers are read as flags, with anything but 0 true, while text
    // is refused.
    EXPECT_FALSE(InstallmentExtra::parse(QStringLiteral(R"({"cb":0})")).principalCounted());
    EXPECT_TRUE(InstallmentExtra::parse(QStringLiteral(R"({"cb":2})")).principalCounted());
    EXPECT_TRUE(InstallmentExtra::parse(QStringLiteral("{}")).principalCounted());
    EXPECT_FALSE(InstallmentExtra::parse(QStringLiteral("{}")).interestCounted());
    EXPECT_FALSE(InstallmentExtra::parse(QStringLiteral("{}")).settledPeriod().has_value());
    expectFailure([] { InstallmentExtra::parse(QStringLiteral(R"({"cb":"yes"})")).principalCounted(); },
                  FailureCode::corruptData, "分期附加信息格式损坏");
    // A settled period given as text is an error here, although the merged list below accepts "3"
    // as an element.
    expectFailure([] { InstallmentExtra::parse(QStringLiteral(R"({"settled_period":"2"})")).settledPeriod(); },
                  FailureCode::corruptData, "分期附加信息格式损坏");
    expectFailure([] { InstallmentExtra::parse(QStringLiteral(R"({"waived_fee":"1.5"})")).waivedFeeMinor(); },
                  FailureCode::corruptData, "分期附加信息格式损坏");
    for (const char* bad : {"[]", "nope", "3"})
        expectFailure([&] { InstallmentExtra::parse(QString::fromUtf8(bad)); }, FailureCode::corruptData,
                      "分期附加信息格式损坏");
    // The waived fee may be a whole number or the text of one, and a negative value is kept as it
    // is.
    EXPECT_EQ(InstallmentExtra::parse(QStringLiteral(R"({"waived_fee":" -3 "})")).waivedFeeMinor(), BigInt(-3));
    EXPECT_EQ(InstallmentExtra::parse(QStringLiteral(R"({"waived_fee":1250})")).waivedFeeMinor(), BigInt(1250));

    const auto merged = InstallmentExtra::parse(QStringLiteral(R"({"settled_merged_periods":[2,"3",4.9,"x",0,2]})"));
    // 4.9 is cut to 4, "x" and 0 are skipped, and the repeated 2 counts once.
    EXPECT_EQ(merged.settledMergedPeriods(), (QList<qint64>{2, 3, 4}));
    // No value means there is no usable merged list, which the caller has to tell apart from an
    // empty one.
    EXPECT_EQ(InstallmentExtra::parse(QStringLiteral(R"({"settled_merged_periods":"2"})")).settledMergedPeriods(),
              std::nullopt);

    EXPECT_EQ(InstallmentExtra::forNewPlan(true, false).encode(), QStringLiteral(R"({"cb":true,"ci":false})"));
    EXPECT_EQ(InstallmentExtra::parse(std::nullopt).encode(), std::nullopt);
    auto extra = InstallmentExtra::parse(QStringLiteral(R"({"keep":[1],"cb":true})"));
    extra.setSettledEarly(true);
    extra.setSettledPeriod(4);
    extra.setWaivedFeeMinor(BigInt(-3));
    extra.setSettledMergedPeriods(QList<qint64>{5, 2, 5, -1});
    extra.setPrincipalCounted(false);
    // Unknown keys such as "keep" must survive a rewrite. A key that already exists keeps its
    // place, so "cb" stays second although it was set last, and new keys follow in the order they
    // were set. The waived fee is written as text, the merged periods sorted and without 5 twice
    // or -1.
    EXPECT_EQ(extra.encode(),
              QStringLiteral(R"({"keep":[1],"cb":false,"settled_early":true,"settled_period":4,)"
                             R"("waived_fee":"-3","settled_merged_periods":[2,5]})"));
}

TEST(InstallmentRulesTest, LiveLiabilityFollowsExistingRecords)
{
    // No zone is pinned because the results checked below contain no dates.
    const qint64 start = midnight(2024, 1, 31);
    const auto plain = InstallmentExtra::parse(QStringLiteral(R"({"cb":true,"ci":true})"));
    // Credited [1, 2] but period 2's records were deleted: period 2 is owed again.
    const auto l =
        computeEffectiveLiveInstallmentLiability(InstallmentRounding::halfUpMinor, 3600, FeeCharging::spread, {1, 2},
                                                 plain, {1}, 3, 100000, RemainderPeriod::first, start);
    // A period counts as paid only if it is both credited and has a live record, so the stored
    // list alone doesn't decide what is owed.
    EXPECT_EQ(l.effectiveCredited, QList<qint64>{1});
    EXPECT_FALSE(l.isFinished);
    EXPECT_EQ(l.remainingPrincipalMinor, 66666);
    EXPECT_EQ(l.remainingFeeMinor, 2400);
    EXPECT_EQ(l.remainingTotalMinor, 69066);

    const auto allLive =
        computeEffectiveLiveInstallmentLiability(InstallmentRounding::halfUpMinor, 3600, FeeCharging::spread, {1, 2, 3},
                                                 plain, {1, 2, 3}, 3, 100000, RemainderPeriod::first, start);
    EXPECT_TRUE(allLive.isFinished);
    EXPECT_EQ(allLive.remainingTotalMinor, 0);

    // Settled early without a settled period: finished, nothing owed.
    const auto early = InstallmentExtra::parse(QStringLiteral(R"({"settled_early":true})"));
    const auto e = computeEffectiveLiveInstallmentLiability(InstallmentRounding::halfUpMinor, 3600, FeeCharging::spread,
                                                            {1}, early, {}, 3, 100000, RemainderPeriod::first, start);
    // There is no live record at all here; the early settlement alone finishes the plan and leaves
    // the credited list as stored.
    EXPECT_TRUE(e.isFinished);
    EXPECT_EQ(e.effectiveCredited, QList<qint64>{1});
    EXPECT_EQ(e.remainingTotalMinor, 0);

    // Settled in period 2 (records live): credited periods from 2 on count.
    const auto settled =
        InstallmentExtra::parse(QStringLiteral(R"({"settled_early":true,"settled_period":2,"waived_fee":"1000"})"));
    const auto s =
        computeEffectiveLiveInstallmentLiability(InstallmentRounding::halfUpMinor, 3600, FeeCharging::spread, {1, 2, 3},
                                                 settled, {2}, 3, 100000, RemainderPeriod::first, start);
    // Period 3 has no live record but counts through the settlement in period 2. Period 1 lies
    // before the settlement and has no record, so its 33334 and 1200 are owed again. The waived
    // 1000 isn't deducted while the settlement stands.
    EXPECT_EQ(s.effectiveCredited, (QList<qint64>{2, 3}));
    EXPECT_EQ(s.remainingPrincipalMinor, 33334);
    EXPECT_EQ(s.remainingFeeMinor, 1200);

    // With a merged list only live or merged periods count.
    const auto withMerged = InstallmentExtra::parse(
        QStringLiteral(R"({"settled_early":true,"settled_period":2,"settled_merged_periods":[3]})"));
    const auto m =
        computeEffectiveLiveInstallmentLiability(InstallmentRounding::halfUpMinor, 3600, FeeCharging::spread, {1, 2, 3},
                                                 withMerged, {2}, 3, 100000, RemainderPeriod::first, start);
    // Period 2 counts because its record is live, 3 because the list names it, and 1 is neither.
    EXPECT_EQ(m.effectiveCredited, (QList<qint64>{2, 3}));

    // Settlement records deleted: only live periods count, the waived fee is
    // taken off what is owed again and never below 0.
    const auto d =
        computeEffectiveLiveInstallmentLiability(InstallmentRounding::halfUpMinor, 3600, FeeCharging::spread, {1, 2, 3},
                                                 settled, {1}, 3, 100000, RemainderPeriod::first, start);
    EXPECT_EQ(d.effectiveCredited, QList<qint64>{1});
    EXPECT_EQ(d.remainingPrincipalMinor, 66666);
    // 3600 - 1200 for period 1 - 1000 waived = 1400.
    EXPECT_EQ(d.remainingFeeMinor, 1400);
    const auto bigWaive =
        InstallmentExtra::parse(QStringLiteral(R"({"settled_early":true,"settled_period":2,"waived_fee":"99999"})"));
    EXPECT_EQ(computeEffectiveLiveInstallmentLiability(InstallmentRounding::halfUpMinor, 3600, FeeCharging::spread,
                                                       {1, 2, 3}, bigWaive, {1}, 3, 100000, RemainderPeriod::first,
                                                       start)
                  .remainingFeeMinor,
              0);
}

TEST(InstallmentRulesTest, DraftPayload)
{
    InstallmentDraft draft;
    draft.name = QStringLiteral("手机");
    draft.catId = 4;
    draft.principal = cny(100000);
    draft.periods = 3;
    draft.charge = cny(3600);
    draft.chargeWay = FeeCharging::spread;
    draft.startDate = 1706630400000;
    draft.assetId = 9;
    draft.bookId = 1;
    draft.tags = {"t1", "t2"};
    // The payload is an array without names, so the position of a value is its meaning, and a
    // field added or moved shifts what follows. Amounts carry their units as text together with
    // scale and currency. Fields not set above appear with their defaults.
    EXPECT_EQ(QString::fromStdString(draft.payload().dump()),
              QStringLiteral(R"(["手机",4,{"units":"100000","scale":2,"currency":"CNY"},3,)"
                             R"({"units":"3600","scale":2,"currency":"CNY"},1,2,0,1706630400000,9,1,false,false,)"
                             R"(["t1","t2"],null,true,false,false])"));
}

TEST(InstallmentRulesTest, CreditInfoEntryOfAPlan)
{
    const QString info = QStringLiteral(R"({"bill_day":5,"inst":[{"iid":"7","b":"10","i":"1","cb":true,"ci":false},)"
                                        R"({"iid":"8","b":"20","i":"0","cb":true,"ci":true}]})");
    // The entry of plan 7 is taken out and a new one is appended, so it moves behind plan 8;
    // "bill_day" and the other plan's entry stay unchanged. The third argument ends up in "ci",
    // the fifth in "cb", then come the amounts for "i" and "b".
    EXPECT_EQ(syncCreditInfoInstallment(info, 7, true, false, false, 300, 4000),
              QStringLiteral(R"({"bill_day":5,"inst":[{"iid":"8","b":"20","i":"0","cb":true,"ci":true},)"
                             R"({"iid":"7","b":"4000","i":"300","cb":false,"ci":true}]})"));
    EXPECT_EQ(syncCreditInfoInstallment(info, 8, true, true, true, 0, 0),
              QStringLiteral(R"({"bill_day":5,"inst":[{"iid":"7","b":"10","i":"1","cb":true,"ci":false}]})"));
    // With the last argument true no entry is written, even for 500, but the empty "inst" array is
    // still created.
    EXPECT_EQ(syncCreditInfoInstallment(std::nullopt, 3, false, false, true, 0, 500, true),
              QStringLiteral(R"({"inst":[]})"));
    // Blank text is treated like a missing document, and the plan gets its entry.
    EXPECT_EQ(syncCreditInfoInstallment(QStringLiteral("  "), 3, false, false, true, 0, 500),
              QStringLiteral(R"({"inst":[{"iid":"3","b":"500","i":"0","cb":true,"ci":false}]})"));
    // A document of the wrong shape is reported, not replaced, so the account's other settings
    // aren't overwritten.
    expectFailure([] { syncCreditInfoInstallment(QStringLiteral("[1]"), 3, false, false, true, 0, 1); },
                  FailureCode::corruptData, "账户附加信息格式损坏");
    expectFailure([] { syncCreditInfoInstallment(QStringLiteral(R"({"inst":5})"), 3, false, false, true, 0, 1); },
                  FailureCode::corruptData, "账户附加信息格式损坏");
}
