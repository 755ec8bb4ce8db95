// Helpers of the benchmarks that await database units: a memory-backed
// temporary directory and running the event loop until a task has finished.
#pragma once

#include <QCoreApplication>
#include <QDir>

#include <QCoro/QCoroTask>

#include <optional>

namespace zm::bench {

// A template for QTemporaryDir in memory-backed storage when there is one,
// so that comparisons measure the code rather than the disk.
inline QString benchDirBase()
{
    return QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/zm_bench_XXXXXX")
                                                    : QDir::tempPath() + QStringLiteral("/zm_bench_XXXXXX");
}

namespace detail {
template <typename T>
QCoro::Task<> drive(QCoro::Task<T> task, std::optional<T>* out, bool* done)
{
    out->emplace(co_await std::move(task));
    *done = true;
}
inline QCoro::Task<> driveVoid(QCoro::Task<> task, bool* done)
{
    co_await std::move(task);
    *done = true;
}
} // namespace detail

// Runs the event loop until the task has finished; returns its value.
template <typename T>
T block(QCoro::Task<T> task)
{
    std::optional<T> out;
    bool done = false;
    auto driver = detail::drive<T>(std::move(task), &out, &done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return std::move(*out);
}

inline void blockVoid(QCoro::Task<> task)
{
    bool done = false;
    auto driver = detail::driveVoid(std::move(task), &done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace zm::bench
