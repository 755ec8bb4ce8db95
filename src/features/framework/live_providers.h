// The helpers a screen area builds its live state with, so that every area
// follows one rule: a screen's live state is a provider family of its area
// (`<area>_providers.cpp`), released once no screen watches a member, built
// from
// - `overDatabase<S>()`: the one provider of a service or query object over
//   the database (recreated with it);
// - `liveFamily(name, &Queries::watchX)`: one stream provider per key that
//   follows a live query of that object and emits each of its values (and
//   its failures) as the provider's;
// - `Ref::previous<T>()` (provider_container.h), for a computation that
//   reuses the part of its last value that did not change;
// - `Shared<T>` (core/shared_value.h), an immutable value shared by every
//   reader, for values a provider hands out often that are too big to copy
//   (record lists kept in a `std::vector`). A `QList` is already shared on
//   copy and needs no wrapper.
// View models only follow these providers (`inputs().follow`). App-wide
// values stay in app_providers.h.
#pragma once

#include "core/shared_value.h"
#include "data/db/database.h"
#include "features/framework/app_providers.h"
#include "features/framework/provider_container.h"
#include "features/framework/provider_streams.h"

#include <QLatin1String>
#include <QString>

#include <functional>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace zm::fw {

// The one shared immutable value (core/shared_value.h).
using zm::Shared;

namespace detail {

template <typename S>
QCoro::Task<std::shared_ptr<S>> makeOverDatabase(Ref ref)
{
    DatabasePtr database = co_await ref.watch(databaseProvider);
    auto object = std::make_shared<S>(database);
    co_return object;
}

// Follows `(q->*watch)(key..., onResult, onError)` for the computation's
// lifetime; every value becomes an `Out`.
template <typename Out, typename V, typename P, typename Watch, typename... Key>
QCoro::Task<> followLive(Ref ref, const Provider<std::shared_ptr<P>>* source, Watch watch, Key... key)
{
    std::shared_ptr<P> q = co_await ref.watch(*source);
    std::function<void(V)> onResult = [ref](V value) { ref.emitValue(Out(std::move(value))); };
    holdUntilDisposed(ref, ((*q).*watch)(key..., std::move(onResult), failTo(ref)));
}

template <typename T, typename V>
using LiveValue = std::conditional_t<std::is_void_v<T>, V, T>;

} // namespace detail

// A future provider called `id` holding a new `S(database)`, made again
// when the database is replaced or reopened; fails as the database does.
template <typename S>
Provider<std::shared_ptr<S>> overDatabase(const QString& id)
{
    return futureProvider<std::shared_ptr<S>>(id, &detail::makeOverDatabase<S>);
}

// The one provider of `S` over the database, for objects that nothing else
// names (its id is made from the type).
template <typename S>
const Provider<std::shared_ptr<S>>& overDatabase()
{
    static const Provider<std::shared_ptr<S>> provider =
        overDatabase<S>(QStringLiteral("overDatabase:") + QLatin1String(typeid(S).name()));
    return provider;
}

// One stream provider per key, member `name#key`, following
// `source->watch(key, onResult, onError)`: each value the query delivers is
// the member's value (made into a `T` when `T` is given, e.g. a Shared), a
// failure the member's error until the next value. The query stays open
// while the member lives and re-runs first while a screen looks at it.
// Members are released once nothing watches them unless `lifetime` says
// otherwise. `source` must be a provider with static storage (a descriptor
// declared at namespace scope, or overDatabase<Q>()).
template <typename T = void, typename P, typename Q, typename KeyArg, typename V, typename E>
StreamFamily<std::decay_t<KeyArg>, detail::LiveValue<T, V>>
liveFamily(QString name, const Provider<std::shared_ptr<P>>& source,
           std::unique_ptr<db::Subscription> (Q::*watch)(KeyArg, std::function<void(V)>, E),
           ProviderLifetime lifetime = ProviderLifetime::autoDispose)
{
    using K = std::decay_t<KeyArg>;
    using Out = detail::LiveValue<T, V>;
    static_assert(std::is_base_of_v<Q, P>, "the watch must be a member of the source's object");
    const Provider<std::shared_ptr<P>>* from = &source;
    std::function<QCoro::Task<>(Ref, K)> fn = [from, watch](Ref ref, K key) {
        return detail::followLive<Out, V>(std::move(ref), from, watch, std::move(key));
    };
    return StreamFamily<K, Out>{std::move(name), std::move(fn), lifetime};
}

