/*
 * Pins the rules that decide whether a cloud request may be made, when an automatic run is due and
 * how long to wait after a failure. Paths are split and checked, HTTP headers become millisecond
 * values, trigger switches are combined with the time of the last run, and each failure turns one
 * backoff state into the next. Rules that depend on the current time take it as an argument, so
 * the tests can sit exactly on a boundary without waiting. Most tests are tables whose rows are
 * independent; only the backoff tests carry a state from one call to the next.
 */
#include "domain/sync/cloud_sync_rules.h"

#include "support/failure_expect.h"

#include <gtest/gtest.h>

namespace zm::sync {
namespace {

TEST(CloudSyncRulesTest, RelativePathsBecomeSegmentsOrFailBeforeAnyRequest)
{
    // Outer blanks are trimmed and empty segments dropped, so leading, doubled and trailing
    // slashes make no difference.
    EXPECT_EQ(validateCloudRelativeSegments(QStringLiteral(" /sync//head.json/ ")),
              (QStringList{QStringLiteral("sync"), QStringLiteral("head.json")}));
    // Segments come back as plain text: a percent sign is neither decoded nor escaped here, and
    // inner blanks and non-ASCII characters stay.
    EXPECT_EQ(validateCloudRelativeSegments(QStringLiteral("a%b/中文 x")),
              (QStringList{QStringLiteral("a%b"), QStringLiteral("中文 x")}));

    struct Case {
        QString path;
        QString message;
    };
    // Dot segments get the out-of-bounds message, a backslash or NUL the illegal-path message, and
    // a path with no segments left the empty-path message. The first two repeat the path as it was
    // given, NUL included.
    const std::vector<Case> refused{
        {QStringLiteral("sync/../x"), QStringLiteral("云端路径禁止越界访问：sync/../x")},
        {QStringLiteral("./a"), QStringLiteral("云端路径禁止越界访问：./a")},
        {QStringLiteral("a\\b"), QStringLiteral("非法的云端相对路径：a\\b")},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"),
         QStringLiteral("非法的云端相对路径：a") + QChar(0) + QStringLiteral("b")},
        {QString(), QStringLiteral("云端文件路径不能为空")},
        {QStringLiteral("///"), QStringLiteral("云端文件路径不能为空")},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.path.toStdString());
        test::expectFailure([&] { validateCloudRelativeSegments(c.path); }, FailureCode::validation, c.message);
    }
    // A listing may name the root.
    EXPECT_TRUE(validateCloudRelativeSegments(QString(), true).isEmpty());
    EXPECT_TRUE(validateCloudRelativeSegments(QStringLiteral("///"), true).isEmpty());
    // Allowing an empty path does not relax the other checks: a/.. is refused although it would
    // resolve to the root.
    EXPECT_FAILURE(validateCloudRelativeSegments(QStringLiteral("a/.."), true), validation,
                   "云端路径禁止越界访问：a/..");
}

TEST(CloudSyncRulesTest, RetryAfterSecondsAndDatesAreBoundedDelays)
{
    const qint64 now = 784111777000; // Sun, 06 Nov 1994 08:49:37 GMT
    struct Case {
        std::optional<QString> value;
        std::optional<qint64> want;
    };
    // Delays are held between 1000 ms and 86400000 ms, one day. Zero, negative and past values
    // give the minimum; a number too large for 64 bits gives the maximum instead of being dropped
    // as unreadable. Dates are measured from now: 08:50:07 is 30 seconds after 08:49:37, so 30000,
    // while a date two days ahead is cut to one day. Absent, blank or unreadable text gives no
    // delay.
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt},
        {QStringLiteral("  "), std::nullopt},
        {QStringLiteral("0"), 1000},
        {QStringLiteral("-5"), 1000},
        {QStringLiteral("+7"), 7000},
        {QStringLiteral("120"), 120000},
        {QStringLiteral("100000"), 86400000},
        {QStringLiteral("99999999999999999999999"), 86400000},
        {QStringLiteral("Sun, 06 Nov 1994 08:49:30 GMT"), 1000},
        {QStringLiteral("Tue, 08 Nov 1994 08:49:37 GMT"), 86400000},
        {QStringLiteral("Sun, 06 Nov 1994 08:50:07 GMT"), 30000},
        {QStringLiteral("soon"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(parseHttpRetryAfterMs(c.value, now), c.want);
    }
}

