/*
 * Checks the value types behind reminders: a time of day, a reminder item, the due-reminder
 * settings and the scheduled notification handed to the platform. Two attitudes are tested side by
 * side. Stored data is read leniently and falls back to defaults, whereas constructors and
 * validation calls throw a Failure whose exact message is compared through expectValidation. Fire
 * times follow the local wall clock, so some tests switch the time zone for the length of a scope.
 */
#include "domain/reminder/reminder_rules.h"

#include "support/local_time.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::reminder;
using zm::test::localDt;
using zm::test::localMs;

namespace {

// Passes when f throws a Failure with the validation code and exactly this message. A call that
// returns normally is reported as a test failure, and an exception of another type is not caught
// here.
template <typename F>
void expectValidation(F&& f, const QString& message)
{
    try {
        f();
        ADD_FAILURE() << "expected " << message.toStdString();
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.code(), FailureCode::validation);
        EXPECT_EQ(failure.message(), message);
    }
}

} // namespace

TEST(ReminderTime, StoredValuesAndLimits)
{
    // Stored values from 0 to 1439 are minutes of the day; from 1440 on they are read as
    // milliseconds since the epoch, of which the local time of day is kept.
    EXPECT_EQ(ReminderTime::normalizeStored(0).hhmm(), "00:00");
    EXPECT_EQ(ReminderTime::normalizeStored(1439).hhmm(), "23:59");
    // 1440 is an instant: 1.44 s after the epoch is 08:00 in UTC+8
    EXPECT_EQ(ReminderTime::normalizeStored(1440).hhmm(), "08:00");
    const qint64 instant = 1700000000000LL;
    // The expected time is worked out in the local zone, so this check holds wherever the test
    // runs.
    const QTime t = QDateTime::fromMSecsSinceEpoch(instant, Qt::LocalTime).time();
    EXPECT_EQ(ReminderTime::normalizeStored(instant), ReminderTime(t.hour(), t.minute()));
    {
        // The same 1440 is 19:00 on the evening before in a zone five hours behind UTC. The inner
        // block puts the former zone back before the checks that follow.
        zm::test::ScopedTimeZone tz("America/New_York");
        EXPECT_EQ(ReminderTime::normalizeStored(1440).hhmm(), "19:00");
    }
    // Unlike normalizeStored, fromMinuteOfDay does not take 1440 for an instant: it is one past
    // the last minute and is refused.
    expectValidation([] { ReminderTime::fromMinuteOfDay(-1); }, "提醒时间无效");
    expectValidation([] { ReminderTime::fromMinuteOfDay(1440); }, "提醒时间无效");
    expectValidation([] { ReminderTime(24, 0); }, "提醒时间无效");
    expectValidation([] { ReminderTime(0, 60); }, "提醒时间无效");
    EXPECT_EQ(ReminderTime(21, 30).dailyLabel(), "每天 21:30");
    EXPECT_LT(ReminderTime(8, 0).compareTo(ReminderTime(8, 1)), 0);
}

TEST(ReminderItem, TipsSortingAndDuplicates)
{
    // 1290 is 21 × 60 + 30, hence 21:30 in the body.
    const ReminderItem trimmed = ReminderItem::fromStored(1, 1290, QStringLiteral("  记一笔  "));
    EXPECT_EQ(trimmed.tip(), "记一笔");
    EXPECT_EQ(trimmed.displayTip(), "记一笔");
    EXPECT_EQ(trimmed.notificationBody(), "每天 21:30 · 点击记一笔");
    // A missing tip and one of blanks end up the same: the stored tip is empty and the display
    // text falls back to a default.
    for (const std::optional<QString>& tip : {std::optional<QString>(), std::optional<QString>("   ")}) {
        const ReminderItem item = ReminderItem::fromStored(2, 540, tip);
        EXPECT_EQ(item.tip(), "");
        EXPECT_EQ(item.displayTip(), "是时候来记账啦！");
    }

    // Sorted by time, then by id: 2 comes before 5 at 08:00, and id 1 goes last because its time
    // is later.
    const std::vector<ReminderItem> items{
        {5, ReminderTime(8, 0), ""}, {2, ReminderTime(8, 0), ""}, {1, ReminderTime(21, 0), ""}};
    const auto sorted = sortReminderItems(items);
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0].id(), 2);
    EXPECT_EQ(sorted[1].id(), 5);
    EXPECT_EQ(sorted[2].id(), 1);

    const std::vector<ReminderItem> one{{7, ReminderTime(9, 0), ""}};
    // The last argument names an item to ignore, so an item can be saved again with its own time
    // unchanged. Without it the same time counts as a duplicate.
    EXPECT_NO_THROW(validateNoDuplicateReminderTime(one, ReminderTime(9, 0), 7));
    expectValidation([&] { validateNoDuplicateReminderTime(one, ReminderTime(9, 0)); }, "不能重复创建提醒时间");
    EXPECT_NO_THROW(validateNoDuplicateReminderTime(one, ReminderTime(9, 1)));
}

