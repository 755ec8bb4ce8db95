// The bounded exit: the hook runs once, the exit finishes when the hook
// ends or when the bound expires, whichever comes first, and always quits.
#include "features/framework/app_lifecycle.h"
#include "features/framework/license_registry.h"
#include "support/test_support.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace zm;
using namespace zm::fw;

namespace {

// timedOut stays empty until exitFinished arrives, so a check against false also fails when the
// signal never came.
struct ExitProbe {
    int quits = 0;
    int hookRuns = 0;
    std::optional<bool> timedOut;
};

// Both lambdas keep a reference to the probe, and the connection has no context object to end it
// early, so the probe must be there for as long as the lifecycle can quit or signal.
void wire(AppLifecycle& lifecycle, ExitProbe& probe)
{
    lifecycle.setQuit([&probe] { ++probe.quits; });
    QObject::connect(&lifecycle, &AppLifecycle::exitFinished, [&probe](bool t) { probe.timedOut = t; });
}

} // namespace

TEST(AppLifecycle, AHookThatNeverAnswersStillQuitsWhenTheBoundExpires)
{
    AppLifecycle lifecycle(nullptr);
    ExitProbe probe;
    wire(lifecycle, probe);
    // Stands for a step that does not answer within the bound; it ends long
    // after it so that its frame does not outlive the test.
    bool hookEnded = false;
    lifecycle.setExitHook([&probe, &hookEnded]() -> QCoro::Task<> {
        ++probe.hookRuns;
        co_await QCoro::sleepFor(std::chrono::milliseconds(1500));
        hookEnded = true;
    });
    // The bound of 200 ms is far below the hook's 1500 ms, so a quit seen before 1500 ms can only
    // come from the bound.
    lifecycle.setExitBoundMs(200);
    QElapsedTimer clock;
    clock.start();
    lifecycle.requestExit();
    // The second request comes while the first exit is under way. Had it started an exit of its
    // own, hookRuns would be 2.
    lifecycle.requestExit();
    ASSERT_TRUE(test::waitUntil([&] { return probe.quits > 0; }, 3000));
    EXPECT_LT(clock.elapsed(), 1500);
    EXPECT_EQ(probe.timedOut, true);
    EXPECT_EQ(probe.hookRuns, 1);
    EXPECT_TRUE(lifecycle.exiting());

    // Waiting for the hook's late end also shows that it does not quit a second time after the
    // bound already did.
    ASSERT_TRUE(test::waitUntil([&] { return hookEnded; }, 3000));
    EXPECT_EQ(probe.quits, 1);
}

TEST(AppLifecycle, AHookThatEndsOrFailsQuitsAtOnce)
{
    for (const bool fails : {false, true}) {
        AppLifecycle lifecycle(nullptr);
        ExitProbe probe;
        wire(lifecycle, probe);
        lifecycle.setExitHook([fails, &probe]() -> QCoro::Task<> {
            ++probe.hookRuns;
            co_await QCoro::sleepFor(std::chrono::milliseconds(10));
            if (fails)
                throw Failure(FailureCode::storageUnavailable, QStringLiteral("exit step failed"));
        });
        // The bound outlasts the 2000 ms wait below, so a quit seen in that wait comes from the
        // hook's end or its failure, and timedOut must be false.
        lifecycle.setExitBoundMs(5000);
        lifecycle.requestExit();
        ASSERT_TRUE(test::waitUntil([&] { return probe.quits > 0; }, 2000)) << fails;
        EXPECT_EQ(probe.timedOut, false);
        EXPECT_EQ(probe.quits, 1);
    }
}

TEST(LicenseRegistry, CollectorsThatFailContributeNothing)
{
    LicenseRegistry registry;
    registry.addCollector([] { return std::vector<LicenseEntry>{{QStringLiteral("a"), {QStringLiteral("x")}}}; });
    // The failing collector comes after a good one: its exception must neither leave collect() nor
    // drop the entry already gathered.
    registry.addCollector([]() -> std::vector<LicenseEntry> {
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("unreadable"));
    });
    const std::vector<LicenseEntry> entries = registry.collect();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.front().package, QStringLiteral("a"));
}