TEST(CloudSyncRulesTest, DateHeadersReadImfFixdateAndIso8601)
{
    struct Case {
        QString value;
        std::optional<qint64> want;
    };
    // A day past the end of the month rolls over: 31 Nov is read as 1 Dec, 25 days after 6 Nov.
    // The epoch itself yields no value, so a caller cannot receive 0 as a date. The row without an
    // offset matches only when the process runs in a UTC+8 zone, since 16:49:37 there is 08:49:37
    // UTC.
    const std::vector<Case> cases{
        {QStringLiteral("Sun, 06 Nov 1994 08:49:37 GMT"), 784111777000},
        {QStringLiteral(" Xyz,6 nov 1994 08:49:37 GMT "), 784111777000}, // weekday not looked at, month any case
        {QStringLiteral("Sun, 06 Nov 1994 08:49:37 gmt"), std::nullopt},
        {QStringLiteral("Sun, 06 Foo 1994 08:49:37 GMT"), std::nullopt},
        {QStringLiteral("Sun, 31 Nov 1994 08:49:37 GMT"), 784111777000 + 25LL * 86400000}, // carries over
        {QStringLiteral("1970-01-01T00:00:00Z"), std::nullopt},
        {QStringLiteral("1994-11-06T08:49:37Z"), 784111777000},
        {QStringLiteral("1994-11-06 08:49:37.250Z"), 784111777250},
        {QStringLiteral("19941106T084937Z"), 784111777000},
        {QStringLiteral("1994-11-06T16:49:37+08:00"), 784111777000},
        {QStringLiteral("1994-11-06T16:49:37"), 784111777000}, // local time, TZ=Asia/Shanghai
        {QStringLiteral(""), std::nullopt},
        {QStringLiteral("yesterday"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        EXPECT_EQ(parseHttpDateHeaderMs(c.value), c.want);
    }
}

// ---- automatic cloud sync ----

CloudSyncSettings settingsWith(CloudSyncSettingsChange change)
{
    // Starts from the constructor's defaults, so a test names only the switches it cares about.
    return CloudSyncSettings(QStringLiteral("device"), QStringLiteral("本机")).copyWith(change);
}

TEST(AutoTriggerRulesTest, EachSourceFollowsItsSwitchAndSchedulesWaitForTheirInterval)
{
    using S = AutoTriggerSource;
    const qint64 now = 1'709'593'689'000;
    const qint64 minute = 60000;
    const LocalAutoBackupPolicy localStartup = LocalAutoBackupPolicy().copyWith({.backupOnStartup = true});
    const LocalAutoBackupPolicy localSchedule = LocalAutoBackupPolicy().copyWith({.backupOnSchedule = true});
    const CloudSyncSettings startup = settingsWith({.backend = CloudBackendType::webdav, .syncOnStartup = true});
    const CloudSyncSettings hourly =
        settingsWith({.backend = CloudBackendType::webdav, .scheduleIntervalMinutes = 60, .syncOnSchedule = true});
    // Every trigger is on but no backend is chosen, which shows below that the backend check
    // overrides the switches. Designated initialisers must follow the declaration order of the
    // members, so a new one cannot be added just anywhere.
    const CloudSyncSettings everythingButNone = settingsWith({.backend = CloudBackendType::none,
                                                              .syncOnExit = true,
                                                              .syncOnIdle = true,
                                                              .syncOnSchedule = true,
                                                              .syncOnStartup = true});
    // The rule is stored as a call and run in the loop below. The lambdas capture by reference, so
    // the policies and settings above must outlive the table.
    struct Case {
        const char* name;
        std::function<bool()> rule;
        bool expected;
    };
    // Both intervals are inclusive: a local run is due at exactly 360 minutes and an hourly cloud
    // run at exactly 60, but not one minute earlier. Window focus shares the startup switch, and
    // for the cloud it ignores the last check, so one minute after a check it still runs. A
    // schedule with no earlier check is due at once.
    const std::vector<Case> cases{
        {"local focus follows backupOnStartup",
         [&] { return shouldRunLocalAutoBackupForTrigger(std::nullopt, true, now, localStartup, S::windowFocus); },
         true},
        {"local schedule 359 min after the last backup",
         [&] { return shouldRunLocalAutoBackupForTrigger(now - 359 * minute, true, now, localSchedule, S::schedule); },
         false},
        {"local schedule 360 min after the last backup",
         [&] { return shouldRunLocalAutoBackupForTrigger(now - 360 * minute, true, now, localSchedule, S::schedule); },
         true},
        {"cloud focus follows syncOnStartup", [&] { return isCloudTriggerEnabled(startup, S::windowFocus); }, true},
        {"cloud startup follows syncOnStartup", [&] { return isCloudTriggerEnabled(startup, S::startup); }, true},
        {"cloud idle is off", [&] { return isCloudTriggerEnabled(startup, S::idleAfterChange); }, false},
        {"cloud focus unconfigured",
         [&] { return shouldRunCloudAutoSyncForTrigger(false, std::nullopt, now, startup, S::windowFocus); }, false},
        {"cloud schedule without a check record",
         [&] { return shouldRunCloudAutoSyncForTrigger(true, std::nullopt, now, hourly, S::schedule); }, true},
        {"cloud schedule 59 min after the check",
         [&] { return shouldRunCloudAutoSyncForTrigger(true, now - 59 * minute, now, hourly, S::schedule); }, false},
        {"cloud schedule 60 min after the check",
         [&] { return shouldRunCloudAutoSyncForTrigger(true, now - 60 * minute, now, hourly, S::schedule); }, true},
        {"cloud focus ignores the check record",
         [&] { return shouldRunCloudAutoSyncForTrigger(true, now - minute, now, startup, S::windowFocus); }, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.rule(), c.expected) << c.name;
    // The second check passes configured as true and no earlier check, so only the missing backend
    // can hold the run back.
    for (S source : {S::startup, S::windowFocus, S::idleAfterChange, S::schedule, S::exit}) {
        EXPECT_FALSE(isCloudTriggerEnabled(everythingButNone, source)) << int(source);
        EXPECT_FALSE(shouldRunCloudAutoSyncForTrigger(true, std::nullopt, now, everythingButNone, source));
    }
}

TEST(SyncBackoffRuleTest, TransientFailuresDoubleTheirDelayWithJitterAndRetryAfter)
{
    const qint64 now = 1'000'000;
    const Failure unavailable(FailureCode::remoteUnavailable, QStringLiteral("网络不可用"));
    SyncBackoffState state;
    std::vector<qint64> delays;
    for (int i = 0; i < 3; ++i) {
        // Each result is fed into the next call, because the delay grows with the failure count
        // held in the state: 30000, then 60000, then 120000.
        state = evaluateSyncFailureBackoff(unavailable, 0, now, state, std::nullopt);
        delays.push_back(*state.nextRetryAtMs - now);
    }
    EXPECT_EQ(delays, (std::vector<qint64>{30000, 60000, 120000}));
    EXPECT_EQ(state, (SyncBackoffState{3, 0, now + 120000, false, QStringLiteral("网络不可用")}));

    struct Case {
        const char* name;
        Failure failure;
        int jitter;
        qint64 earlierFailures;
        std::optional<qint64> retryAfter;
        qint64 expectedDelay;
    };
    const Failure storage(FailureCode::storageUnavailable, QStringLiteral("存储不可用"));
    const Failure skewed(FailureCode::validation, QStringLiteral("S3 错误 RequestTimeTooSkewed"));
    const Failure skewedChinese(FailureCode::conflict, QStringLiteral("设备时钟偏差过大"));
    const Failure skewedEnglish(FailureCode::authRequired, QStringLiteral("403 Clock Skew too large"));
    // The base delay is 30000 ms doubled per earlier failure and capped at 3600000. The seventh
    // gives 30000 * 64 = 1920000; the eighth would give 3840000 and is capped. Jitter is in
    // thousandths, clamped to 0..200 and added after the cap, so the longest jittered delay here
    // is 3600000 * 1.2 = 4320000. A server's retry-after can only lengthen the wait. Clock skew is
    // recognised by the message and handled as transient even under codes that would otherwise
    // pause or be ignored.
    const std::vector<Case> cases{
        {"jitter 200 on the first", unavailable, 200, 0, std::nullopt, 36000},
        {"jitter above 200 is clamped", unavailable, 900, 0, std::nullopt, 36000},
        {"negative jitter is clamped", unavailable, -5, 0, std::nullopt, 30000},
        {"retry-after longer than the delay", unavailable, 0, 0, 90000, 90000},
        {"retry-after shorter than the delay", unavailable, 0, 2, 1000, 120000},
        {"seventh in a row", storage, 0, 6, std::nullopt, 1920000},
        {"eighth in a row", storage, 0, 7, std::nullopt, 3600000},
        {"twentieth in a row", storage, 0, 19, std::nullopt, 3600000},
        {"eighth with full jitter", storage, 200, 7, std::nullopt, 4320000},
        {"RequestTimeTooSkewed whatever the code", skewed, 0, 0, std::nullopt, 30000},
        {"时钟偏差 whatever the code", skewedChinese, 0, 1, std::nullopt, 60000},
        {"clock skew beats a 403", skewedEnglish, 0, 0, std::nullopt, 30000},
    };
    for (const Case& c : cases) {
        // Starts with one auth failure on record, to show that a transient failure resets that
        // count to 0.
        const SyncBackoffState before{c.earlierFailures, 1, std::nullopt, false, std::nullopt};
        const SyncBackoffState after = evaluateSyncFailureBackoff(c.failure, c.jitter, now, before, c.retryAfter);
        EXPECT_EQ(after.nextRetryAtMs, std::optional<qint64>(now + c.expectedDelay)) << c.name;
        EXPECT_EQ(after.consecutiveFailures, c.earlierFailures + 1) << c.name;
        EXPECT_EQ(after.authFailures, 0) << c.name;
        EXPECT_FALSE(after.paused) << c.name;
        EXPECT_EQ(after.lastError, c.failure.message()) << c.name;
    }
}

TEST(SyncBackoffRuleTest, AuthFailuresPauseExceptAFirstBare403AndOtherCodesChangeNothing)
{
    const qint64 now = 5'000'000;
    const SyncBackoffState initial;
    const Failure unauthorized(FailureCode::authRequired, QStringLiteral("WebDAV 认证失败（401）"));
    // A 401 pauses at once: there is no retry time, and the transient count stays 0.
    EXPECT_EQ(evaluateSyncFailureBackoff(unauthorized, 100, now, initial, std::nullopt),
              (SyncBackoffState{0, 1, std::nullopt, true, unauthorized.message()}));
    // Wording that points at wrong credentials pauses on the first failure, even when the message
    // also contains 403.
    for (const char* sign : {"403 InvalidAccessKeyId", "403 SignatureDoesNotMatch", "密码错误"}) {
        const Failure f(FailureCode::authRequired, QString::fromUtf8(sign));
        EXPECT_TRUE(evaluateSyncFailureBackoff(f, 0, now, initial, std::nullopt).paused) << sign;
    }

    const Failure forbidden(FailureCode::authRequired, QStringLiteral("访问被拒绝（403）"));
    // A first 403 without such wording gets one retry after a fixed 30000 ms. The jitter of 200
    // has no effect here; it would have made 36000.
    const SyncBackoffState first = evaluateSyncFailureBackoff(forbidden, 200, now, initial, std::nullopt);
    EXPECT_EQ(first, (SyncBackoffState{1, 1, now + 30000, false, forbidden.message()}));
    // As with transient failures, the longer of retry-after and the fixed delay wins.
    EXPECT_EQ(evaluateSyncFailureBackoff(forbidden, 0, now, initial, 45000).nextRetryAtMs, now + 45000);
    EXPECT_EQ(evaluateSyncFailureBackoff(forbidden, 0, now, initial, 1000).nextRetryAtMs, now + 30000);
    // The auth failure already counted in the state turns the same 403 into a pause and clears the
    // retry time. The transient count stays at 1.
    EXPECT_EQ(evaluateSyncFailureBackoff(forbidden, 0, now + 30000, first, std::nullopt),
              (SyncBackoffState{1, 2, std::nullopt, true, forbidden.message()}));

    const SyncBackoffState waiting{2, 0, now + 60000, false, QStringLiteral("网络不可用")};
    // Waiting cannot cure these failures, so the state comes back whole: the pending retry time,
    // the counts and even the last error are kept.
    for (FailureCode code : {FailureCode::validation, FailureCode::conflict, FailureCode::corruptData,
                             FailureCode::storageFull, FailureCode::upgradeRequired}) {
        const Failure f(code, QStringLiteral("别的错误"));
        EXPECT_EQ(evaluateSyncFailureBackoff(f, 0, now, waiting, std::nullopt), waiting)
            << failureCodeName(code).toStdString();
    }
    // The retry time itself is no longer blocked; the wait ends exactly at now + 60000.
    EXPECT_TRUE(waiting.blocksAt(now + 59999));
    EXPECT_FALSE(waiting.blocksAt(now + 60000));
    // A pause blocks without any retry time, so time alone does not end it.
    EXPECT_TRUE((SyncBackoffState{0, 1, std::nullopt, true, std::nullopt}).blocksAt(now));
    EXPECT_FALSE(initial.blocksAt(now));
}

} // namespace
} // namespace zm::sync
