// The app lock's frames, in the running application at 1280 × 800 on the
// generated 100,000-record ledger, with a 6-digit PIN configured through the
// application's own lock service. A frame is timed to the swap of the first
// frame synchronised with the awaited state (BenchApp::armFrameProbe).
//
//   unlockedHomeFrame/ours       one frame painting the whole unlocked home
//                                (an opaque cover over it hidden), gate in place
//   unlockedHomeFrame/baseline   the same frame with the gate taken out of the
//                                scene (budget 1.05x)
//   lockNowToFrame/ours          lockNow → the first frame of the lock screen
//   lockNowToFrame/baseline      one frame painting the whole lock screen
//                                (an opaque cover over it hidden; budget 1.2x)
//   lastDigitToHome/ours         the sixth digit pressed → the frame showing
//                                the home again
//   lastDigitToHome/baseline     one PIN derivation + 1.2 × one frame painting
//                                the whole home (an opaque cover over it
//                                hidden), timed in the same iteration (budget 1x)
//   …/clearColourFrame           the earlier baselines, for comparison: one
//                                frame of the window's clear colour nudged,
//                                which lies under opaque items, so the
//                                software renderer paints next to nothing
#include "bench_app.h"
#include "bench_async.h"

#include "domain/settings/app_lock_rules.h"
#include "features/security/app_lock_providers.h"

#include <QElapsedTimer>
#include <QUuid>
#include <QtTest/QTest>

namespace {

using namespace zm;

constexpr int kIterations = 20;
const QString kPin = QStringLiteral("246810");

bench::BenchApp* g_app = nullptr;
QQuickItem* g_gate = nullptr;
security::AppLockSessionController* g_session = nullptr;

bool shielded() { return g_gate && g_gate->isVisible(); }

void pressDigit(QChar digit) { QTest::keyClick(g_app->window(), Qt::Key(Qt::Key_0 + digit.digitValue())); }

// Locks the session and waits for the lock screen's frame.
bool lockAndShow()
{
    g_app->armFrameProbe([] { return shielded(); });
    g_session->lockNow();
    return g_app->waitForArmedFrame() >= 0;
}

// Types the PIN on the lock screen and waits for the home's frame.
bool typePinAndShowHome()
{
    g_app->armFrameProbe([] { return !shielded(); });
    for (const QChar c : kPin)
        pressDigit(c);
    return g_app->waitForArmedFrame() >= 0;
}

// One frame that paints the whole scene (an opaque cover taken away), so
// both sides draw every item of the home rather than a clear colour that
// lies under them.
void timeWholeFrames(benchmark::State& state)
{
    for (auto _ : state) {
        const qint64 ns = g_app->uncoveredFrameNs();
        if (ns < 0) {
            state.SkipWithError("no frame came after the cover was hidden");
            return;
        }
        state.SetIterationTime(double(ns) / 1e9);
    }
}

void unlockedHomeFrame(benchmark::State& state) { timeWholeFrames(state); }

// Runs last: the gate leaves the scene for good (putting it back under
// the window's root item left it twice in the root's children, and the
// window's teardown never ended).
void unlockedHomeFrameWithoutGate(benchmark::State& state)
{
    g_gate->setParentItem(nullptr);
    g_gate->setVisible(false);
    bench::settle(200);
    timeWholeFrames(state);
}

void lockNowToFrame(benchmark::State& state)
{
    for (auto _ : state) {
        g_app->armFrameProbe([] { return shielded(); });
        const qint64 start = g_app->nowNs();
        g_session->lockNow();
        const qint64 swapped = g_app->waitForArmedFrame();
        if (swapped < 0) {
            state.SkipWithError("lockNow drew no lock screen");
            break;
        }
        state.SetIterationTime(double(swapped - start) / 1e9);
        if (!typePinAndShowHome()) {
            state.SkipWithError("the PIN did not unlock");
            break;
        }
        bench::settle(100);
    }
}

// One frame of the lock screen, painted whole (`clearColour`: the window's
// clear colour nudged instead).
void lockScreenFrame(benchmark::State& state, bool clearColour)
{
    if (!lockAndShow()) {
        state.SkipWithError("the lock screen did not show");
        return;
    }
    bench::settle(200);
    for (auto _ : state) {
        const qint64 ns = clearColour ? g_app->oneFrameNs() : g_app->uncoveredFrameNs();
        if (ns < 0) {
            state.SkipWithError("no frame of the lock screen");
            break;
        }
        state.SetIterationTime(double(ns) / 1e9);
        bench::settle(20);
    }
    typePinAndShowHome();
    bench::settle(100);
}
void lockScreenFrameWhole(benchmark::State& state) { lockScreenFrame(state, false); }
void lockScreenFrameClearColour(benchmark::State& state) { lockScreenFrame(state, true); }

void lastDigitToHome(benchmark::State& state)
{
    for (auto _ : state) {
        if (!lockAndShow()) {
            state.SkipWithError("the lock screen did not show");
            break;
        }
        bench::settle(100);
        for (int i = 0; i < kPin.size() - 1; ++i)
            pressDigit(kPin.at(i));
        bench::settle(50);
        g_app->armFrameProbe([] { return !shielded(); });
        const qint64 start = g_app->nowNs();
        pressDigit(kPin.back());
        const qint64 swapped = g_app->waitForArmedFrame();
        if (swapped < 0) {
            state.SkipWithError("the last digit did not unlock");
            break;
        }
        state.SetIterationTime(double(swapped - start) / 1e9);
        bench::settle(100);
    }
}

// One derivation + 1.2 × one frame of the home, painted whole
// (`clearColour`: the window's clear colour nudged instead).
void derivationAndHomeFrame(benchmark::State& state, bool clearColour)
{
    const QByteArray salt = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QByteArray key = settings::derivePinHashBytes(10000, kPin, salt);
        benchmark::DoNotOptimize(key);
        const qint64 derivation = t.nsecsElapsed();
        const qint64 frame = clearColour ? g_app->oneFrameNs() : g_app->uncoveredFrameNs();
        if (frame < 0) {
            state.SkipWithError("no frame of the home");
            break;
        }
        state.SetIterationTime((double(derivation) + 1.2 * double(frame)) / 1e9);
        bench::settle(20);
    }
}
void derivationAndHomeFrameWhole(benchmark::State& state) { derivationAndHomeFrame(state, false); }
void derivationAndHomeFrameClearColour(benchmark::State& state) { derivationAndHomeFrame(state, true); }

} // namespace

