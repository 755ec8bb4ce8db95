/*
 * Checks how recurring bookkeeping rules turn a schedule into calendar dates, and how those dates
 * become planned records. The tests start with the date type, move on to the next due date, and
 * then to the code that repeats that step up to today, counts what was added and ends the rule.
 * Schedules are built through one helper, which converts dates to milliseconds at the local start
 * of day, so both sides of a comparison depend on the same process time zone. The last tests cover
 * the record time, the extra JSON data, tags and the summary texts.
 */
#include "domain/periodic/periodic_records.h"
#include "support/failure_expect.h"

#include "support/local_time.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace zm;
using namespace zm::periodic;
using zm::test::expectFailure;
using zm::test::failureOf;
using zm::test::localMs;

namespace {

CalendarDate D(int y, int m, int d) { return CalendarDate(y, m, d); }

// Builds a schedule from calendar dates. The defaults describe an active rule that has added
// nothing yet and never ends: lastAddDateMs and periodEndDate are -1, the count is 0 and the state
// is 0. The end value is passed raw because it holds -1, a count or a timestamp.
PeriodScheduleSpec spec(int type, const QString& tokens, int frequency, CalendarDate start,
                        std::optional<CalendarDate> lastAdd = std::nullopt, qint64 end = -1, int addTimes = 0,
                        int state = 0)
{
    PeriodScheduleSpec s;
    s.periodType = type;
    s.periodTypeDate = tokens;
    s.frequency = frequency;
    s.periodStartDate = start.startOfDayMs();
    s.periodEndDate = end;
    s.lastAddDateMs = lastAdd ? lastAdd->startOfDayMs() : -1;
    s.periodAddTimes = addTimes;
    s.state = state;
    return s;
}

} // namespace

TEST(CalendarDate, ArithmeticOrderingAndText)
{
    EXPECT_EQ(D(2024, 1, 31).plusDays(1), D(2024, 2, 1));
    EXPECT_EQ(D(2024, 3, 1).plusDays(-1), D(2024, 2, 29));
    EXPECT_EQ(D(2023, 12, 31).plusDays(1), D(2024, 1, 1));
    // Weekdays run from 1 for Monday to 7 for Sunday, the same numbers that the weekly tokens use.
    EXPECT_EQ(D(2024, 1, 1).weekday(), 1);
    EXPECT_EQ(D(2024, 1, 7).weekday(), 7);
    EXPECT_EQ(D(2024, 3, 5).formatIso(), "2024-03-05");
    EXPECT_EQ(D(987, 1, 1).toString(), "0987-01-01");
    EXPECT_TRUE(D(2024, 2, 29).isBefore(D(2024, 3, 1)));
    EXPECT_TRUE(D(2024, 2, 29).isAfter(D(2023, 12, 31)));
    EXPECT_TRUE(D(2024, 2, 29).isAtOrBefore(D(2024, 2, 29)));
    // Equal dates must hash alike, or the set would keep the repeated 1 May and hold three
    // entries.
    std::unordered_set<CalendarDate> set{D(2024, 5, 1), CalendarDate(2024, 5, 1), D(2024, 5, 2)};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(qHash(D(2024, 5, 1)), qHash(CalendarDate(2024, 5, 1)));
    // Day 0 is accepted and means the day before the 1st, here the last day of January.
    EXPECT_EQ(D(2024, 2, 0).toQDate(), QDate(2024, 1, 31));
}

