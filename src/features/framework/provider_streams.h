// Small pieces a stream provider uses to follow a live query: hold the
// query's subscription while the computation lives, and forward the query's
// values and errors into the provider.
#pragma once

#include "data/db/database.h"
#include "features/framework/provider_container.h"

#include <exception>
#include <functional>
#include <memory>

namespace zm::fw {

// Keeps a live query open until the computation's result is discarded. The
// query re-runs after a write ahead of kept-only ones while anyone watches
// the provider (directly or through its dependents).
inline void holdUntilDisposed(const Ref& ref, std::unique_ptr<db::Subscription> subscription)
{
    if (subscription)
        subscription->setWatchedProbe([ref] { return ref.isWatched(); });
    auto held = std::make_shared<std::unique_ptr<db::Subscription>>(std::move(subscription));
    ref.onDispose([held] { held->reset(); });
}

// The callback that emits each value of a live query as the provider's value.
template <typename T>
std::function<void(T)> emitTo(const Ref& ref)
{
    return [ref](T value) { ref.emitValue(std::move(value)); };
}

// The callback that emits a live query's failure as the provider's error.
inline std::function<void(std::exception_ptr)> failTo(const Ref& ref)
{
    return [ref](std::exception_ptr e) { ref.emitError(e); };
}

} // namespace zm::fw
