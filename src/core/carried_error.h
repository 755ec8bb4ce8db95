// Carrying an error past a step: the one place where any exception is caught
// in order to hand it on unchanged (to the thread that waits for a worker,
// past a clean-up that must run on every path, to a listener's error
// callback). Nothing is dropped here: the caller rethrows or delivers the
// pointer it gets. A caller that means to drop an error catches the Failure
// (or the named exception) it expects instead, and says why. errorAs asks
// which kind an error carried is without taking it from the caller.
#pragma once

#include <exception>
#include <optional>
#include <utility>

namespace zm {

// Runs `work` (no arguments, result ignored) and returns what it threw; null
// when it returned.
template <typename Work>
[[nodiscard]] std::exception_ptr errorThrownBy(Work&& work)
{
    try {
        std::forward<Work>(work)();
        return nullptr;
    } catch (...) {
        // Kept: handed back unchanged.
        return std::current_exception();
    }
}

// A copy of the E that `error` holds; empty for a null pointer and for any
// other error (which stays with the caller).
template <typename E>
[[nodiscard]] std::optional<E> errorAs(const std::exception_ptr& error)
{
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const E& e) {
        return e;
    } catch (...) {
        // Kept: this only asks; the caller still holds the error.
        return std::nullopt;
    }
}

} // namespace zm