TEST(CalendarDate, LocalConversionsAcrossDaylightSaving)
{
    // Must come before the conversions below, which read the process time zone.
    zm::test::ScopedTimeZone tz("Europe/Berlin");
    // 2024-03-31 springs forward at 02:00; adding days stays on calendar days
    CalendarDate d = D(2024, 3, 29);
    // The steps run from 30 March to 2 April and so cross the short day. Adding multiples of 24
    // hours to a timestamp would shift the local time there.
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(d.plusDays(i), CalendarDate::fromQDate(QDate(2024, 3, 29).addDays(i)));
    EXPECT_EQ(CalendarDate::fromEpochMs(localMs(2024, 3, 31, 23, 30)), D(2024, 3, 31));
    // At this moment it is still 22:30 on 31 March in UTC, so the result is right only if the
    // local offset is applied.
    EXPECT_EQ(CalendarDate::fromEpochMs(localMs(2024, 4, 1, 0, 30)), D(2024, 4, 1));
    // The day of the change lasts 23 hours, which is why a day's length must not be assumed to be
    // 24.
    EXPECT_EQ(D(2024, 4, 1).startOfDayMs() - D(2024, 3, 31).startOfDayMs(), qint64(23) * 3600 * 1000);
    EXPECT_EQ(D(2024, 3, 31).weekday(), 7);
}

TEST(PeriodicSchedule, NextDueDates)
{
    // An expected value of nullopt means that the rule has no due date at all, as with missing or
    // unusable tokens.
    struct Case {
        const char* name;
        PeriodScheduleSpec spec;
        std::optional<CalendarDate> expected;
    };
    // In weekly rules the frequency counts calendar weeks. With Monday and Friday every 2 weeks,
    // Monday 4 March is followed by Friday the 8th of the same week, and then by Monday the 18th,
    // two weeks after the 4th. Starting on Saturday the 9th, that week's Monday has already
    // passed, so the first date is again the 18th.
    const Case cases[] = {
        {"daily first", spec(0, "[]", 1, D(2024, 3, 1)), D(2024, 3, 1)},
        {"daily every 3", spec(0, "[]", 3, D(2024, 3, 1), D(2024, 3, 1)), D(2024, 3, 4)},
        {"weekly mon+fri after mon", spec(1, R"(["1","5"])", 2, D(2024, 3, 1), D(2024, 3, 4)), D(2024, 3, 8)},
        {"weekly mon+fri after fri", spec(1, R"(["1","5"])", 2, D(2024, 3, 1), D(2024, 3, 8)), D(2024, 3, 18)},
        {"weekly wed first on wed", spec(1, R"(["3"])", 1, D(2024, 3, 6)), D(2024, 3, 6)},
        {"weekly mon every 2 from sat", spec(1, R"(["1"])", 2, D(2024, 3, 9)), D(2024, 3, 18)},
        {"monthly 31 -> feb", spec(2, R"(["31"])", 1, D(2024, 1, 1), D(2024, 1, 31)), D(2024, 2, 29)},
        {"monthly 31 -> mar", spec(2, R"(["31"])", 1, D(2024, 1, 1), D(2024, 2, 29)), D(2024, 3, 31)},
        {"monthly 31 -> apr", spec(2, R"(["31"])", 1, D(2024, 1, 1), D(2024, 3, 31)), D(2024, 4, 30)},
        {"monthly 30,31 in feb 2023", spec(2, R"(["30","31"])", 1, D(2023, 2, 1)), D(2023, 2, 28)},
        {"monthly 30,31 after feb 28", spec(2, R"(["30","31"])", 1, D(2023, 2, 1), D(2023, 2, 28)), D(2023, 3, 30)},
        {"monthly 15 and month end", spec(2, R"(["15","-12"])", 1, D(2023, 2, 1), D(2023, 2, 15)), D(2023, 2, 28)},
        {"monthly every 3 on 30", spec(2, R"(["30"])", 3, D(2024, 1, 1), D(2024, 11, 30)), D(2025, 2, 28)},
        {"monthly every 3 current cycle first", spec(2, R"(["1"])", 3, D(2024, 6, 15)), D(2024, 9, 1)},
        {"yearly 02-29 leap to plain", spec(3, R"(["02-29"])", 1, D(2024, 1, 1), D(2024, 2, 29)), D(2025, 2, 28)},
        {"yearly first in same year", spec(3, R"(["12-25","03-01"])", 1, D(2024, 3, 2)), D(2024, 12, 25)},
        {"weekly without tokens", spec(1, "[]", 1, D(2024, 3, 1)), std::nullopt},
        {"monthly bad json", spec(2, "not json", 1, D(2024, 3, 1)), std::nullopt},
        {"weekly strictly invalid token leniently dropped", spec(1, R"(["8"])", 1, D(2024, 3, 1)), std::nullopt},
    };
    for (const Case& c : cases) {
        // All cases share the assertions below, so the name is what tells them apart in a failure
        // message.
        SCOPED_TRACE(c.name);
        // Monthly days past the end of a month fall on its last day without changing the rule: 31
        // gives 29 February and then 31 March again. In February 2023 both 30 and 31 land on the
        // 28th, which counts once, and the next date is 30 March.
        const auto next = computeNextDueDate(c.spec);
        // This has to be fatal: the comparison below reads c.expected, which is empty whenever the
        // two disagree in that direction.
        ASSERT_EQ(next.has_value(), c.expected.has_value());
        if (next) {
            EXPECT_EQ(next->formatIso(), c.expected->formatIso());
        }
    }
}

