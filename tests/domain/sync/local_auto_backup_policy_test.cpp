// The local automatic-backup policy document and the trigger rules.
#include "domain/sync/local_auto_backup_policy.h"

#include <gtest/gtest.h>

namespace zm::sync {
namespace {

TEST(LocalAutoBackupPolicyTest, StoredTextsResolveLenientlyWithClampedIntegers)
{
    // Every trigger is off by default, so a missing or unreadable policy starts no backups.
    const LocalAutoBackupPolicy defaults;
    EXPECT_FALSE(defaults.backupOnStartup() || defaults.backupOnExit() || defaults.backupOnIdle()
                 || defaults.backupOnSchedule());
    EXPECT_EQ(defaults.idleMinutes(), 5);
    EXPECT_EQ(defaults.scheduleIntervalMinutes(), 360);
    EXPECT_EQ(defaults.keepCount(), 10);

    // An absent text stands for a policy that was never stored, as distinct from a blank one; both
    // must give the defaults.
    struct Case {
        std::optional<QString> text;
        LocalAutoBackupPolicy expected;
    };
    // Whole numbers outside the range are pulled to the nearest limit: keep_count 0 becomes 1 and
    // 500 becomes 200, and an interval of 99999 becomes 10080 minutes, which is seven days. A
    // number of the wrong kind, such as 2.5 or "60", falls back to that field's default instead. A
    // null flag reads as its default and leaves the other fields in force, so keep_count 3
    // survives there.
    const std::vector<Case> cases{
        {std::nullopt, defaults},
        {QStringLiteral("   "), defaults},
        {QStringLiteral("{}"), defaults},
        {QStringLiteral("not json"), defaults},
        {QStringLiteral("[1,2]"), defaults},
        {QStringLiteral("{\"keep_count\":0}"), defaults.copyWith({.keepCount = 1})},
        {QStringLiteral("{\"keep_count\":500}"), defaults.copyWith({.keepCount = 200})},
        {QStringLiteral("{\"idle_minutes\":2.5}"), defaults},
        {QStringLiteral("{\"idle_minutes\":0,\"schedule_interval_minutes\":99999}"),
         defaults.copyWith({.idleMinutes = 1, .scheduleIntervalMinutes = 10080})},
        {QStringLiteral("{\"schedule_interval_minutes\":\"60\"}"), defaults},
        // A flag of the wrong type makes the whole object unreadable.
        {QStringLiteral("{\"backup_on_exit\":\"yes\",\"keep_count\":3}"), defaults},
        {QStringLiteral("{\"backup_on_exit\":null,\"backup_on_idle\":true,\"keep_count\":3}"),
         defaults.copyWith({.backupOnIdle = true, .keepCount = 3})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(resolveLocalAutoBackupPolicy(c.text), c.expected);
    }
}

TEST(LocalAutoBackupPolicyTest, JsonKeepsTheSevenKeysInOrderAndRoundTrips)
{
    // The arguments follow the key order of the JSON, with each minute value right after the
    // switch it belongs to: idle, 7, schedule, 90. Swapping two of them would still compile, as
    // bool and integer convert to each other.
    const LocalAutoBackupPolicy policy(true, false, true, 7, true, 90, 4);
    // The text is compared exactly, so key order and the absence of blanks are part of the stored
    // form.
    EXPECT_EQ(policy.toJsonText(),
              QStringLiteral("{\"backup_on_startup\":true,\"backup_on_exit\":false,\"backup_on_idle\":true,"
                             "\"idle_minutes\":7,\"backup_on_schedule\":true,\"schedule_interval_minutes\":90,"
                             "\"keep_count\":4}"));
    EXPECT_EQ(resolveLocalAutoBackupPolicy(policy.toJsonText()), policy);
    // The constructor clamps as reading does.
    EXPECT_EQ(LocalAutoBackupPolicy(false, false, false, -3, false, 1, 9999).keepCount(), 200);
    // The lower limits differ: idle minutes rise from -3 to 1, while the schedule interval rises
    // from 1 to 5.
    EXPECT_EQ(LocalAutoBackupPolicy(false, false, false, -3, false, 1, 9999).idleMinutes(), 1);
    EXPECT_EQ(LocalAutoBackupPolicy(false, false, false, -3, false, 1, 9999).scheduleIntervalMinutes(), 5);
}

TEST(LocalAutoBackupPolicyTest, TriggersFollowTheirSwitchAndTheScheduleWaitsForItsInterval)
{
    using S = AutoTriggerSource;
    // copyWith changes the named fields and keeps the rest, so a single switch is on here.
    const LocalAutoBackupPolicy onlyStartup = LocalAutoBackupPolicy().copyWith({.backupOnStartup = true});
    EXPECT_TRUE(isLocalTriggerEnabled(onlyStartup, S::startup));
    // Window focus has no switch of its own; it follows the startup switch.
    EXPECT_TRUE(isLocalTriggerEnabled(onlyStartup, S::windowFocus));
    EXPECT_FALSE(isLocalTriggerEnabled(onlyStartup, S::idleAfterChange));
    EXPECT_FALSE(isLocalTriggerEnabled(onlyStartup, S::schedule));
    EXPECT_FALSE(isLocalTriggerEnabled(onlyStartup, S::exit));
    const LocalAutoBackupPolicy others =
        LocalAutoBackupPolicy().copyWith({.backupOnExit = true, .backupOnIdle = true, .backupOnSchedule = true});
    for (S source : {S::idleAfterChange, S::schedule, S::exit})
        EXPECT_TRUE(isLocalTriggerEnabled(others, source));
    // Every other switch is on, yet focus stays disabled because startup is off.
    EXPECT_FALSE(isLocalTriggerEnabled(others, S::windowFocus));

    // All times are in milliseconds; one minute is 60000, and the intervals below are counted back
    // from this moment.
    const qint64 now = 1'000'000'000;
    const qint64 minute = 60000;
    struct Case {
        const char* name;
        std::optional<qint64> last;
        bool changed;
        S source;
        bool expected;
    };
    // The policy "others" uses the default interval of 360 minutes. A last run 359 minutes ago is
    // too recent, while exactly 360 is due, so the limit is inclusive. A schedule that has never
    // run is due at once. Idle backups ignore the time since the last run: one minute is enough.
    // Unchanged data stops both idle and scheduled runs.
    const Case cases[] = {
        {"focus, changed", std::nullopt, true, S::windowFocus, false},
        {"idle, changed", now - minute, true, S::idleAfterChange, true},
        {"idle, unchanged", now - minute, false, S::idleAfterChange, false},
        {"schedule 359 min", now - 359 * minute, true, S::schedule, false},
        {"schedule 360 min", now - 360 * minute, true, S::schedule, true},
        {"schedule never", std::nullopt, true, S::schedule, true},
        {"schedule unchanged", std::nullopt, false, S::schedule, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shouldRunLocalAutoBackupForTrigger(c.last, c.changed, now, others, c.source), c.expected) << c.name;
    // The counterpart of the first case: with the startup switch on, the same focus event does
    // run.
    EXPECT_TRUE(shouldRunLocalAutoBackupForTrigger(std::nullopt, true, now, onlyStartup, S::windowFocus));
}

} // namespace
} // namespace zm::sync
