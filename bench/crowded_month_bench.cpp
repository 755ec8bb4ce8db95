// The home screen over a ledger with one huge month, in the running
// application at 1280 x 800, against the same screen over a month of 100
// records (the baseline, measured first in the same process):
//
// - firstFrame: from the application's start to the first frame whose home
//   list shows its rows (target 1.5x);
// - idleMemory: the resident memory after 60 s idle on the home (from the
//   start; ZM_BENCH_IDLE_S changes it), reported as its time in GB (target
//   1.2x); the counters give it at 10 s and at the end, their growth in
//   percent (target within 5 %) and the longest wait of the UI loop while
//   idle (target 100 ms);
// - scroll: the list scrolled from its top by the mouse wheel, three
//   notches per drawn frame for 600 frames; the longest wait of the UI loop
//   as its time (target 16 ms, as the gallery's scroll), the delegates alive
//   at the end in `delegates` and the resident memory's rise in
//   `rssRiseMB`; then the list moved a page at a time by its contentY, one
//   page per drawn frame for 1,000 frames, and the resident memory's rise
//   over that in `jumpRiseMB` (what rows read on the way may leave behind)
//   and the longest wait of the UI loop in `jumpLongestWaitMs`. The wheel
//   events carry rising timestamps, as a real wheel's do (without them the
//   list stopped moving after about 80 events, some 600 px down).
//
// The crowded ledgers hold 100,000 records in the current month ("ours")
// and 10,000 in the current day ("day"), written by the ledger generator's
// crowded-month option (nothing else: no ordinary records, no plans). With
// ZM_BENCH_LEDGER naming a ledger file, the three figures are also measured
// over a copy of it ("given", e.g. a million records from
// `zm_generate_ledger PATH --records 1000000`). The
// generator runs in this process before the application starts; the memory
// it freed is handed back to the system first, so that the figures are the
// application's alone.
#include "bench_app.h"
#include "bench_support.h"

#include "data/ledger/ledger_generator.h"

#include <QTemporaryDir>
#include <QWheelEvent>

#include <fstream>
#include <map>

#include <malloc.h>

#include <sqlite3.h>

namespace {

using namespace zm;

constexpr int kScrollFrames = 600;
constexpr int kJumpFrames = 1000;

struct Figures {
    double firstFrameMs = 0;
    double rss10MB = 0;
    double rssEndMB = 0;
    double idleLongestMs = 0;
    double scrollLongestMs = 0;
    double scrollRiseMB = 0;
    double jumpRiseMB = 0;
    double jumpLongestMs = 0;
    int delegates = 0;
    int steps = 0;
    QString failure;
};

std::map<std::string, Figures> g_figures;

qint64 residentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    return 0;
}

// A ledger file of `monthRecords` records in the current month and
// `dayRecords` in the current day, its WAL folded into the file.
QString crowdedLedger(const QString& name, int monthRecords, int dayRecords)
{
    static QTemporaryDir dir{bench::benchDirBase()};
    const QString path = dir.filePath(name + QStringLiteral(".sqlite"));
    ledger::LedgerGeneratorOptions options;
    options.records = 0;
    options.monthRecords = monthRecords;
    options.dayRecords = dayRecords;
    options.endMs = ledger::generatorEndOf(QDate::currentDate(), QDateTime::currentMSecsSinceEpoch());
    ledger::generateLedgerFile(path, options);
    sqlite3* raw = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &raw);
    sqlite3_exec(raw, "PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    malloc_trim(0);
    return path;
}

