// The coroutine form of core/carried_error.h: awaits a task and returns what
// it threw instead of throwing it, so that a step that must run on every path
// (a count lowered, a lock released) runs before the error is passed on
// unchanged. The one catch-all of awaited work; nothing is dropped here.
#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>

namespace zm::db {

// What an awaited task threw; empty when it ended normally. Converts to the
// exception pointer (a task cannot give one as its value).
struct AwaitedError {
    std::exception_ptr error;
    explicit operator bool() const { return error != nullptr; }
    operator std::exception_ptr() const { return error; }
};

// Awaits `task`; empty when it ended normally, else what it threw.
inline QCoro::Task<AwaitedError> awaitedErrorOf(QCoro::Task<> task)
{
    std::exception_ptr error;
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception(); // kept: handed back unchanged
    }
    co_return AwaitedError{error};
}

// The same for a task with a result, which goes into `value` when it ended
// normally; `value` must outlive the await.
template <typename T>
QCoro::Task<AwaitedError> awaitedErrorOf(QCoro::Task<T> task, std::optional<T>& value)
{
    std::exception_ptr error;
    try {
        value.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception(); // kept: handed back unchanged
    }
    co_return AwaitedError{error};
}

// The same for a task whose result is not wanted.
template <typename T>
requires(!std::is_void_v<T>) QCoro::Task<AwaitedError> awaitedErrorOf(QCoro::Task<T> task)
{
    std::optional<T> dropped;
    co_return co_await awaitedErrorOf(std::move(task), dropped);
}

} // namespace zm::db
