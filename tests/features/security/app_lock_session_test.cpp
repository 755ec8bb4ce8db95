// The lock session over a database file and a fixed clock: when it locks,
// when it unlocks, what every evaluation answers and who hears an unlock.
#include "features/security/app_lock_providers.h"

#include "data/db/preferences.h"
#include "features/framework/screen_inputs.h"
#include "support/failure_expect.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::security;
using settings::AppLockConfig;
namespace {

// The lock clock and the database clock both start here, and tests move them by adding
// milliseconds.
constexpr qint64 kStart = 1'767'225'600'000;

// The controller is a raw pointer that the fixture owns. A test that starts a second session must
// delete the first one itself.
class AppLockSessionTest : public ::testing::Test {
protected:
    AppLockSessionTest()
    {
        fw::ScreenInputs::injectDatabase(&container, database);
        // The clock captures the shared pointer by copy, so it reads the current value at each
        // call and does not depend on the fixture's own member staying alive.
        container.setState(appLockClockProvider, LockClock([n = now] { return *n; }));
    }
    ~AppLockSessionTest() override
    {
        // The controller works on the container, so it goes first. Then the container can fall
        // idle, and after that the database closes.
        delete controller;
        waitUntil([&] { return container.isIdle(); });
        await(database->close());
    }

    // The text is written unchecked, so a test can also store a row that doesn't parse.
    void store(const QString& text)
    {
        await(database->write([text](db::Connection& c) { db::writePreference(c, db::prefs::appLockConfig, text); }));
    }
    // A configured lock of PIN "1234" with this delay, stored directly.
    void storeLock(int timeoutSeconds)
    {
        store(settings::createConfiguredAppLock(QStringLiteral("1234"), timeoutSeconds, false, *now).encode());
    }
    AppLockSessionController& start()
    {
        controller = new AppLockSessionController(&container);
        return *controller;
    }
    // Starts the session and waits until it has seen the configuration.
    AppLockSessionController& started()
    {
        AppLockSessionController& s = start();
        // This flag rises once a configuration has been seen, including one without a lock, so the
        // wait ends in both cases.
        EXPECT_TRUE(waitUntil([&] { return s.state().initializedColdStart; }));
        return s;
    }
    void settle()
    {
        // Used where nothing more should happen. The short limit bounds the wait, and the result
        // is ignored.
        waitUntil([&] { return container.isIdle(); }, 200);
    }

    TempDir dir;
    std::shared_ptr<qint64> now = std::make_shared<qint64>(kStart);
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("session.sqlite")),
                                                                     db::DatabaseOptions{[n = now] { return *n; }, {}});
    fw::ProviderContainer container;
    AppLockSessionController* controller = nullptr;
};

TEST_F(AppLockSessionTest, AConfiguredLockCountsAsLockedBeforeTheStreamDelivers)
{
    storeLock(0);
    AppLockSessionController& s = start();
    EXPECT_FALSE(s.state().initializedColdStart);
    // Before the configuration arrives the plain answer is locked, so content can't show during
    // the start. The variant below says that it doesn't know yet, and the awaited ones wait for
    // the real answer.
    EXPECT_TRUE(s.evaluateEffectiveLocked());
    EXPECT_FALSE(s.evaluateEffectiveLockedNow().has_value());
    EXPECT_TRUE(await(s.evaluateEffectiveLockedAsync()));
    EXPECT_TRUE(await(s.evaluateEffectiveLockedOrAsync()));
    ASSERT_TRUE(waitUntil([&] { return s.state().initializedColdStart; }));
    EXPECT_TRUE(s.state().isLocked);
}

TEST_F(AppLockSessionTest, NoLockIsUnlockedAndBackgroundChangesNothing)
{
    AppLockSessionController& s = started();
    EXPECT_FALSE(s.evaluateEffectiveLocked());
    EXPECT_FALSE(await(s.evaluateEffectiveLockedAsync()));
    EXPECT_FALSE(await(s.evaluateEffectiveLockedOrAsync()));
    const AppLockSessionState before = s.state();
    s.onAppBackgrounded();
    EXPECT_EQ(s.state(), before);
    // Without a configured lock there would be no PIN to open it again, so locking by hand does
    // nothing.
    s.lockNow();
    EXPECT_FALSE(s.state().isLocked);
}

