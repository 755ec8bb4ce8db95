// The host's costs beside their baselines, in one process:
// - hostStartup: from the start to the first frame of the application (the
//   generated ledger) with the host's parts made first (the reminder bridge
//   on the session bus, the hand-over socket listening, the four channels
//   attached, the application on the host's messenger), against the same
//   start without them, in alternating pairs; the median of 9 starts each;
//   target at most 1.05x.
// - listDirectoryBackups: the files channel's listing of a folder of 2,000
//   files against a bare QDirIterator reading the same attributes (name,
//   size, modification time, regular file, link); target at most 1.5x.
// - handOver: from the exec of `zorvelmoor zorvelmoor://stat` to this
//   process (the running host) having raised its window with the link; a
//   figure in milliseconds, target at most 300 ms (the baseline is the exec of
//   the same program that ends at once: `zorvelmoor --help` would open the
//   application, so /bin/true stands for the bare exec).
#include "bench_app.h"

#include "host/files_bridge.h"
#include "host/hand_over.h"
#include "host/host_channels.h"
#include "host/reminder_bridge.h"
#include "host/speech_bridge.h"

#include <QDBusConnection>
#include <QDirIterator>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace {

using namespace zm;

QString g_ledger;
QTemporaryDir* g_work = nullptr;
constexpr int kStartIterations = 9;
constexpr int kFiles = 2000;

// One start of the application; with `hostParts` the host's parts are made
// and attached first, inside the timed span. The seconds to the first frame.
double oneStart(bool hostParts)
{
    QElapsedTimer partsClock;
    partsClock.start();
    embedding::Messenger messenger;
    QSettings settings(g_work->filePath(QStringLiteral("host.ini")), QSettings::IniFormat);
    std::optional<host::ReminderBridge> reminders;
    std::optional<host::SpeechBridge> speech;
    std::optional<host::FilesBridge> files;
    std::optional<host::HostChannels> channels;
    std::optional<host::HandOverServer> handOver;
    if (hostParts) {
        reminders.emplace(settings, QDBusConnection::sessionBus());
        speech.emplace();
        files.emplace(nullptr);
        channels.emplace(&*files, &*reminders, &*speech);
        handOver.emplace([](const QString&) {});
        handOver->listen(g_work->filePath(QStringLiteral("handover")));
        channels->attachChannelsIfNeeded(&messenger);
    }
    const qint64 partsNs = hostParts ? partsClock.nsecsElapsed() : 0;
    bench::BenchApp app;
    if (const auto failed = app.start(g_ledger, 1280, 800, hostParts ? &messenger : nullptr)) {
        std::fprintf(stderr, "the application did not start: %s\n", *failed);
        return 0;
    }
    const double seconds = double(partsNs + app.firstFrameNs()) / 1e9;
    app.stop();
    return seconds;
}

double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The starts run in pairs, with and without the host's parts alternating,
// so a machine whose load drifts weighs on both alike; each side reports
// the median of its starts.
std::vector<double> g_baselineStarts;

void hostStartupOurs(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<double> ours;
        g_baselineStarts.clear();
        for (int i = 0; i < kStartIterations; ++i) {
            ours.push_back(oneStart(true));
            g_baselineStarts.push_back(oneStart(false));
        }
        state.SetIterationTime(medianOf(ours));
    }
}

void hostStartupBaseline(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(medianOf(g_baselineStarts));
}

QString listingFolder()
{
    static const QString folder = [] {
        const QString path = g_work->filePath(QStringLiteral("listing"));
        QDir().mkpath(path);
        for (int i = 0; i < kFiles; ++i) {
            QFile f(path + QStringLiteral("/backup_%1.zorvel").arg(i, 5, 10, QLatin1Char('0')));
            f.open(QIODevice::WriteOnly);
            f.write(QByteArray(64 + i % 100, 'b'));
        }
        return path;
    }();
    return folder;
}

void listDirectoryBackupsOurs(benchmark::State& state)
{
    const QString folder = listingFolder();
    bench::timeBestOf(
        state, [&] { return host::listBackupFiles(folder).value_or(std::vector<host::BackupFileEntry>{}).size(); },
        kFiles);
}

void listDirectoryBackupsBaseline(benchmark::State& state)
{
    const QString folder = listingFolder();
    bench::timeBestOf(
        state,
        [&] {
            size_t rows = 0;
            qint64 sum = 0;
            QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            while (it.hasNext()) {
                it.next();
                const QFileInfo info = it.fileInfo();
                if (!info.isSymLink() && info.isFile() && !info.fileName().isEmpty()) {
                    sum += info.size() + info.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch();
                    ++rows;
                }
            }
            benchmark::DoNotOptimize(sum);
            return rows;
        },
        kFiles);
}

// The exec of `program` with `arguments` until `done`; seconds.
double timedExec(const QString& program, const QStringList& arguments, const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    QProcess process;
    process.start(program, arguments);
    bench::spinUntil([&] { return done() || process.state() == QProcess::NotRunning; }, 10000);
    bench::spinUntil(done, 10000);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    process.waitForFinished(5000);
    return seconds;
}

void handOverOurs(benchmark::State& state)
{
    QWindow window;
    window.show();
    int raised = 0;
    host::HostChannels channels(nullptr, nullptr, nullptr);
    channels.setWindowRaiser([&] {
        host::raiseWindow(&window);
        ++raised;
    });
    host::HandOverServer server([&](const QString& link) { channels.openUrls({link}); });
    if (!server.listen()) {
        state.SkipWithError("the hand-over socket is taken");
        return;
    }
    for (auto _ : state) {
        const int before = raised;
        state.SetIterationTime(timedExec(QStringLiteral(ZM_HOST_BINARY), {QStringLiteral("zorvelmoor://stat")},
                                         [&] { return raised > before; }));
    }
}

void handOverBaseline(benchmark::State& state)
{
    for (auto _ : state) {
        bool ended = false;
        QProcess process;
        QElapsedTimer clock;
        clock.start();
        process.start(QStringLiteral("/bin/true"), {});
        process.waitForFinished(5000);
        ended = true;
        benchmark::DoNotOptimize(ended);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
}

} // namespace

BENCHMARK(hostStartupOurs)->Name("hostStartup/ours")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(hostStartupBaseline)
    ->Name("hostStartup/baseline")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(listDirectoryBackupsOurs)->Name("listDirectoryBackups/ours")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(listDirectoryBackupsBaseline)
    ->Name("listDirectoryBackups/baseline")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(handOverOurs)->Name("handOver/ours")->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(handOverBaseline)->Name("handOver/baseline")->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir work;
    g_work = &work;
    // The host's hand-over socket in a private runtime directory (the
    // program exec'd by the hand-over benchmark looks there too).
    const QString runtime = work.filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    QGuiApplication application(argc, argv);
    g_ledger = bench::generatedLedgerFile();
    ::benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    ::benchmark::RunSpecifiedBenchmarks(&reporter);
    ::benchmark::Shutdown();
    return 0;
}
