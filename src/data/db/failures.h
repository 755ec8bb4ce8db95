#pragma once

#include "core/failure.h"
#include "data/db/errors.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>

namespace zm {

// Maps an error of the storage stack to a Failure, or nothing when the error
// is of another kind (the caller then re-throws it unchanged).
//  - RemoteError envelopes are removed, however deeply nested;
//  - a failed rollback gives storageFull when SQLite had already rolled back
//    after a full disk, else storageUnavailable ("outcome unknown");
//  - a Failure is returned as it is;
//  - a TextError carrying "ZORVELMOOR_FAILURE:<name>" gives that code with the
//    per-code message; an unknown name is not mapped;
//  - a SqliteError is mapped by its primary result code.
std::optional<Failure> databaseFailure(std::exception_ptr error);

// Rethrows `error` as its mapped Failure, or unchanged when it maps to nothing.
[[noreturn]] void rethrowAsDatabaseFailure(std::exception_ptr error);

// Runs `action` synchronously; its errors leave as mapped Failures (or unchanged).
template <typename F>
auto guardDatabaseSync(F&& action) -> decltype(action())
{
    try {
        return action();
    } catch (...) {
        rethrowAsDatabaseFailure(std::current_exception());
    }
}

// Awaits the task made by `action`; returns its result unchanged, and turns a
// storage error into its Failure (other errors pass unchanged).
template <typename T, typename F>
QCoro::Task<T> guardDatabase(F action)
{
    std::exception_ptr error;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await action();
            co_return;
        } else {
            T value = co_await action();
            co_return value;
        }
    } catch (...) {
        error = std::current_exception();
    }
    rethrowAsDatabaseFailure(error);
}

} // namespace zm
