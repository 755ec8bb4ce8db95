// The app lock's frames, in the running application at 1280 × 800 on the
// generated 100,000-record ledger, with a 6-digit PIN configured through the
// application's own lock service.
//
//   unlockedHomeFrame/ours       one frame of the unlocked home, gate in place
//   unlockedHomeFrame/baseline   the same frame with the gate taken out of the
//                                scene (budget 1.05x)
//   lockNowToFrame/ours          lockNow → the first frame of the lock screen
//   lockNowToFrame/baseline      one frame of the lock screen drawn again
//                                (budget 1.2x)
//   lastDigitToHome/ours         the sixth digit pressed → the frame showing
//                                the home again
//   lastDigitToHome/baseline     one PIN derivation + 1.2 × one frame of the
//                                home, timed in the same iteration (budget 1x)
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

// Locks the session and waits for the lock screen's frame.
bool lockAndShow()
{
    g_session->lockNow();
    return g_app->waitForFrameAfter([] { return shielded(); });
}

// Types the PIN on the lock screen and waits for the home's frame.
bool typePinAndShowHome()
{
    for (const QChar c : kPin)
        QTest::keyClick(g_app->window(), Qt::Key(Qt::Key_0 + c.digitValue()));
    return g_app->waitForFrameAfter([] { return !shielded(); }, 5000);
}

void unlockedHomeFrame(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(double(g_app->oneFrameNs()) / 1e9);
}

// Runs last: the gate leaves the scene for good (putting it back under
// the window's root item left it twice in the root's children, and the
// window's teardown never ended).
void unlockedHomeFrameWithoutGate(benchmark::State& state)
{
    g_gate->setParentItem(nullptr);
    g_gate->setVisible(false);
    bench::settle(200);
    for (auto _ : state)
        state.SetIterationTime(double(g_app->oneFrameNs()) / 1e9);
}

void lockNowToFrame(benchmark::State& state)
{
    for (auto _ : state) {
        const qint64 start = g_app->nowNs();
        g_session->lockNow();
        if (!g_app->waitForFrameAfter([] { return shielded(); })) {
            state.SkipWithError("lockNow drew no lock screen");
            break;
        }
        state.SetIterationTime(double(g_app->lastFrameNs() - start) / 1e9);
        if (!typePinAndShowHome()) {
            state.SkipWithError("the PIN did not unlock");
            break;
        }
        bench::settle(100);
    }
}

void lockScreenFrame(benchmark::State& state)
{
    if (!lockAndShow()) {
        state.SkipWithError("the lock screen did not show");
        return;
    }
    bench::settle(200);
    for (auto _ : state)
        state.SetIterationTime(double(g_app->oneFrameNs()) / 1e9);
    typePinAndShowHome();
    bench::settle(100);
}

void lastDigitToHome(benchmark::State& state)
{
    for (auto _ : state) {
        if (!lockAndShow()) {
            state.SkipWithError("the lock screen did not show");
            break;
        }
        bench::settle(100);
        for (int i = 0; i < kPin.size() - 1; ++i)
            QTest::keyClick(g_app->window(), Qt::Key(Qt::Key_0 + kPin.at(i).digitValue()));
        bench::settle(50);
        const qint64 start = g_app->nowNs();
        QTest::keyClick(g_app->window(), Qt::Key(Qt::Key_0 + kPin.back().digitValue()));
        if (!g_app->waitForFrameAfter([] { return !shielded(); }, 5000)) {
            state.SkipWithError("the last digit did not unlock");
            break;
        }
        state.SetIterationTime(double(g_app->lastFrameNs() - start) / 1e9);
        bench::settle(100);
    }
}

void derivationAndHomeFrame(benchmark::State& state)
{
    const QByteArray salt = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QByteArray key = settings::derivePinHashBytes(10000, kPin, salt);
        benchmark::DoNotOptimize(key);
        const qint64 derivation = t.nsecsElapsed();
        const qint64 frame = g_app->oneFrameNs();
        state.SetIterationTime((double(derivation) + 1.2 * double(frame)) / 1e9);
    }
}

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
BENCHMARK(lockScreenFrame)
    ->Name("lockNowToFrame/baseline")
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(lastDigitToHome)
    ->Name("lastDigitToHome/ours")
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(derivationAndHomeFrame)
    ->Name("lastDigitToHome/baseline")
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