template <typename T = void, typename P, typename Q, typename KeyArg, typename V, typename E>
StreamFamily<std::decay_t<KeyArg>, detail::LiveValue<T, V>>
liveFamily(QString name, const Provider<std::shared_ptr<P>>& source,
           std::unique_ptr<db::Subscription> (Q::*watch)(KeyArg, std::function<void(V)>, E) const,
           ProviderLifetime lifetime = ProviderLifetime::autoDispose)
{
    using K = std::decay_t<KeyArg>;
    using Out = detail::LiveValue<T, V>;
    static_assert(std::is_base_of_v<Q, P>, "the watch must be a member of the source's object");
    const Provider<std::shared_ptr<P>>* from = &source;
    std::function<QCoro::Task<>(Ref, K)> fn = [from, watch](Ref ref, K key) {
        return detail::followLive<Out, V>(std::move(ref), from, watch, std::move(key));
    };
    return StreamFamily<K, Out>{std::move(name), std::move(fn), lifetime};
}

// liveFamily over overDatabase<Q>().
template <typename T = void, typename Q, typename KeyArg, typename V, typename E>
StreamFamily<std::decay_t<KeyArg>, detail::LiveValue<T, V>>
liveFamily(QString name, std::unique_ptr<db::Subscription> (Q::*watch)(KeyArg, std::function<void(V)>, E),
           ProviderLifetime lifetime = ProviderLifetime::autoDispose)
{
    return liveFamily<T>(std::move(name), overDatabase<Q>(), watch, lifetime);
}

template <typename T = void, typename Q, typename KeyArg, typename V, typename E>
StreamFamily<std::decay_t<KeyArg>, detail::LiveValue<T, V>>
liveFamily(QString name, std::unique_ptr<db::Subscription> (Q::*watch)(KeyArg, std::function<void(V)>, E) const,
           ProviderLifetime lifetime = ProviderLifetime::autoDispose)
{
    return liveFamily<T>(std::move(name), overDatabase<Q>(), watch, lifetime);
}

// The keyless form: one stream provider `id` following
// `source->watch(onResult, onError)`, as liveFamily does for one member.
template <typename T = void, typename P, typename Q, typename V, typename E>
Provider<detail::LiveValue<T, V>> liveProvider(const QString& id, const Provider<std::shared_ptr<P>>& source,
                                               std::unique_ptr<db::Subscription> (Q::*watch)(std::function<void(V)>, E),
                                               ProviderLifetime lifetime = ProviderLifetime::autoDispose)
{
    using Out = detail::LiveValue<T, V>;
    static_assert(std::is_base_of_v<Q, P>, "the watch must be a member of the source's object");
    const Provider<std::shared_ptr<P>>* from = &source;
    auto def = std::make_shared<ProviderDef>();
    def->id = id;
    def->kind = ProviderKind::stream;
    def->lifetime = lifetime;
    def->subscribe = [from, watch](Ref ref) { return detail::followLive<Out, V>(std::move(ref), from, watch); };
    return Provider<Out>{def};
}

template <typename T = void, typename Q, typename V, typename E>
Provider<detail::LiveValue<T, V>> liveProvider(const QString& id,
                                               std::unique_ptr<db::Subscription> (Q::*watch)(std::function<void(V)>, E),
                                               ProviderLifetime lifetime = ProviderLifetime::autoDispose)
{
    return liveProvider<T>(id, overDatabase<Q>(), watch, lifetime);
}

} // namespace zm::fw