BENCHMARK(unlockedHomeFrame)
    ->Name("unlockedHomeFrame/ours")
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(lockNowToFrame)
    ->Name("lockNowToFrame/ours")
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(lockScreenFrameWhole)
    ->Name("lockNowToFrame/baseline")
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(lockScreenFrameClearColour)
    ->Name("lockNowToFrame/clearColourFrame")
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(lastDigitToHome)
    ->Name("lastDigitToHome/ours")
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(derivationAndHomeFrameWhole)
    ->Name("lastDigitToHome/baseline")
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(derivationAndHomeFrameClearColour)
    ->Name("lastDigitToHome/clearColourFrame")
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(unlockedHomeFrameWithoutGate)
    ->Name("unlockedHomeFrame/baseline")
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return zm::bench::runInApplication(argc, argv, g_app, []() -> std::optional<const char*> {
        g_gate = g_app->item(QStringLiteral("app_lock_gate"));
        if (!g_gate)
            return "the lock gate is missing";
        try {
            const security::AppLockServicePtr service =
                bench::block(g_app->container().read(security::appLockServiceProvider));
            bench::block(service->enableAppLock(QUuid::createUuid().toString(QUuid::WithoutBraces), kPin));
        } catch (...) {
            return "the app lock could not be enabled";
        }
        g_session = security::appLockSession(&g_app->container());
        // Enabling never locks; the session follows the new configuration.
        if (!bench::spinUntil([] { return g_session->state().initializedColdStart; }))
            return "the lock session did not initialise";
        bench::settle(500);
        if (!lockAndShow())
            return "lockNow drew no lock screen";
        if (!typePinAndShowHome())
            return "the PIN did not unlock";
        bench::spinUntil([] { return g_app->container().isIdle(); });
        bench::settle(500);
        return std::nullopt;
    });
}
