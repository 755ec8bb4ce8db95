// A view model announces each group of its properties on its own signal,
// and only when the group changed. It builds every group first, stores each
// with replaceIfDifferent, and then emits the signals of the groups that
// moved, so a handler that reads another group already sees the new state.
#pragma once

#include <utility>

namespace zm::fw {

// Puts `next` in `held` when the two differ; returns whether it did.
template <typename T>
bool replaceIfDifferent(T& held, T next)
{
    if (held == next)
        return false;
    held = std::move(next);
    return true;
}

} // namespace zm::fw
