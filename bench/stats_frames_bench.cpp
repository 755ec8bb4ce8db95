// A pointer moving over the category statistics screen's charts, in the
// running application at 1280 × 800 (offscreen) over the generated
// 100,000-record ledger, the screen stepped to book 1's fullest month:
//  - trendHover: a hover move to the next bucket of the trend chart until
//    the frame that shows the new highlight (ours), against one frame of
//    the same scene (baseline). Only the highlight painter repaints: a
//    paint of the series painter during the moves fails the run.
//  - donutHover: a hover move over the donut, which reacts to nothing: the
//    move is handled and no frame follows (a frame that came within 100 ms
//    would be counted in), against the same baseline.
//  - hubBandHover: on the statistics hub ("/stats"), pointer moves inside
//    the band of the highlighted bucket of the trend card: no change of the
//    hub's view model and no paint of either chart painter (counted; one
//    fails the run), each move handled (ours) against the same baseline.
// Target: the ratios ≤ 1.2.
#include "bench_app.h"
#include "bench_async.h"

#include "features/framework/provider_container.h"
#include "features/stats/stats_hub_notifier.h"
#include "features/stats/stats_painters.h"
#include "features/stats/stats_state.h"

#include <QElapsedTimer>
#include <QtTest/QTest>

namespace {

using namespace zm;

constexpr int kIterations = 100;

bench::BenchApp* g_app = nullptr;

// Moves the pointer (no button down) to the scene point, as the window
// system delivers it.
void hoverTo(const QPointF& scenePoint) { QTest::mouseMove(g_app->window(), scenePoint.toPoint()); }

// The scene point of (x, middle) of `item`.
QPointF pointIn(QQuickItem* item, qreal x) { return item->mapToScene(QPointF(x, item->height() / 2)); }

void trendHover(benchmark::State& state)
{
    QQuickItem* input = g_app->item(QStringLiteral("trend-chart-input"));
    QQuickItem* card = g_app->item(QStringLiteral("category-stats-trend-card"));
    if (!input || !card) {
        state.SkipWithError("no trend chart");
        return;
    }
    // The buckets as the series painter holds them.
    QQuickItem* painted = g_app->item(QStringLiteral("trend-series-painter"));
    const QList<stats::StatsTrendBucket> buckets = painted
        ? painted->property("buckets").value<QList<stats::StatsTrendBucket>>()
        : QList<stats::StatsTrendBucket>();
    if (buckets.size() < 2) {
        state.SkipWithError("the trend has fewer than two buckets");
        return;
    }
    // Each move lands on the next bucket's own x, so the pick changes.
    const qreal plot = input->width() - stats::TrendGeometry::left - stats::TrendGeometry::right;
    const qreal step = plot / qreal(buckets.size() - 1);
    QQuickItem* series = g_app->item(QStringLiteral("trend-series-painter"));
    const auto paintsOf = [](QQuickItem* painter) {
        int n = -1;
        QMetaObject::invokeMethod(painter, "paintCount", Q_RETURN_ARG(int, n));
        return n;
    };
    // The pointer enters the chart first: entering alone picks nothing, the
    // moves after it do.
    hoverTo(pointIn(input, stats::TrendGeometry::left));
    bench::settle(100);
    const int seriesPaints = series ? paintsOf(series) : -1;
    int i = 0;
    for (auto _ : state) {
        i = (i + 1) % buckets.size();
        const int before = card->property("selectedIndex").toInt();
        QElapsedTimer t;
        t.start();
        const int frames = g_app->frames();
        // The move may be handled and drawn while QTest delivers it.
        hoverTo(pointIn(input, stats::TrendGeometry::left + step * i));
        const bool drawn = bench::spinUntil([&] { return g_app->frames() > frames; }, 2000);
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        if (!drawn) {
            std::fprintf(stderr, "move %d: selected %d before %d\n", i, card->property("selectedIndex").toInt(),
                         before);
            state.SkipWithError("no frame after the move");
            return;
        }
        benchmark::DoNotOptimize(before);
    }
    if (series && paintsOf(series) != seriesPaints)
        state.SkipWithError("the series painter repainted on a pointer move");
    state.counters["selected"] = card->property("selectedIndex").toInt();
}

void donutHover(benchmark::State& state)
{
    QQuickItem* donut = g_app->item(QStringLiteral("category-donut"));
    if (!donut || !donut->isVisible()) {
        state.SkipWithError("no donut");
        return;
    }
    int i = 0;
    int framesDrawn = 0;
    for (auto _ : state) {
        i = (i + 1) % 20;
        QElapsedTimer t;
        t.start();
        const int before = g_app->frames();
        hoverTo(pointIn(donut, 20 + i * (donut->width() - 40) / 20));
        const qint64 handled = t.nsecsElapsed();
        // A frame it caused comes within 100 ms; none is the expected case.
        bench::spinUntil([&] { return g_app->frames() > before; }, 100);
        const bool drawn = g_app->frames() > before;
        if (drawn)
            ++framesDrawn;
        state.SetIterationTime(double(drawn ? t.nsecsElapsed() : handled) / 1e9);
    }
    state.counters["frames"] = framesDrawn;
}

int paintsOf(QQuickItem* painter)
{
    int n = -1;
    QMetaObject::invokeMethod(painter, "paintCount", Q_RETURN_ARG(int, n));
    return n;
}

void hubBandHover(benchmark::State& state)
{
    if (!g_app->item(QStringLiteral("stats-hub-page"))) {
        g_app->router().go(QStringLiteral("/stats"));
        bench::spinUntil([] { return g_app->item(QStringLiteral("stats-trend-input")) != nullptr; });
        bench::settle(1500);
    }
    QQuickItem* page = g_app->item(QStringLiteral("stats-hub-page"));
    QQuickItem* input = g_app->item(QStringLiteral("stats-trend-input"));
    QQuickItem* series = g_app->item(QStringLiteral("stats-trend-series-painter"));
    QQuickItem* highlight = g_app->item(QStringLiteral("stats-trend-highlight-painter"));
    stats::StatsHubNotifier* hub = page ? page->findChild<stats::StatsHubNotifier*>() : nullptr;
    if (!input || !series || !highlight || !hub) {
        state.SkipWithError("no hub trend chart");
        return;
    }
    const int buckets = int(hub->overview().buckets.size());
    if (buckets < 3) {
        state.SkipWithError("the hub trend has fewer than three buckets");
        return;
    }
    // The middle bucket highlighted; the moves stay within a third of a step
    // of its x, so the pick never changes.
    const qreal plot = input->width() - stats::HubTrendGeometry::left - stats::HubTrendGeometry::right;
    const qreal step = plot / qreal(buckets - 1);
    const int middle = buckets / 2;
    const qreal x = stats::HubTrendGeometry::left + step * middle;
    // Entering the chart picks nothing; the move after it picks the bucket.
    hoverTo(pointIn(input, stats::HubTrendGeometry::left));
    bench::settle(100);
    hoverTo(pointIn(input, x));
    if (!bench::spinUntil([&] { return hub->trendIndex() == middle; }, 2000)) {
        state.SkipWithError("the pointer picked no bucket");
        return;
    }
    // Every card loaded: a late value would be a change of its own.
    bench::spinUntil([] { return g_app->container().isIdle(); });
    bench::settle(500);
    int changes = 0;
    QList<QMetaObject::Connection> counted;
    for (auto signal : {&stats::StatsHubNotifier::periodChanged, &stats::StatsHubNotifier::summaryChanged,
                        &stats::StatsHubNotifier::overviewChanged, &stats::StatsHubNotifier::categoryChanged,
                        &stats::StatsHubNotifier::topBillsChanged, &stats::StatsHubNotifier::monthlyChanged,
                        &stats::StatsHubNotifier::tagsChanged, &stats::StatsHubNotifier::accountsChanged,
                        &stats::StatsHubNotifier::cardStatesChanged})
        counted.append(QObject::connect(hub, signal, [&changes] { ++changes; }));
    int picks = 0;
    const auto picked = QObject::connect(hub, &stats::StatsHubNotifier::trendIndexChanged, [&picks] { ++picks; });
    const int seriesPaints = paintsOf(series);
    const int highlightPaints = paintsOf(highlight);
    int i = 0;
    for (auto _ : state) {
        i = (i + 1) % 7;
        QElapsedTimer t;
        t.start();
        hoverTo(pointIn(input, x + (i - 3) * step / 9));
        QCoreApplication::processEvents();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
    bench::settle(100);
    for (const QMetaObject::Connection& c : counted)
        QObject::disconnect(c);
    QObject::disconnect(picked);
    const int paints = paintsOf(series) - seriesPaints + paintsOf(highlight) - highlightPaints;
    changes += picks;
    state.counters["vmChanges"] = changes;
    state.counters["paints"] = paints;
    if (hub->trendIndex() != middle || changes != 0 || paints != 0) {
        std::fprintf(stderr, "picked %d (expected %d), view-model changes %d (picks %d), paints %d (series %d)\n",
                     hub->trendIndex(), middle, changes, picks, paints, paintsOf(series) - seriesPaints);
        state.SkipWithError("a move inside the highlighted band rebuilt the card");
    }
}

void sceneFrame(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(double(g_app->oneFrameNs()) / 1e9);
}

// Opens the category screen on book 1's fullest month; false when it did
// not show its trend and donut.
bool openFullestMonth()
{
    if (!g_app->push(QStringLiteral("/stats/category"), QStringLiteral("category-stats-page")))
        return false;
    bench::settle(500);
    DatabasePtr database = bench::block(g_app->container().read(databaseProvider));
    const QDate fullest = bench::block(database->read([](db::Connection& c) {
        QDate day;
        c.forEachRow(QStringLiteral("SELECT strftime('%Y-%m-15', record_time / 1000, 'unixepoch', 'localtime') AS m, "
                                    "COUNT(*) AS n FROM record WHERE account_book_id = 1 AND type = 0 GROUP BY m "
                                    "ORDER BY n DESC LIMIT 1"),
                     {}, [&day](const db::RowCursor& row) { day = QDate::fromString(row.text(0), Qt::ISODate); });
        return day;
    }));
    const QDate today = QDate::currentDate();
    const qint64 offset = (fullest.year() * 12 + fullest.month()) - (today.year() * 12 + today.month());
    g_app->container().setState(stats::categoryStatsOffsetProvider, offset);
    return bench::spinUntil([] {
        QQuickItem* card = g_app->item(QStringLiteral("category-stats-trend-card"));
        QQuickItem* donut = g_app->item(QStringLiteral("category-donut"));
        return card && donut && donut->isVisible() && card->property("buckets").toList().size() > 1;
    });
}

} // namespace

BENCHMARK(trendHover)->Name("trendHover/ours")->UseManualTime()->Iterations(kIterations)->Unit(benchmark::kMillisecond);
BENCHMARK(sceneFrame)
    ->Name("trendHover/baseline")
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(donutHover)->Name("donutHover/ours")->UseManualTime()->Iterations(kIterations)->Unit(benchmark::kMillisecond);
BENCHMARK(sceneFrame)
    ->Name("donutHover/baseline")
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(hubBandHover)
    ->Name("hubBandHover/ours")
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(sceneFrame)
    ->Name("hubBandHover/baseline")
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return zm::bench::runInApplication(argc, argv, g_app, []() -> std::optional<const char*> {
        if (!openFullestMonth())
            return "the category statistics did not show a month with data";
        zm::bench::settle(500);
        return std::nullopt;
    });
}
