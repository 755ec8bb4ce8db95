// Helpers of the benchmarks that await database units: a memory-backed
// temporary directory and running the event loop until a task has finished.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <QThread>

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

namespace zm::bench {

// A template for QTemporaryDir in memory-backed storage when there is one,
// so that comparisons measure the code rather than the disk.
inline QString benchDirBase()
{
    return QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/zm_bench_XXXXXX")
                                                     : QDir::tempPath() + QStringLiteral("/zm_bench_XXXXXX");
}

namespace detail {
// Awaits `task` and stores its value, or the exception it ended with, then
// sets `done`: a failing task ends the wait instead of leaving it spinning.
template <typename T>
QCoro::Task<> drive(QCoro::Task<T> task, std::optional<T>* out, std::exception_ptr* failure, bool* done)
{
    try {
        out->emplace(co_await std::move(task));
    } catch (...) {
        *failure = std::current_exception();
    }
    *done = true;
}
inline QCoro::Task<> driveVoid(QCoro::Task<> task, std::exception_ptr* failure, bool* done)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *failure = std::current_exception();
    }
    *done = true;
}
// A task resumes on the application thread; waiting for one anywhere else
// (inside a database unit, say) would spin for ever.
inline void requireApplicationThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread())
        throw std::logic_error("bench::block called off the application thread: the task can never finish there");
}
} // namespace detail

// Runs the event loop until the task has finished; returns its value and
// rethrows what the task threw (a benchmark then stops with that message).
// Throws std::logic_error off the application thread.
template <typename T>
T block(QCoro::Task<T> task)
{
    detail::requireApplicationThread();
    std::optional<T> out;
    std::exception_ptr failure;
    bool done = false;
    auto driver = detail::drive<T>(std::move(task), &out, &failure, &done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*out);
}

inline void blockVoid(QCoro::Task<> task)
{
    detail::requireApplicationThread();
    std::exception_ptr failure;
    bool done = false;
    auto driver = detail::driveVoid(std::move(task), &failure, &done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (failure)
        std::rethrow_exception(failure);
}

// block for a task without a value.
inline void block(QCoro::Task<> task) { blockVoid(std::move(task)); }

// Runs the event loop until `done` holds or `ms` pass; returns `done()`.
// Between events the thread sleeps, as the application's loop does: a waiter
// that polls (processEvents with a time limit never sleeps) keeps a core busy
// that the database threads it waits for then share. A timer wakes the loop
// every 50 ms so that the limit is seen. Objects released with deleteLater go
// too, as in the application's loop.
inline bool waitUntil(const std::function<bool()>& done, int ms = 30000)
{
    QElapsedTimer t;
    t.start();
    QTimer wake;
    wake.start(50);
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return done();
}

} // namespace zm::bench
