// The refresh after a replacement of the database, in the running
// application at 1280 × 800 (offscreen) over the generated 100,000-record
// ledger, with the home, the statistics hub, the asset trend and the budget
// page built and the home moved to the previous month:
//  - replaceRefresh/ours: from AppDatabase::notifyDatabaseReplaced (the
//    root's refresh follows it) until the home's view model shows the
//    current period again with its records;
//  - replaceRefresh/baseline: the same resets and invalidations run by
//    themselves (no memo, no reminder resync, no widget push), timed the
//    same way.
// A timer probe (5 ms) records the longest wait of the event loop during
// the refresh and its service steps; above 50 ms fails the run.
// Target: the ratio ≤ 1.3.
#include "bench_app.h"
#include "bench_async.h"

#include "features/framework/app_providers.h"
#include "features/framework/database_replace_refresh.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace {

using namespace zm;

constexpr int kIterations = 5;
constexpr qint64 kMaxLoopWaitNs = 50'000'000;

bench::BenchApp* g_app = nullptr;

// The home's view model (the branch root stays built under the pages).
QObject* homeModel()
{
    static QPointer<QObject> found;
    if (found)
        return found;
    QQuickItem* page = g_app->item(QStringLiteral("home-page"));
    if (!page)
        return nullptr;
    for (QObject* o : page->findChildren<QObject*>()) {
        if (o->inherits("zm::home::HomeNotifier"))
            return found = o;
    }
    return nullptr;
}

bool homeShowsCurrentPeriod()
{
    QObject* home = homeModel();
    return home && home->property("periodOffset").toInt() == 0 && !home->property("loading").toBool()
        && home->property("recordCount").toInt() > 0;
}

// Moves the home one period back and waits until it shows it and the
// application is idle.
bool moveHomeBack()
{
    g_app->container().setState(periodOffsetProvider, qint64(-1));
    return bench::spinUntil([] {
        QObject* home = homeModel();
        return home && home->property("periodOffset").toInt() == -1 && !home->property("loading").toBool()
            && g_app->container().isIdle();
    });
}

// The longest gap between ticks of a 5 ms timer while it runs.
class LoopProbe {
public:
    LoopProbe()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    qint64 stop()
    {
        m_timer.stop();
        return std::max(m_longest, m_clock.nsecsElapsed() - m_last);
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

void timeRefresh(benchmark::State& state, bool throughRefresh)
{
    DatabasePtr database = bench::block(g_app->container().read(databaseProvider));
    LoopProbe probe;
    qint64 longestWait = 0;
    for (auto _ : state) {
        if (!moveHomeBack()) {
            state.SkipWithError("the home did not move back");
            return;
        }
        probe.start();
        QElapsedTimer t;
        t.start();
        if (throughRefresh)
            database->notifyDatabaseReplaced(true);
        else
            fw::runDatabaseReplaceRefreshTable(g_app->container());
        const bool shown = bench::spinUntil(homeShowsCurrentPeriod);
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        // The service steps after the invalidations count for the loop wait.
        bench::spinUntil([] { return g_app->container().isIdle(); });
        bench::settle(200);
        longestWait = std::max(longestWait, probe.stop());
        if (!shown) {
            state.SkipWithError("the home did not show the current period");
            return;
        }
    }
    state.counters["longestLoopWaitMs"] = double(longestWait) / 1e6;
    if (throughRefresh && longestWait > kMaxLoopWaitNs) {
        std::fprintf(stderr, "the event loop waited %.1f ms during the refresh\n", double(longestWait) / 1e6);
        state.SkipWithError("an event-loop wait above 50 ms");
    }
}

void refreshOurs(benchmark::State& state) { timeRefresh(state, true); }
void refreshBaseline(benchmark::State& state) { timeRefresh(state, false); }

// Builds the statistics hub, the asset trend and the budget page over the
// home; false when one did not show.
bool buildPages()
{
    g_app->router().go(QStringLiteral("/stats"));
    if (!bench::spinUntil([] { return g_app->item(QStringLiteral("stats-hub-page")) != nullptr; }))
        return false;
    g_app->router().go(QStringLiteral("/"));
    if (!bench::spinUntil([] { return homeModel() != nullptr; }))
        return false;
    if (!g_app->push(QStringLiteral("/budget"), QStringLiteral("budget_page")))
        return false;
    if (!g_app->push(QStringLiteral("/stats/trend"), QStringLiteral("asset-trend-page")))
        return false;
    bench::spinUntil([] { return g_app->container().isIdle(); });
    bench::settle(500);
    return true;
}

} // namespace

BENCHMARK(refreshOurs)
    ->Name("replaceRefresh/ours")
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(refreshBaseline)
    ->Name("replaceRefresh/baseline")
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return zm::bench::runInApplication(argc, argv, g_app, []() -> std::optional<const char*> {
        if (!buildPages())
            return "the home, statistics, budget and trend pages did not show";
        return std::nullopt;
    });
}