TEST_F(AppLockSessionTest, BackgroundStaysAgainstTheDelay)
{
    struct Case {
        const char* name;
        int delay;
        // The time passes before the step it stands with, so the steps add up.
        std::vector<std::pair<const char*, qint64>> steps; // "bg", "resume" or "eval" after ms
        bool locked;
    };
    // The delay includes its limit: 59 s stays open and 60 s locks. A negative stay also locks, so
    // setting the clock back doesn't help. With two backgrounds, 30 + 30 = 60 s counts from the
    // first; counted from the second, it would be 30 s and stay open.
    const std::vector<Case> cases{
        {"delay 0 locks on background", 0, {{"bg", 0}}, true},
        {"back after 59 s", 60, {{"bg", 0}, {"resume", 59000}}, false},
        {"back after 60 s", 60, {{"bg", 0}, {"resume", 60000}}, true},
        {"evaluated in the background after 60 s", 60, {{"bg", 0}, {"eval", 60000}}, true},
        {"clock set back", 60, {{"bg", 0}, {"resume", -5000}}, true},
        {"two backgrounds keep the first time", 60, {{"bg", 0}, {"bg", 30000}, {"resume", 30000}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeLock(c.delay);
        // The previous session ends before the clock is reset and before the next one starts on
        // the same container.
        delete controller;
        *now = kStart;
        AppLockSessionController& s = started();
        // A configured lock always starts locked in this loop, whatever its delay, so each case
        // has to unlock before its steps.
        ASSERT_TRUE(s.state().isLocked);
        // Unlock first, with the right PIN.
        EXPECT_TRUE(await(s.unlockWithPin(QStringLiteral("1234"))).unlocked);
        ASSERT_FALSE(s.state().isLocked);
        for (const auto& [what, ms] : c.steps) {
            *now += ms;
            if (QByteArray(what) == "bg")
                s.onAppBackgrounded();
            else if (QByteArray(what) == "resume")
                s.onAppResumed();
            else
                s.evaluateEffectiveLocked();
        }
        // The state is read before the evaluation, because evaluating can itself lock a session
        // whose delay has run out.
        EXPECT_EQ(s.state().isLocked, c.locked);
        EXPECT_EQ(s.evaluateEffectiveLocked(), c.locked);
        controller = &s;
    }
}

// The lifecycle as Qt reports it on the desktop: minimising first takes the
// focus (inactive), then the window state (paused); a restored window comes
// back inactive until the window manager activates it, which it may never do.
TEST_F(AppLockSessionTest, TheLifecycleLocksWhenTheWindowComesBackAfterTheDelay)
{
    using fw::LifecycleState;
    constexpr LifecycleState resumed = LifecycleState::resumed;
    constexpr LifecycleState inactive = LifecycleState::inactive;
    constexpr LifecycleState paused = LifecycleState::paused;
    struct Case {
        const char* name;
        std::vector<std::pair<LifecycleState, qint64>> steps; // the state reached after ms
        bool locked;
    };
    // The delay is 30 s and counts from paused, not from inactive, so 35 s behind another window
    // doesn't lock. The stay ends at the first state after paused: 29 s away remains 29 s,
    // although the focus comes 0.1 s later. Two stays of 20 s are not added together.
    const std::vector<Case> cases{
        {"restored without the focus after 35 s", {{inactive, 0}, {paused, 0}, {inactive, 35000}}, true},
        {"restored into the focus after 35 s", {{inactive, 0}, {paused, 0}, {resumed, 35000}}, true},
        {"restored, then activated", {{inactive, 0}, {paused, 0}, {inactive, 35000}, {resumed, 100}}, true},
        {"restored after 29 s", {{inactive, 0}, {paused, 0}, {inactive, 29000}, {resumed, 100}}, false},
        {"another window in front for 35 s", {{inactive, 0}, {resumed, 35000}}, false},
        {"minimised again before the delay", {{paused, 0}, {inactive, 20000}, {paused, 100}, {inactive, 20000}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeLock(30);
        delete controller;
        *now = kStart;
        AppLockSessionController& s = started();
        controller = &s;
        EXPECT_TRUE(await(s.unlockWithPin(QStringLiteral("1234"))).unlocked);
        ASSERT_FALSE(s.state().isLocked);
        for (const auto& [state, ms] : c.steps) {
            *now += ms;
            s.followLifecycle(state);
        }
        // No evaluation is asked for here: following the lifecycle must have locked the session by
        // itself.
        EXPECT_EQ(s.state().isLocked, c.locked);
    }
}

TEST_F(AppLockSessionTest, ACorruptRowLocksUntilAReadableDisabledOneUnlocks)
{
    // The value of "enabled" is a string where a boolean belongs, so the row can't be read as a
    // configuration. An unreadable row must lock, or damaging it would switch the lock off.
    store(QStringLiteral("{\"enabled\":\"true\"}"));
    AppLockSessionController& s = start();
    ASSERT_TRUE(waitUntil([&] { return s.state().isLocked; }));
    EXPECT_TRUE(s.state().initializedColdStart);
    EXPECT_TRUE(s.evaluateEffectiveLocked());
    // An unreadable row is still a definite answer, so this variant gives true instead of no
    // value.
    EXPECT_EQ(s.evaluateEffectiveLockedNow(), std::optional<bool>(true));
    EXPECT_TRUE(await(s.evaluateEffectiveLockedAsync()));

    int unlocked = 0;
    auto listener = std::make_shared<const std::function<void()>>([&] { ++unlocked; });
    s.addOnUnlockedListener(listener);
    // A default configuration is readable and has no lock, so the session opens without a PIN, and
    // its listeners hear of it as of any other unlock.
    store(AppLockConfig().encode());
    ASSERT_TRUE(waitUntil([&] { return !s.state().isLocked; }));
    EXPECT_TRUE(waitUntil([&] { return unlocked == 1; }));
    EXPECT_FALSE(s.evaluateEffectiveLocked());
}

TEST_F(AppLockSessionTest, EnablingNeverLocksTheRunningSessionLockNowDoes)
{
    AppLockSessionController& s = started();
    storeLock(300);
    // Wait for the new configuration to arrive.
    ASSERT_TRUE(waitUntil([&] {
        // Without this wait the checks below could pass merely because the session had not yet
        // heard of the lock.
        const fw::ProviderSnapshot snap = container.snapshot(appLockConfigProvider, false);
        return snap.hasValue && fw::detail::fromVariant<AppLockConfig>(snap.value).isConfigured();
    }));
    EXPECT_FALSE(s.state().isLocked);
    EXPECT_FALSE(s.evaluateEffectiveLocked());
    // The lock now exists, so locking by hand takes effect at once, without regard to the 300 s
    // delay.
    s.lockNow();
    EXPECT_TRUE(s.state().isLocked);
}

TEST_F(AppLockSessionTest, UnlockListenersRunOncePerUnlockAndSeeTheUnlockedState)
{
    storeLock(0);
    AppLockSessionController& s = started();
    int runs = 0;
    int removedRuns = 0;
    bool sawUnlocked = false;
    auto listener = std::make_shared<const std::function<void()>>([&] {
        ++runs;
        // The listener reads the session itself, to show that the state has changed before
        // listeners are called.
        sawUnlocked = !s.state().isLocked;
    });
    auto removed = std::make_shared<const std::function<void()>>([&] { ++removedRuns; });
    s.addOnUnlockedListener(listener);
    // Adding the same listener again has no effect: one unlock below still counts one run.
    s.addOnUnlockedListener(listener);
    // Adding returns a function that removes the listener. It is called at once, so this one must
    // not run.
    s.addOnUnlockedListener(removed)();

    const settings::PinAttemptEvaluation miss = await(s.unlockWithPin(QStringLiteral("0000")));
    EXPECT_FALSE(miss.unlocked);
    EXPECT_EQ(s.state().feedbackMessage, std::optional<QString>(QStringLiteral("密码不正确，还可尝试 4 次")));
    // Two digits are not a possible PIN, so the input is refused before it is compared and costs
    // no attempt: the message still says 4 left.
    EXPECT_FAILURE(await(s.unlockWithPin(QStringLiteral("12"))), validation, "请输入 4 位纯数字密码");
    EXPECT_EQ(s.state().feedbackMessage, std::optional<QString>(QStringLiteral("密码不正确，还可尝试 4 次")));

    EXPECT_TRUE(await(s.unlockWithPin(QStringLiteral("1234"))).unlocked);
    ASSERT_TRUE(waitUntil([&] { return runs == 1; }));
    EXPECT_TRUE(sawUnlocked);
    // Unlocking while unlocked tells nobody.
    EXPECT_TRUE(await(s.unlockWithPin(QStringLiteral("1234"))).unlocked);
    // Leaves time for a wrong second call to arrive before the count is checked again.
    settle();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(removedRuns, 0);
}

TEST_F(AppLockSessionTest, BiometricsOffOnThisPlatformKeepTheSessionLocked)
{
    storeLock(0);
    AppLockSessionController& s = started();
    const settings::BiometricAuthResult result = await(s.unlockWithBiometrics());
    EXPECT_EQ(result.outcome, settings::BiometricAuthOutcome::unavailable);
    EXPECT_TRUE(s.state().isLocked);
    // A refused attempt must lower this flag too, or the screen would go on showing a check in
    // progress. The PIN remains the way in.
    EXPECT_FALSE(s.state().biometricInFlight);
    EXPECT_EQ(s.state().feedbackMessage,
              std::optional<QString>(QStringLiteral("尚未开启生物识别解锁，请输入数字密码")));
}

} // namespace
} // namespace zm::test