TEST(PeriodicSchedule, FrequencyClampAndTokens)
{
    // The arguments are the period type and then the frequency. The upper limit depends on the
    // type: 101 days become 100, 5 weeks become 3 and 11 months become 10.
    EXPECT_EQ(clampFrequency(0, 0), 1);
    EXPECT_EQ(clampFrequency(0, 101), 100);
    EXPECT_EQ(clampFrequency(1, 5), 3);
    EXPECT_EQ(clampFrequency(2, 11), 10);
    EXPECT_EQ(clampFrequency(3, 20), 20);
    expectFailure([] { clampFrequency(4, 1); }, FailureCode::validation, "未知的周期类型 4");

    // Without the strict flag, tokens are trimmed, sorted and made unique, and invalid ones such
    // as 9 are dropped silently.
    EXPECT_EQ(normalizePeriodTypeDates(1, {"5", "1", "5", " 3 ", "9"}), QStringList({"1", "3", "5"}));
    // -12 stands for the end of the month and therefore sorts after 31, not in numeric order.
    EXPECT_EQ(normalizePeriodTypeDates(2, {"-12", "31", "1", "0", "x", "1"}), QStringList({"1", "31", "-12"}));
    // Padding happens before duplicates are removed, so " 2-5" and "02-05" end up as one entry.
    EXPECT_EQ(normalizePeriodTypeDates(3, {" 2-5", "02-05", "12-1", "02-30", "13-01"}),
              QStringList({"02-05", "12-01"}));
    EXPECT_EQ(normalizePeriodTypeDates(0, {"1"}), QStringList());
    EXPECT_EQ(tryNormalizeYearlyToken("2-29"), std::optional<QString>("02-29"));
    EXPECT_EQ(tryNormalizeYearlyToken("02-30"), std::nullopt);
    EXPECT_EQ(tryNormalizeYearlyToken("1-2-3"), std::nullopt);

    // The third argument switches to strict mode, where a bad token or an empty selection fails
    // instead of being dropped.
    expectFailure([] { normalizePeriodTypeDates(1, {"8"}, true); }, FailureCode::validation,
                  "每周日期须在周一至周日之间");
    expectFailure([] { normalizePeriodTypeDates(1, {}, true); }, FailureCode::validation, "请至少选择一个星期几");
    expectFailure([] { normalizePeriodTypeDates(2, {"32"}, true); }, FailureCode::validation,
                  "每月日期须为 1–31 日或月末");
    expectFailure([] { normalizePeriodTypeDates(2, {}, true); }, FailureCode::validation, "请至少选择一个每月记账日");
    // The message quotes the token untrimmed, hence the two spaces before 13-01.
    expectFailure([] { normalizePeriodTypeDates(3, {" 13-01"}, true); }, FailureCode::validation,
                  "每年日期格式无效:  13-01");
    expectFailure([] { normalizePeriodTypeDates(3, {}, true); }, FailureCode::validation, "请至少选择一个每年记账月日");
    // An unknown type fails even in lenient mode.
    expectFailure([] { normalizePeriodTypeDates(7, {}); }, FailureCode::validation, "未知的周期类型 7");

    EXPECT_EQ(parsePeriodTypeDateJson(1, R"(["8"])"), QStringList());
    // Numbers are read like strings and null is skipped. Input that is not an array gives an empty
    // list rather than a failure.
    EXPECT_EQ(parsePeriodTypeDateJson(1, R"([5, "1", null])"), QStringList({"1", "5"}));
    EXPECT_EQ(parsePeriodTypeDateJson(2, R"({"a":1})"), QStringList());
    EXPECT_EQ(parsePeriodTypeDateJson(2, "  "), QStringList());
    EXPECT_EQ(encodePeriodTypeDateJson(2, {"-12", "5"}), R"(["5","-12"])");
    EXPECT_EQ(encodePeriodTypeDateJson(0, {}), "[]");
}

