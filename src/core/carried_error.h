// Carrying an error past a step: the one place where any exception is caught
// in order to hand it on unchanged (to the thread that waits for a worker,
// past a clean-up that must run on every path, to a listener's error
// callback). Nothing is dropped here: the caller rethrows or delivers the
// pointer it gets. A caller that means to drop an error catches the Failure
// (or the named exception) it expects instead, and says why.
#pragma once

#include <exception>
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
        return std::current_exception();
    }
}

} // namespace zm
