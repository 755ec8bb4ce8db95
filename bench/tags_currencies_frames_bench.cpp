// Frames of the tags and currencies screens, in the running application at
// 1280 × 800 (offscreen) over the tags ledger (tag_ledger.h: the generated
// 100,000-record ledger with 500 tags in 50 groups and 120,000 links):
//  - tagDragStep: the tags page with the second group held by its handle;
//    each step moves the pointer a few pixels within the same slot, so the
//    held card follows it and no other card moves. Timed from the move to
//    the frame that shows it (ours), against one frame of the page at rest
//    (baseline, the pointer released). Target ≤ 1.2×.
//  - presetSearchKey: the currency dialog's preset list open with its search
//    field focused; each step types "u" or removes it again (Backspace), so
//    the list filters the catalogue's 150-odd rows anew. Timed from the key
//    to the frame that shows the new list (ours), against one frame of the
//    same scene (baseline). Target ≤ 1.2×. The ledger adds no currency, so
//    every catalogue row is offered (with all of them added the picker is
//    empty and hidden).
#include "bench_app.h"
#include "bench_async.h"
#include "tag_ledger.h"

#include <QElapsedTimer>
#include <QtTest/QTest>

#include <sqlite3.h>

namespace {

using namespace zm;

constexpr int kIterations = 40;

bench::BenchApp* g_app = nullptr;
QString g_secondGroup;
QPoint g_grip;
bool g_held = false;

// The tag id of the second group in the stored order of `file`.
QString secondGroupOf(const QString& file)
{
    sqlite3* raw = nullptr;
    QString id;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(raw, "SELECT tag_id FROM tag WHERE parent = 1 ORDER BY sort, tag_id LIMIT 1 OFFSET 1", -1,
                           &st, nullptr);
        if (st && sqlite3_step(st) == SQLITE_ROW)
            id = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close(raw);
    return id;
}

QPoint centreOf(QQuickItem* item) { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint(); }

// The tags page with the second group's handle held; false when that failed.
bool holdSecondGroup()
{
    if (!g_app->push(QStringLiteral("/tags"), QStringLiteral("tags_page")))
        return false;
    const QString name = QStringLiteral("tag-drag-handle-") + g_secondGroup;
    if (!bench::spinUntil([&] { return g_app->item(name) != nullptr; }, 20000))
        return false;
    bench::spinUntil([] { return g_app->container().isIdle(); });
    bench::settle(800);
    g_grip = centreOf(g_app->item(name));
    QTest::mousePress(g_app->window(), Qt::LeftButton, {}, g_grip);
    QTest::mouseMove(g_app->window(), g_grip + QPoint(0, -12));
    bench::settle(300);
    QQuickItem* list = g_app->item(QStringLiteral("tags-groups-reorder-sliver"));
    g_held = list && list->property("dragIndex").toInt() == 1;
    return g_held;
}

void tagDragStep(benchmark::State& state)
{
    if (!holdSecondGroup()) {
        state.SkipWithError("the press did not take hold of the second group");
        return;
    }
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

void tagPageFrame(benchmark::State& state)
{
    if (g_held) {
        QTest::mouseRelease(g_app->window(), Qt::LeftButton, {}, g_grip);
        g_held = false;
        bench::spinUntil([] { return g_app->container().isIdle(); });
        bench::settle(500);
    }
    for (auto _ : state)
        state.SetIterationTime(double(g_app->oneFrameNs()) / 1e9);
}

// The currency dialog's preset list open with its search field focused;
// false when that failed.
bool openPresetSearch()
{
    g_app->router().go(QStringLiteral("/currencies"));
    if (!bench::spinUntil([] { return g_app->item(QStringLiteral("add-currency")) != nullptr; }))
        return false;
    bench::settle(500);
    QTest::mouseClick(g_app->window(), Qt::LeftButton, {}, centreOf(g_app->item(QStringLiteral("add-currency"))));
    if (!bench::spinUntil([] { return g_app->item(QStringLiteral("currency-preset")) != nullptr; }))
        return false;
    bench::settle(500);
    QTest::mouseClick(g_app->window(), Qt::LeftButton, {}, centreOf(g_app->item(QStringLiteral("currency-preset"))));
    const QString search = QStringLiteral("zorvel-select-search-input");
    if (!bench::spinUntil([&] { return g_app->item(search) != nullptr; }))
        return false;
    bench::settle(500);
    QTest::mouseClick(g_app->window(), Qt::LeftButton, {}, centreOf(g_app->item(search)));
    bench::settle(300);
    return g_app->item(search)->hasActiveFocus();
}

void presetSearchKey(benchmark::State& state)
{
    if (!openPresetSearch()) {
        state.SkipWithError("the preset search did not open");
        return;
    }
    bool typed = false;
    for (auto _ : state) {
        typed = !typed;
        const int before = g_app->frames();
        QElapsedTimer t;
        t.start();
        if (typed)
            QTest::keyClick(g_app->window(), Qt::Key_U);
        else
            QTest::keyClick(g_app->window(), Qt::Key_Backspace);
        bench::spinUntil([&] { return g_app->frames() > before; }, 2000);
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
    if (typed) {
        QTest::keyClick(g_app->window(), Qt::Key_Backspace);
        bench::settle(200);
    }
}

void presetSearchFrame(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(double(g_app->oneFrameNs()) / 1e9);
}

} // namespace

BENCHMARK(tagDragStep)
    ->Name("tagDragStep/ours")
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(tagPageFrame)
    ->Name("tagDragStep/baseline")
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(presetSearchKey)
    ->Name("presetSearchKey/ours")
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(presetSearchFrame)
    ->Name("presetSearchKey/baseline")
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    // The ledger is written before the application takes the test paths.
    const QString ledger = bench::tagLedgerFile();
    g_secondGroup = secondGroupOf(ledger);
    bench::BenchApp screen;
    if (const auto failed = screen.start(ledger)) {
        std::fprintf(stderr, "the application did not start: %s\n", *failed);
        return 1;
    }
    g_app = &screen;
    ::benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    ::benchmark::RunSpecifiedBenchmarks(&reporter);
    ::benchmark::Shutdown();
    bench::runClosingSteps();
    g_app = nullptr;
    screen.stop();
    return 0;
}