TEST(PeriodicSchedule, EndValuesAndEndOfRule)
{
    // One field carries three meanings: -1 is no end, 1 to 366 is a number of times, and from 367
    // on it is a timestamp in milliseconds. 0 and -2 belong to none of them.
    EXPECT_EQ(classifyPeriodEndDate(-1), PeriodEndMode::never);
    EXPECT_EQ(classifyPeriodEndDate(1), PeriodEndMode::count);
    EXPECT_EQ(classifyPeriodEndDate(366), PeriodEndMode::count);
    EXPECT_EQ(classifyPeriodEndDate(367), PeriodEndMode::date);
    expectFailure([] { classifyPeriodEndDate(0); }, FailureCode::validation, "周期结束条件无效");
    expectFailure([] { classifyPeriodEndDate(-2); }, FailureCode::validation, "周期结束条件无效");

    // count reached although a next date exists
    EXPECT_TRUE(shouldRuleEnd(spec(0, "[]", 1, D(2024, 3, 1), D(2024, 3, 3), 3, 3)));
    EXPECT_FALSE(shouldRuleEnd(spec(0, "[]", 1, D(2024, 3, 1), D(2024, 3, 3), 3, 2)));
    // next due date equal to the end date has not ended; after it has
    EXPECT_FALSE(shouldRuleEnd(spec(0, "[]", 1, D(2024, 3, 1), D(2024, 3, 9), D(2024, 3, 10).startOfDayMs())));
    // The last date is the 10th, so the next would be the 11th, one day past the end.
    EXPECT_TRUE(shouldRuleEnd(spec(0, "[]", 1, D(2024, 3, 1), D(2024, 3, 10), D(2024, 3, 10).startOfDayMs())));
    // no selectable dates
    EXPECT_TRUE(shouldRuleEnd(spec(1, "[]", 1, D(2024, 3, 1))));

    EXPECT_EQ(formatPeriodEndSummary(-1), "永不结束");
    EXPECT_EQ(formatPeriodEndSummary(12), "共 12 次");
    EXPECT_EQ(formatPeriodEndSummary(D(2025, 6, 30).startOfDayMs()), "截止 2025-06-30");
}

