// Work that must not hold up the UI loop (file writes, digests, encoding)
// runs on a thread of our background pool (core/background_pool.h, never
// Qt's global pool, whose threads draw the UI's fills); the awaiting
// coroutine resumes on its own thread's event loop with the work's value, or
// its exception.
#pragma once

#include "core/background_pool.h"
#include "core/carried_error.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <QFuture>
#include <QPromise>

#include <exception>
#include <memory>
#include <type_traits>

namespace zm {

// Runs `work()` on a pool thread. Returns its value; rethrows what it threw.
// `work` is copied to the pool thread: it must capture by value and touch
// nothing that belongs to the calling thread. The awaiting coroutine resumes
// through the calling thread's event loop, never on the pool thread.
template <typename F>
QCoro::Task<std::invoke_result_t<F&>> runInBackground(F work)
{
    using R = std::invoke_result_t<F&>;
    auto promise = std::make_shared<QPromise<R>>();
    QFuture<R> future = promise->future();
    promise->start();
    startInBackground([promise, work]() mutable {
        if (const std::exception_ptr error = errorThrownBy([&] {
                if constexpr (std::is_void_v<R>)
                    work();
                else
                    promise->addResult(work());
            }))
            promise->setException(error);
        promise->finish();
    });
    if constexpr (std::is_void_v<R>) {
        co_await future;
    } else {
        R value = co_await future;
        co_return value;
    }
}

// Hands `value` to a pool thread that destroys it: a large table set or
// document freed on the UI loop stalls it for as long as the free takes.
template <typename T>
void releaseInBackground(T value)
{
    auto* held = new T(std::move(value));
    startInBackground([held] { delete held; });
}

} // namespace zm