TEST(DueReminderSettings, LenientParseAndDocument)
{
    const DueReminderSettings defaults;
    for (const char* text : {"", "  ", "[1,2]", "not json", "42"})
        EXPECT_EQ(DueReminderSettings::parse(QString::fromUtf8(text)), defaults) << text;
    EXPECT_EQ(DueReminderSettings::parse(std::nullopt), defaults);

    struct Case {
        const char* json;
        DueReminderSettings expected;
    };
    // In copyWith an empty argument keeps the old value; the last two are the minute and the
    // advance days. Numbers may come as text with spaces, and 600.9 is cut to 600. For the
    // switches 0 and 1 are accepted, but the text "true" and null leave the default. The
    // unsupported 2 ends as 3, and the out-of-range minute 1440 as 540.
    const Case cases[] = {
        {R"({"advanceDaysMode":2})", defaults.copyWith({}, {}, {}, {}, {}, 3)},
        {R"({"advanceDaysMode":1})", defaults.copyWith({}, {}, {}, {}, {}, 1)},
        {R"({"advanceDaysMode":"0"})", defaults.copyWith({}, {}, {}, {}, {}, 0)},
        {R"({"remindMinuteOfDay":" 600 "})", defaults.copyWith({}, {}, {}, {}, 600, {})},
        {R"({"remindMinuteOfDay":1440})", defaults},
        {R"({"remindMinuteOfDay":600.9})", defaults.copyWith({}, {}, {}, {}, 600, {})},
        {R"({"remindMinuteOfDay":"abc"})", defaults},
        {R"({"creditRepayEnabled":0})", defaults.copyWith(false, {}, {}, {}, {}, {})},
        {R"({"periodicEnabled":1})", defaults.copyWith({}, {}, {}, true, {}, {})},
        {R"({"periodicEnabled":"true"})", defaults},
        {R"({"debtDueEnabled":null})", defaults},
        {R"({"fixedDepositEnabled":false})", defaults.copyWith({}, false, {}, {}, {}, {})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DueReminderSettings::parse(QString::fromUtf8(c.json)), c.expected) << c.json;

    // Compared as exact text, so the order of the keys is fixed as well as their values.
    EXPECT_EQ(
        defaults.encode(),
        R"({"creditRepayEnabled":true,"fixedDepositEnabled":true,"debtDueEnabled":true,"periodicEnabled":false,"remindMinuteOfDay":540,"advanceDaysMode":3})");
    EXPECT_EQ(DueReminderSettings::parse(defaults.encode()), defaults);
    EXPECT_EQ(defaults.scheduleSummaryLabel(), "提前 3 天 · 09:00");
    EXPECT_EQ(defaults.copyWith({}, {}, {}, {}, 1290, 0).scheduleSummaryLabel(), "当天 · 21:30");
    // The advance day comes first and the due day, 0, last; mode 0 has a single entry instead of 0
    // twice.
    EXPECT_EQ(defaults.advanceDayOffsets(), (std::vector<int>{3, 0}));
    EXPECT_EQ(defaults.copyWith({}, {}, {}, {}, {}, 1).advanceDayOffsets(), (std::vector<int>{1, 0}));
    EXPECT_EQ(defaults.copyWith({}, {}, {}, {}, {}, 0).advanceDayOffsets(), (std::vector<int>{0}));
    EXPECT_TRUE(defaults.hasAnyEnabled());
    EXPECT_FALSE(defaults.copyWith(false, false, false, false, {}, {}).hasAnyEnabled());

    // Both values are out of bounds here and the message about the time wins, so the minute is
    // checked before the advance days. Where parse would fall back, validated throws.
    expectValidation([&] { (void)defaults.copyWith({}, {}, {}, {}, 1440, 2).validated(); }, "到期提醒时间无效");
    expectValidation([&] { (void)defaults.copyWith({}, {}, {}, {}, {}, 2).validated(); },
                     "提前提醒天数仅支持到期当天、提前 1 天或提前 3 天");
    EXPECT_EQ(defaults.validated(), defaults);
    EXPECT_EQ(qHash(defaults), qHash(DueReminderSettings{}));
}

TEST(ScheduledReminder, WireFormKindsAndFireTimes)
{
    // Case and outer spaces are ignored, and an unknown key counts as daily.
    EXPECT_EQ(scheduledReminderKindFromWireKey(" ONCE "), ScheduledReminderKind::once);
    EXPECT_EQ(scheduledReminderKindFromWireKey("weekly"), ScheduledReminderKind::daily);
    EXPECT_EQ(scheduledReminderKindFromWireKey(""), ScheduledReminderKind::daily);

    const ScheduledReminder daily = ScheduledReminder::daily(3, 21, 30, "t", "b", "/record/new");
    const auto dailyMap = daily.toMap();
    ASSERT_EQ(dailyMap.size(), 7u);
    const QStringList order{"id", "kind", "hour", "minute", "title", "body", "route"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(dailyMap[i].first, order[i]);
    EXPECT_EQ(dailyMap[1].second.toString(), "daily");

    const qint64 fire = localMs(2025, 3, 12, 9);
    const ScheduledReminder once = ScheduledReminder::once(99, 9, 0, "t", "b", "/reminders", 2025, 3, 12, fire);
    const auto onceMap = once.toMap();
    // A one-off entry adds year, month, day and the instant after the seven common fields, hence
    // 11.
    ASSERT_EQ(onceMap.size(), 11u);
    EXPECT_EQ(onceMap[7].first, "year");
    EXPECT_EQ(onceMap[10].first, "fireAtEpochMs");
    EXPECT_EQ(onceMap[10].second.toLongLong(), fire);
    EXPECT_EQ(once.kindEnum(), ScheduledReminderKind::once);
    EXPECT_EQ(once.effectiveFireAtEpochMs(0), fire);
    ScheduledReminder noInstant = once;
    // Without the instant the fire time is rebuilt from the date, hour and minute and comes out
    // the same. The two objects still differ, because equality also compares the stored instant.
    noInstant.fireAtEpochMs.reset();
    EXPECT_EQ(noInstant.effectiveFireAtEpochMs(0), fire);
    EXPECT_FALSE(noInstant == once);

    // next fire time: equal is not after; year end rolls over
    EXPECT_EQ(computeNextReminderFireTime(ReminderTime(9, 0), localDt(2025, 3, 12, 9)), localDt(2025, 3, 13, 9));
    EXPECT_EQ(computeNextReminderFireTime(ReminderTime(9, 0), localDt(2025, 3, 12, 8, 59, 59)),
              localDt(2025, 3, 12, 9));
    EXPECT_EQ(computeNextReminderFireTime(ReminderTime(23, 0), localDt(2025, 12, 31, 23, 30)), localDt(2026, 1, 1, 23));

    ScheduledReminder wild = daily;
    wild.hour = 30;
    wild.minute = -5;
    // Out-of-range fields are clamped, not wrapped: hour 30 becomes 23 and minute -5 becomes 0. At
    // 08:00 that is still ahead on the same day.
    EXPECT_EQ(wild.effectiveFireAtEpochMs(localMs(2025, 3, 12, 8)), localMs(2025, 3, 12, 23, 0));
}

TEST(ScheduledReminder, NextFireTimeOverDaylightSaving)
{
    // Clocks go forward in the night to 30 March 2025, so adding 24 hours to 09:00 on the 29th
    // would give 10:00.
    zm::test::ScopedTimeZone tz("Europe/Berlin");
    // the day after the spring change: still 09:00 wall clock
    EXPECT_EQ(computeNextReminderFireTime(ReminderTime(9, 0), localDt(2025, 3, 29, 10)), localDt(2025, 3, 30, 9));
    // 02:30 does not exist on 2025-03-30; the request still fires that day
    const QDateTime gap = computeNextReminderFireTime(ReminderTime(2, 30), localDt(2025, 3, 30, 0, 10));
    // Which clock time replaces the missing 02:30 is left open; the checks ask for a valid time on
    // the right day.
    EXPECT_TRUE(gap.isValid());
    EXPECT_EQ(gap.date(), QDate(2025, 3, 30));
}