TEST(PeriodicSchedule, CatchUpPlanAndFastForward)
{
    const CalendarDate today = D(2024, 3, 20);
    // The dates run from 11 to 20 March, today included. These ten are added to the 4 already
    // counted, which gives 14.
    const RuleCatchUpPlan plan = computeCatchUpPlan(spec(0, "[]", 1, D(2024, 1, 1), D(2024, 3, 10), -1, 4), today);
    ASSERT_EQ(plan.dueDates.size(), 10u);
    EXPECT_EQ(plan.dueDates.front(), D(2024, 3, 11));
    EXPECT_EQ(plan.dueDates.back(), today);
    EXPECT_EQ(plan.periodAddTimes, 14);
    EXPECT_EQ(plan.lastAddDateMs, today.startOfDayMs());
    EXPECT_EQ(plan.state, 0);

    // One of three times is used up, so two dates remain and the plan stops at 3 March, long
    // before today. State 1 marks the rule as ended.
    const RuleCatchUpPlan counted = computeCatchUpPlan(spec(0, "[]", 1, D(2024, 3, 1), D(2024, 3, 1), 3, 1), today);
    EXPECT_EQ(counted.dueDates, (std::vector<CalendarDate>{D(2024, 3, 2), D(2024, 3, 3)}));
    EXPECT_EQ(counted.periodAddTimes, 3);
    EXPECT_EQ(counted.state, 1);

    // The end date itself still counts: the 16th and 17th are planned, then the rule ends.
    const RuleCatchUpPlan dated =
        computeCatchUpPlan(spec(0, "[]", 1, D(2024, 3, 1), D(2024, 3, 15), D(2024, 3, 17).startOfDayMs()), today);
    EXPECT_EQ(dated.dueDates.size(), 2u);
    EXPECT_EQ(dated.state, 1);

    // State 2 is a paused rule. It yields no dates and keeps its state and count.
    const RuleCatchUpPlan paused = computeCatchUpPlan(spec(0, "[]", 1, D(2024, 3, 1), D(2024, 3, 1), -1, 5, 2), today);
    EXPECT_TRUE(paused.dueDates.empty());
    EXPECT_EQ(paused.state, 2);
    EXPECT_EQ(paused.periodAddTimes, 5);

    // a gap of more than 5000 dates is planned in parts
    const RuleCatchUpPlan huge = computeCatchUpPlan(spec(0, "[]", 1, D(2000, 1, 1)), today);
    // More than 8,800 daily dates lie between the start and today, so one plan does not reach
    // today.
    EXPECT_EQ(huge.dueDates.size(), 5000u);

    // Resuming a paused rule skips the missed dates without counting them: the count stays 7. The
    // last date moves to the 19th, the day before today, so that today itself is still due.
    const PeriodScheduleSpec ff =
        fastForwardMissedDates(spec(0, "[]", 1, D(2024, 1, 1), D(2024, 3, 10), -1, 7, 2), today);
    EXPECT_EQ(ff.lastAddDateMs, D(2024, 3, 19).startOfDayMs());
    EXPECT_EQ(ff.periodAddTimes, 7);
    EXPECT_EQ(ff.state, 0);
    // A rule whose end date passed, or whose count was used up during the pause, goes to state 1
    // instead of becoming active.
    const PeriodScheduleSpec ended = fastForwardMissedDates(
        spec(0, "[]", 1, D(2024, 1, 1), D(2024, 3, 10), D(2024, 3, 15).startOfDayMs(), 7, 2), today);
    EXPECT_EQ(ended.state, 1);
    EXPECT_EQ(fastForwardMissedDates(spec(0, "[]", 1, D(2024, 1, 1), D(2024, 3, 10), 7, 7, 2), today).state, 1);
}

