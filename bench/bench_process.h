// Helpers of the whole-process benchmarks (bench_trend_process, bench_stats_process): each measured run is a fresh
// child process (of the benchmark's own executable, or a shell command), timed from its start to its end against the
// sqlite3 shell, on the two cores the benchmark runs on; the child reports its peak memory from /proc/self/status. The
// child's own helpers are process_child.h, which has no benchmark library. The floor of this stack is measured beside
// our child: zm_process_floor_c does the shell's read through the SQLite C API (SQLite and libc only),
// zm_process_floor_qt the same with Qt Core and a QCoreApplication, as every program of ours has; loading Qt Core and
// its libraries (ICU, glib, pcre2, zstd, libstdc++) alone puts a process at about twice the shell's open-and-close.
#pragma once

#include "process_child.h"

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
