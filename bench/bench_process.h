// Helpers of the whole-process benchmarks: each measured run is a fresh
// child process (of the benchmark's own executable, or a shell command),
// timed from its start to its end, on the two cores the benchmark runs on;
// the child reports its peak memory from /proc/self/status.
#pragma once

#include "core/failure.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>

#include <sched.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

namespace zm::bench {

inline constexpr qint64 kMiB = 1024 * 1024;

// Runs a child process's measured step and returns its exit code; a failure
// is said on stderr, which the parent's benchmark reports, and gives 2.
template <typename Step>
int runChildStep(Step&& step)
{
    try {
        return step();
    } catch (const Failure& f) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(f.toText()), qPrintable(f.message()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return 2;
}

// ---- in the child ---------------------------------------------------------------------

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"); 0 when unreadable.
inline qint64 statusBytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

// The resident pages of mapped files (on disk or in memory-backed storage).
inline qint64 mappedFileBytes() { return statusBytes("RssFile") + statusBytes("RssShmem"); }

// Resets the high-water mark of the resident set to its current size.
inline void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The file names of the shared libraries mapped into this process
// (/proc/self/maps); empty when unreadable.
inline QSet<QString> loadedLibraries()
{
    QSet<QString> out;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QByteArray path = line.mid(slash);
        const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
        if (name.contains(".so"))
            out.insert(QString::fromUtf8(name));
    }
    return out;
}

// ---- in the benchmark process -----------------------------------------------------------

// Pins this process, and so every child it starts, to the first two cores
// it may run on, unless it is held to two or fewer already (as under
// `taskset -c 2,3`): the children run where the caller put the benchmark.
inline void pinToTwoCores()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0 || CPU_COUNT(&allowed) <= 2)
        return;
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, picked = 0; cpu < CPU_SETSIZE && picked < 2; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &two);
            ++picked;
        }
    sched_setaffinity(0, sizeof(two), &two);
}

// Runs the command to its end; `output` is its standard output, or none
// with why it failed in `failure`: it could not start, did not end within
// two minutes, crashed or exited with a failure (with the end of what it
// wrote to stderr).
struct ProcessRun {
    std::optional<QByteArray> output;
    std::string failure;
};
inline ProcessRun runToEnd(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForStarted(10000))
        return {std::nullopt, "could not start " + program.toStdString()};
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return {std::nullopt, "did not end within two minutes"};
    }
    const QByteArray err = p.readAllStandardError().trimmed().right(300);
    if (p.exitStatus() != QProcess::NormalExit)
        return {std::nullopt, "crashed: " + err.toStdString()};
    if (p.exitCode() != 0)
        return {std::nullopt, "exit code " + std::to_string(p.exitCode()) + ": " + err.toStdString()};
    return {p.readAllStandardOutput(), {}};
}

// Times one run of the command per iteration (manual time); a failed run
// skips the benchmark with its reason.
inline void timeProcess(benchmark::State& state, const QString& program, const QStringList& arguments)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const ProcessRun run = runToEnd(program, arguments);
        if (!run.output) {
            state.SkipWithError(("the process failed: " + run.failure).c_str());
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

} // namespace zm::bench
