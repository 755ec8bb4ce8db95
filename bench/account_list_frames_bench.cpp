// A drag step of the account list, in the running application at 1280 ×
// 800 on the generated ledger (two panes: the list and the selected
// account's detail). The handle of the second fund account is held; each
// step moves the pointer a few pixels within the same slot, so the held row
// follows it and no other row moves. Timed from the move to the frame that
// shows it, against one frame of the same scene drawn again.
#include "bench_app.h"
#include "bench_async.h"

#include <QElapsedTimer>
#include <QtTest/QTest>

namespace {

using namespace zm;

constexpr int kIterations = 40;

bench::BenchApp* g_app = nullptr;
QPoint g_grip;

// The handle of the second row of the fund group, or null.
QQuickItem* secondFundHandle()
{
    QQuickItem* section = g_app->item(QStringLiteral("asset-section-normal"));
    if (!section)
        return nullptr;
    const QVariantList ids = section->property("rowIds").toList();
    if (ids.size() < 2)
        return nullptr;
    return g_app->item(QStringLiteral("asset-drag-handle-") + QString::number(ids.at(1).toLongLong()));
}

void dragStep(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state) {
        i = (i + 1) % 6;
        const int before = g_app->frames();
        QElapsedTimer t;
        t.start();
        QTest::mouseMove(g_app->window(), g_grip + QPoint(0, -12 + 4 * i));
        bench::spinUntil([&] { return g_app->frames() > before; }, 2000);
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}

void sceneFrame(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(double(g_app->oneFrameNs()) / 1e9);
}

} // namespace

BENCHMARK(dragStep)
    ->Name("assetListDragStep/ours")
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(sceneFrame)
    ->Name("assetListDragStep/baseline")
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return zm::bench::runInApplication(argc, argv, g_app, []() -> std::optional<const char*> {
        g_app->router().go(QStringLiteral("/assets"));
        if (!zm::bench::spinUntil([] { return secondFundHandle() != nullptr; }, 10000))
            return "the account list showed no fund group of two accounts";
        zm::bench::spinUntil([] { return g_app->container().isIdle(); });
        zm::bench::settle(800);
        QQuickItem* handle = secondFundHandle();
        g_grip = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
        QTest::mousePress(g_app->window(), Qt::LeftButton, {}, g_grip);
        QTest::mouseMove(g_app->window(), g_grip + QPoint(0, -12));
        zm::bench::settle(300);
        // The steps measure a drag only while the row is held.
        if (g_app->item(QStringLiteral("asset-section-normal"))->property("dragIndex").toInt() != 1)
            return "the press did not take hold of the second fund account";
        return std::nullopt;
    });
}