TEST(PeriodicSchedule, RecordTimeAndSideData)
{
    const qint64 now = localMs(2024, 3, 20, 15, 42, 10);
    const PeriodExtra none;
    // With no fixed time set, a record for today takes the current moment, and one for an earlier
    // day takes noon.
    EXPECT_EQ(computePeriodicRecordTime(D(2024, 3, 20), none, std::nullopt, now), now);
    EXPECT_EQ(computePeriodicRecordTime(D(2024, 3, 18), none, std::nullopt, now), localMs(2024, 3, 18, 12));

    // The data enables a fixed time but holds none, so the time passed as an argument applies:
    // "8:5" gives 08:05.
    PeriodExtra fixed = PeriodExtra::parse(R"({"rte":true,"keep":[1,2]})");
    EXPECT_EQ(computePeriodicRecordTime(D(2024, 3, 18), fixed, QStringLiteral("8:5"), now), localMs(2024, 3, 18, 8, 5));
    fixed.setRecordTime(QStringLiteral(" 7:30 "));
    EXPECT_EQ(fixed.recordTime(), std::optional<QString>("07:30"));
    // The stored 07:30 now wins over the argument, and also over the current time although the
    // date is today.
    EXPECT_EQ(computePeriodicRecordTime(D(2024, 3, 20), fixed, QStringLiteral("8:5"), now),
              localMs(2024, 3, 20, 7, 30));
    expectFailure([&] { fixed.setRecordTime(QStringLiteral("25:00")); }, FailureCode::validation,
                  "记账时间格式须为 HH:mm");
    fixed.setFeeFromTarget(true);
    // The unknown key "keep" survives and new keys are appended. The time is still 07:30, so the
    // refused "25:00" did not overwrite it.
    EXPECT_EQ(fixed.encode(), std::optional<QString>(R"({"rte":true,"keep":[1,2],"rt":"07:30","fee_from":1})"));
    // A blank time removes the key rather than storing an empty string.
    fixed.setRecordTime(QStringLiteral("  "));
    EXPECT_EQ(fixed.encode(), std::optional<QString>(R"({"rte":true,"keep":[1,2],"fee_from":1})"));

    // This flag is read from true or the number 1 but not from the string "1", whereas rte does
    // not accept 1.
    EXPECT_TRUE(PeriodExtra::parse(R"({"fee_from":true})").feeFromTarget());
    EXPECT_TRUE(PeriodExtra::parse(R"({"fee_from":1})").feeFromTarget());
    EXPECT_FALSE(PeriodExtra::parse(R"({"fee_from":"1"})").feeFromTarget());
    EXPECT_FALSE(PeriodExtra::parse(R"({"rte":1})").recordTimeEnabled());
    EXPECT_EQ(PeriodExtra::parse(std::nullopt).encode(), std::nullopt);
    EXPECT_EQ(PeriodExtra::parse(QStringLiteral("  ")).encode(), std::nullopt);
    // Malformed extra data is reported as corrupt, unlike malformed token JSON, which gives an
    // empty list.
    expectFailure([] { PeriodExtra::parse(QStringLiteral("[1]")); }, FailureCode::corruptData,
                  "周期记账附加信息格式损坏");
    expectFailure([] { PeriodExtra::parse(QStringLiteral("{bad")); }, FailureCode::corruptData,
                  "周期记账附加信息格式损坏");

    EXPECT_EQ(parseHourMinute(QStringLiteral("8:5")), (std::optional<std::pair<int, int>>({8, 5})));
    EXPECT_EQ(parseHourMinute(QStringLiteral("24:00")), std::nullopt);
    EXPECT_EQ(parseHourMinute(QStringLiteral("123:00")), std::nullopt);
    // The first character is a full-width digit. Qt's isDigit() accepts such characters, so the
    // parser has to be limited to ASCII.
    EXPECT_EQ(parseHourMinute(QString::fromUtf8("８:00")), std::nullopt);
    EXPECT_EQ(formatHourMinute(7, 5), "07:05");
}

TEST(PeriodicSchedule, TagTokensAndCycleSummaries)
{
    // Tags keep the order of their first appearance and are not sorted, as "3,1" below shows too.
    EXPECT_EQ(parsePeriodTagTokens(QStringLiteral(" a , b,, a ")), QStringList({"a", "b"}));
    EXPECT_EQ(parsePeriodTagTokens(std::nullopt), QStringList());
    EXPECT_EQ(encodePeriodTagTokens({}), std::nullopt);
    EXPECT_EQ(encodePeriodTagTokens({" 3", "1", "3", ""}), std::optional<QString>("3,1"));

    // The frequency comes first here and the type second, the reverse of clampFrequency. A
    // frequency of 1 leaves the number out of the text.
    EXPECT_EQ(formatPeriodCycleSummary(1, 0, "[]"), "每天");
    EXPECT_EQ(formatPeriodCycleSummary(3, 0, "[]"), "每 3 天");
    EXPECT_EQ(formatPeriodCycleSummary(2, 1, R"(["5","1"])"), "每 2 周 周一、周五");
    EXPECT_EQ(formatPeriodCycleSummary(1, 2, R"(["-12","15"])"), "每月 15日、月末");
    EXPECT_EQ(formatPeriodCycleSummary(2, 2, "[]"), "每 2 个月");
    EXPECT_EQ(formatPeriodCycleSummary(1, 3, R"(["12-25"])"), "每年 12-25");
}