// A copy of the ledger ZM_BENCH_LEDGER names, its WAL folded in first.
QString givenLedger()
{
    static QTemporaryDir dir{bench::benchDirBase()};
    const QString from = qEnvironmentVariable("ZM_BENCH_LEDGER");
    sqlite3* raw = nullptr;
    sqlite3_open(QFile::encodeName(from).constData(), &raw);
    sqlite3_exec(raw, "PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    const QString path = dir.filePath(QStringLiteral("given.sqlite"));
    QFile::remove(path);
    QFile::copy(from, path);
    return path;
}

int recordDelegates(QQuickItem* at)
{
    int n = 0;
    for (QQuickItem* child : at->childItems())
        n += (child->objectName().startsWith(QLatin1String("record-")) ? 1 : 0) + recordDelegates(child);
    return n;
}

// Scrolls `list` as a mouse wheel does, three notches per drawn frame, for
// `frames` frames or to its end.
int scrollFrames(bench::BenchApp& app, QQuickItem* list, int frames)
{
    int steps = 0;
    QElapsedTimer wheelClock;
    wheelClock.start();
    const QPointF at = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
    for (; steps < frames; ++steps) {
        if (list->property("atYEnd").toBool())
            break;
        const int drawn = app.frames();
        QWheelEvent wheel(at, app.window()->mapToGlobal(at), QPoint(), QPoint(0, -360), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // As a real wheel's: each event later than the last.
        wheel.setTimestamp(ulong(wheelClock.elapsed()));
        QCoreApplication::sendEvent(app.window(), &wheel);
        if (!bench::spinUntil([&] { return app.frames() > drawn; }, 2000))
            break; // the wheel moved nothing
    }
    return steps;
}

// Moves `list` down a page at a time by its contentY, one page per drawn
// frame, for `frames` frames or to its end.
void jumpFrames(bench::BenchApp& app, QQuickItem* list, int frames)
{
    for (int i = 0; i < frames && !list->property("atYEnd").toBool(); ++i) {
        const int drawn = app.frames();
        list->setProperty("contentY", list->property("contentY").toReal() + list->height());
        if (!bench::spinUntil([&] { return app.frames() > drawn; }, 2000))
            break;
    }
}

// Starts the application over `ledger`, measures the home and stops it.
Figures measure(const QString& ledger)
{
    Figures out;
    bench::BenchApp app;
    QElapsedTimer sinceStart;
    sinceStart.start();
    qint64 shownNs = -1;
    QQuickItem* list = nullptr;
    const auto shown = [&] {
        list = app.item(QStringLiteral("home-record-list"));
        return list && list->property("count").toInt() > 1 && recordDelegates(list) > 0;
    };
    app.setReadyProbe([&] {
        if (shownNs < 0 && shown())
            shownNs = sinceStart.nsecsElapsed();
    });
    if (const auto failed = app.start(ledger)) {
        out.failure = QString::fromUtf8(*failed);
        return out;
    }
    bench::LoopProbe idleProbe;
    idleProbe.start();
    bench::spinUntil([&] { return shownNs >= 0; }, 120000);
    if (shownNs < 0) {
        out.failure = QStringLiteral("the home showed no rows");
        app.stop();
        return out;
    }
    out.firstFrameMs = double(shownNs) / 1e6;
    const qint64 idleMs = qEnvironmentVariableIsSet("ZM_BENCH_IDLE_S")
        ? qEnvironmentVariableIntValue("ZM_BENCH_IDLE_S") * 1000LL
        : 60000LL;
    bench::settle(int(std::max<qint64>(0, 10000 - sinceStart.elapsed())));
    out.rss10MB = double(residentBytes()) / (1 << 20);
    bench::settle(int(std::max<qint64>(0, idleMs - sinceStart.elapsed())));
    out.rssEndMB = double(residentBytes()) / (1 << 20);
    out.idleLongestMs = double(idleProbe.stop()) / 1e6;

    const qint64 beforeScroll = residentBytes();
    bench::LoopProbe scrollProbe;
    scrollProbe.start();
    out.steps = scrollFrames(app, list, kScrollFrames);
    bench::settle(300);
    out.scrollLongestMs = double(scrollProbe.stop()) / 1e6;
    out.delegates = recordDelegates(list);
    out.scrollRiseMB = double(residentBytes() - beforeScroll) / (1 << 20);
    const qint64 beforeJumps = residentBytes();
    bench::LoopProbe jumpProbe;
    jumpProbe.start();
    jumpFrames(app, list, kJumpFrames);
    bench::settle(300);
    out.jumpLongestMs = double(jumpProbe.stop()) / 1e6;
    out.jumpRiseMB = double(residentBytes() - beforeJumps) / (1 << 20);
    app.stop();
    return out;
}

const Figures& figuresOf(const std::string& scenario)
{
    if (!g_figures.count(scenario)) {
        QString ledger;
        if (scenario == "baseline")
            ledger = crowdedLedger(QStringLiteral("month100"), 100, 0);
        else if (scenario == "given")
            ledger = givenLedger();
        else if (scenario == "ours")
            ledger = crowdedLedger(QStringLiteral("month100000"), 100000, 0);
        else
            ledger = crowdedLedger(QStringLiteral("day10000"), 0, 10000);
        g_figures[scenario] = measure(ledger);
    }
    return g_figures[scenario];
}

void firstFrame(benchmark::State& state, const std::string& scenario)
{
    const Figures& f = figuresOf(scenario);
    if (!f.failure.isEmpty()) {
        state.SkipWithError(qPrintable(f.failure));
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(f.firstFrameMs / 1e3);
}

void idleMemory(benchmark::State& state, const std::string& scenario)
{
    const Figures& f = figuresOf(scenario);
    if (!f.failure.isEmpty()) {
        state.SkipWithError(qPrintable(f.failure));
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(f.rssEndMB / 1e3);
    state.counters["rss10sMB"] = f.rss10MB;
    state.counters["rssEndMB"] = f.rssEndMB;
    state.counters["growthPct"] = f.rss10MB > 0 ? (f.rssEndMB / f.rss10MB - 1) * 100 : 0;
    state.counters["idleLongestWaitMs"] = f.idleLongestMs;
}

void scroll(benchmark::State& state, const std::string& scenario)
{
    const Figures& f = figuresOf(scenario);
    if (!f.failure.isEmpty()) {
        state.SkipWithError(qPrintable(f.failure));
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(f.scrollLongestMs / 1e3);
    state.counters["longestLoopWaitMs"] = f.scrollLongestMs;
    state.counters["delegates"] = f.delegates;
    state.counters["steps"] = f.steps;
    state.counters["rssRiseMB"] = f.scrollRiseMB;
    state.counters["jumpRiseMB"] = f.jumpRiseMB;
    state.counters["jumpLongestWaitMs"] = f.jumpLongestMs;
}

} // namespace

BENCHMARK_CAPTURE(firstFrame, baseline, std::string("baseline"))
    ->Name("firstFrame/baseline")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstFrame, ours, std::string("ours"))
    ->Name("firstFrame/ours")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstFrame, day, std::string("day"))
    ->Name("firstFrame/day")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(idleMemory, baseline, std::string("baseline"))
    ->Name("idleMemory/baseline")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(idleMemory, ours, std::string("ours"))
    ->Name("idleMemory/ours")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(idleMemory, day, std::string("day"))
    ->Name("idleMemory/day")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scroll, baseline, std::string("baseline"))
    ->Name("scroll/baseline")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scroll, ours, std::string("ours"))
    ->Name("scroll/ours")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scroll, day, std::string("day"))
    ->Name("scroll/day")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    if (!qEnvironmentVariableIsEmpty("ZM_BENCH_LEDGER")) {
        for (const auto& [name, fn] :
             {std::pair{"firstFrame/given", &firstFrame}, {"idleMemory/given", &idleMemory}, {"scroll/given", &scroll}})
            ::benchmark::RegisterBenchmark(name, fn, std::string("given"))
                ->UseManualTime()
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
    }
    zm::bench::RatioReporter reporter;
    ::benchmark::RunSpecifiedBenchmarks(&reporter);
    ::benchmark::Shutdown();
    zm::bench::runClosingSteps();
    return 0;
}
