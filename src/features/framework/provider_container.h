// The provider container: named, process-wide pieces of observable state.
//
// A provider is a `const` descriptor (id + computation) declared beside the
// service it exposes. The container computes a provider the first time it is
// read or watched and keeps the value until the provider is invalidated or
// one of the providers it watched changes; then its disposal steps run and
// it computes again. Kinds: futures (one asynchronous computation), streams
// (a computation that subscribes and emits values), states (a value set from
// outside) and families (one provider per key). An error stays until the
// provider is invalidated or a dependency changes (no retry). Nothing is
// disposed for want of watchers, unless its descriptor asks for it
// (`ProviderLifetime::autoDispose`, for per-entity family members): such a
// provider is released, its disposal steps run, once nothing watches it, and
// computed afresh when it is watched again.
//
// Computations are free functions `QCoro::Task<T> f(Ref ref)` (families:
// `(Ref, K)`), parameters by value. A computation that continues after a
// newer one started is stale: `Ref::watch`/`Ref::read` throw
// `StaleComputation` after their wait, and `ref.throwIfStale()` does the same
// after any other await.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>

#include "core/pending_count.h"

#include <QCoro/QCoroTask>

#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace zm::fw {

enum class ProviderStatus { uncreated, loading, data, error };
enum class ProviderKind { future, stream, state };
// kept: lives until invalidated or the container ends (the default).
// autoDispose: released on a later loop turn once no dependent, listener or
// pending read holds it; its disposal steps run and its value is forgotten.
enum class ProviderLifetime { kept, autoDispose };

class ProviderContainer;
class Ref;

// Thrown into a computation whose result is no longer wanted.
struct StaleComputation : std::exception {
    const char* what() const noexcept override { return "stale provider computation"; }
};
// Thrown into every wait that is still pending when the container goes away.
struct ContainerDisposed : std::exception {
    const char* what() const noexcept override { return "provider container disposed"; }
};

struct ProviderDef {
    QString id;
    ProviderKind kind = ProviderKind::future;
    // future: the value; stream: subscribes and emits through the Ref.
    std::function<QCoro::Task<QVariant>(Ref)> compute;
    std::function<QCoro::Task<>(Ref)> subscribe;
    QVariant initial; // state
    std::function<QVariant()> makeInitial; // state: made when it starts, instead of `initial`
    ProviderLifetime lifetime = ProviderLifetime::kept;
};

template <typename T>
struct Provider {
    std::shared_ptr<const ProviderDef> def;
    const QString& id() const { return def->id; }
};

namespace detail {
template <typename T>
QCoro::Task<QVariant> asVariant(QCoro::Task<T> task)
{
    T value = co_await std::move(task);
    QVariant out = QVariant::fromValue(std::move(value));
    co_return out;
}

// The value held by `value`; types without a default constructor are read
// only when the variant holds exactly that type.
template <typename T>
T fromVariant(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<T>())
        return *static_cast<const T*>(value.constData());
    if constexpr (std::is_default_constructible_v<T>)
        return value.value<T>();
    else
        throw std::logic_error("provider value of an unexpected type");
}

// The canonical key text of a family member. Other key types declare a
// `keyText` beside themselves (found by argument-dependent lookup).
inline QString keyText(qint64 key) { return QString::number(key); }
inline QString keyText(int key) { return QString::number(key); }
inline QString keyText(const QString& key) { return key; }
} // namespace detail

// What a computation knows about itself: which element, which generation.
struct ComputationToken {
    QPointer<ProviderContainer> container;
    QString id;
    quint64 generation = 0;
};

// The handle a computation receives.
class Ref {
public:
    explicit Ref(std::shared_ptr<ComputationToken> token) : m_token(std::move(token)) {}

    // Records that this computation depends on `p` and waits for its value;
    // rethrows its error. A later change of `p` computes this provider again,
    // after a value and after an error alike (a recovered dependency brings
    // its dependents back). Throws StaleComputation when this computation was
    // replaced meanwhile, ContainerDisposed when the container went away.
    template <typename T>
    QCoro::Task<T> watch(Provider<T> p)
    {
        QVariant v = co_await watchVariant(p.def, nullptr);
        T out = detail::fromVariant<T>(v);
        co_return out;
    }

    // Like watch, but this computation is recomputed only when the selected
    // part of `p`'s value changes.
    template <typename T, typename S>
    QCoro::Task<S> watchSelect(Provider<T> p, S (*select)(const T&))
    {
        std::function<QVariant(const QVariant&)> selector = [select](const QVariant& v) {
            return QVariant::fromValue(select(detail::fromVariant<T>(v)));
        };
        QVariant v = co_await watchVariant(p.def, std::move(selector));
        S out = select(detail::fromVariant<T>(v));
        co_return out;
    }

    // The value of `p` without a dependency.
    template <typename T>
    QCoro::Task<T> read(Provider<T> p)
    {
        QVariant v = co_await readVariant(p.def);
        T out = detail::fromVariant<T>(v);
        co_return out;
    }

    // Adds a step run when this computation's result is discarded.
    void onDispose(std::function<void()> step) const;
    // Streams: publishes a value or an error (ignored when stale).
    template <typename T>
    void emitValue(T value) const
    {
        emitVariant(QVariant::fromValue(std::move(value)));
    }
    void emitVariant(const QVariant& value) const;
    void emitError(std::exception_ptr error) const;

    bool isStale() const;
    // Whether a listener, a pending read or a watched dependent holds this
    // provider now; false once the container is gone.
    bool isWatched() const;
    void throwIfStale() const
    {
        if (isStale())
            throw StaleComputation();
    }
    ProviderContainer* container() const { return m_token->container.data(); }

    // The value this provider published last, while it computes again (a
    // dependency changed or it was invalidated while watched): lets a
    // computation reuse what did not change. None on the first computation,
    // after a release or an invalidation nobody watched, after an error
    // without a value, or when that value is not a T.
    template <typename T>
    std::optional<T> previous() const
    {
        const QVariant v = previousVariant();
        if (!v.isValid() || v.metaType() != QMetaType::fromType<T>())
            return std::nullopt;
        return detail::fromVariant<T>(v);
    }
    QVariant previousVariant() const;

private:
    QCoro::Task<QVariant> watchVariant(std::shared_ptr<const ProviderDef> def,
                                       std::function<QVariant(const QVariant&)> selector);
    QCoro::Task<QVariant> readVariant(std::shared_ptr<const ProviderDef> def);

    std::shared_ptr<ComputationToken> m_token;
};

// A provider computed once by an asynchronous function.
template <typename T>
Provider<T> futureProvider(const QString& id, QCoro::Task<T> (*fn)(Ref))
{
    auto def = std::make_shared<ProviderDef>();
    def->id = id;
    def->kind = ProviderKind::future;
    def->compute = [fn](Ref ref) { return detail::asVariant<T>(fn(std::move(ref))); };
    return Provider<T>{def};
}

// A provider whose computation subscribes to a source and calls
// `ref.emitValue(...)` for every value; the subscription is removed in a
// disposal step (`ref.onDispose`). Loading until the first value.
template <typename T>
Provider<T> streamProvider(const QString& id, QCoro::Task<> (*fn)(Ref))
{
    auto def = std::make_shared<ProviderDef>();
    def->id = id;
    def->kind = ProviderKind::stream;
    def->subscribe = fn;
    return Provider<T>{def};
}

// A provider holding a value that callers replace with `setState`.
template <typename T>
Provider<T> stateProvider(const QString& id, T initial)
{
    auto def = std::make_shared<ProviderDef>();
    def->id = id;
    def->kind = ProviderKind::state;
    def->initial = QVariant::fromValue(std::move(initial));
    return Provider<T>{def};
}

// A state provider whose initial value is made each time it starts (first
// read, and again after an invalidation): a value of the moment, such as
// today's year.
template <typename T>
Provider<T> lazyStateProvider(const QString& id, T (*initial)())
{
    auto def = std::make_shared<ProviderDef>();
    def->id = id;
    def->kind = ProviderKind::state;
    def->makeInitial = [initial] { return QVariant::fromValue(initial()); };
    return Provider<T>{def};
}

// One future provider per key; the member id is `name#` + the key text.
// With `lifetime` autoDispose each member is released when its last watcher
// goes (for families keyed by one entity: a loan's records, an account's
// statements).
template <typename K, typename T>
struct FutureFamily {
    QString name;
    QCoro::Task<T> (*fn)(Ref, K);
    ProviderLifetime lifetime = ProviderLifetime::kept;

    Provider<T> operator()(const K& key) const
    {
        using detail::keyText;
        auto def = std::make_shared<ProviderDef>();
        def->id = name + QLatin1Char('#') + keyText(key);
        def->kind = ProviderKind::future;
        def->lifetime = lifetime;
        auto f = fn;
        def->compute = [f, key](Ref ref) { return detail::asVariant<T>(f(std::move(ref), key)); };
        return Provider<T>{def};
    }
};

// One stream provider per key (`lifetime` as for FutureFamily).
template <typename K, typename T>
struct StreamFamily {
    QString name;
    std::function<QCoro::Task<>(Ref, K)> fn;
    ProviderLifetime lifetime = ProviderLifetime::kept;

    Provider<T> operator()(const K& key) const
    {
        using detail::keyText;
        auto def = std::make_shared<ProviderDef>();
        def->id = name + QLatin1Char('#') + keyText(key);
        def->kind = ProviderKind::stream;
        def->lifetime = lifetime;
        auto f = fn;
        def->subscribe = [f, key](Ref ref) { return f(std::move(ref), key); };
        return Provider<T>{def};
    }
};

// A snapshot of one provider, for views.
struct ProviderSnapshot {
    ProviderStatus status = ProviderStatus::uncreated;
    QVariant value; // the last value, kept while reloading
    bool hasValue = false;
    QString errorMessage;
    std::exception_ptr error; // the error itself while the status is error
};

class ProviderContainer : public QObject {
    Q_OBJECT

public:
    explicit ProviderContainer(QObject* parent = nullptr);
    // Pending waits resume with ContainerDisposed; every element's disposal
    // steps run.
    ~ProviderContainer() override;

    // The value of `p`, computing it when needed; rethrows its error.
    template <typename T>
    QCoro::Task<T> read(Provider<T> p)
    {
        QVariant v = co_await readVariant(p.def);
        T out = detail::fromVariant<T>(v);
        co_return out;
    }
    QCoro::Task<QVariant> readVariant(std::shared_ptr<const ProviderDef> def);

    // The current state of `p` without waiting; creates it (starts the
    // computation) when `create` is true.
    template <typename T>
    ProviderSnapshot snapshot(const Provider<T>& p, bool create = true)
    {
        return snapshotOf(p.def, create);
    }
    ProviderSnapshot snapshotOf(const std::shared_ptr<const ProviderDef>& def, bool create);

    // Whether the provider has been created (is loading, has a value or an
    // error); creates nothing. False again once an autoDispose provider was
    // released.
    bool exists(const QString& id) const;
    // Disposes the provider; computes it again at once when something
    // depends on it or listens to it, else on the next read.
    void invalidate(const QString& id);
    template <typename T>
    void invalidate(const Provider<T>& p)
    {
        invalidate(p.id());
    }
    // Invalidates every created member of the family called `name`.
    void invalidateFamily(const QString& name);

    // States: replaces the value and notifies dependents.
    template <typename T>
    void setState(const Provider<T>& p, T value)
    {
        setStateVariant(p.def, QVariant::fromValue(std::move(value)));
    }
    void setStateVariant(const std::shared_ptr<const ProviderDef>& def, const QVariant& value);

    // Calls `onChange` after every change of the provider's state (loading,
    // value, error); the provider is created. The listener is removed with
    // `unlisten(handle)`.
    quint64 listen(const std::shared_ptr<const ProviderDef>& def, std::function<void()> onChange);
    void unlisten(quint64 handle);

    // From here until the matching endDeferredDelivery, and after it until
    // the container is settled (nothing queued, no computation running, no
    // stream waiting for its first value), the listener calls and the
    // (re)computations of dependents and invalidated providers that changes
    // cause are queued instead of run at once, and delivered in their order
    // on later turns of the event loop, about deliverySliceNs of them per
    // turn (one at least): a burst of invalidations (the refresh after a
    // database replacement) and the values computed again after it never
    // hold the loop for all of their consequences at once. A listener queued
    // already is called once for all its changes meanwhile; a provider whose
    // computation waits in the queue reads as loading (its last value kept)
    // and its readers wait for it. Values of states, waits and disposals are
    // unaffected. Calls nest.
    void beginDeferredDelivery();
    void endDeferredDelivery();
    // Whether listener calls and recomputations wait in the delivery queue
    // now (from beginDeferredDelivery until the container is settled).
    bool deliveriesDeferred() const { return deferring(); }
    // Calls `run` once on the next turn of the event loop, after the events
    // posted before it (a delivery slice among them). Until it has run it
    // counts as the container's pending work (isIdle() is false, the
    // application is not settled). Returns the handle cancelLater takes;
    // never fails.
    quint64 runLater(std::function<void()> run);
    // Drops a call of runLater that has not run yet: it never runs and no
    // longer counts as pending. A handle that ran or is unknown: nothing.
    void cancelLater(quint64 handle);
    // The work a turn of the event loop delivers before it yields (tests).
    void setDeliverySliceNs(qint64 ns) { m_deliverySliceNs = ns; }
    // Whether deliveries wait in the queue.
    bool hasQueuedDeliveries() const { return !m_deliveries.empty(); }

    // No computation is running and no delivery or call of runLater is
    // queued (tests wait for this before teardown).
    bool isIdle() const;
    // The container's pending work for the settledness probe: the future
    // computations running, the streams that have not published yet, and
    // the queued passes (resumed waits, release checks). Kept up to date on
    // every change, never computed on demand.
    std::shared_ptr<PendingCount> pendingWork() const { return m_pending; }

    // Whether anything looks at the provider now: a listener or a pending
    // read of it or of any provider that depends on it, transitively. A kept
    // provider that nothing looks at is false; so is one never created.
    bool isWatched(const QString& id) const;

signals:
    // Emitted by every invalidate(id) and invalidateFamily(name) call, with
    // the id or the family's name, whether or not anything was created under
    // it (what a caller asked to drop: tests, diagnostics).
    void invalidationAsked(const QString& idOrFamily);

private:
    friend class Ref;

    QVariant previousValue(const ComputationToken& token) const;

    struct Edge {
        QString source;
        std::function<QVariant(const QVariant&)> selector;
        QVariant lastSelection;
        quint64 seenVersion = 0;
        bool seen = false;
    };
    struct Element {
        std::shared_ptr<const ProviderDef> def;
        ProviderStatus status = ProviderStatus::uncreated;
        QVariant value;
        bool hasValue = false;
        std::exception_ptr error;
        quint64 generation = 0;
        quint64 version = 0;
        bool running = false;
        std::vector<std::function<void()>> disposers;
        QSet<QString> dependents;
        std::vector<Edge> edges;
        QSet<quint64> listeners;
        // Its computation waits in the delivery queue.
        bool startQueued = false;
    };
    struct Waiter {
        QString id;
        std::coroutine_handle<> handle;
    };
    class WaitAwaiter;

    Element& ensureElement(const std::shared_ptr<const ProviderDef>& def);
    void start(Element& element);
    // Starts `element` now, or when deliveries are deferred, marks it loading
    // and queues its start.
    void startOrQueue(Element& element);
    // Calls the listener now, or queues the call when deliveries are deferred.
    void notifyListener(quint64 handle);
    bool deferring() const { return m_deferDepth > 0 || m_deferUntilSettled || m_delivering || !m_deliveries.empty(); }
    void postDeliveries();
    // Delivers the queue's head for one slice of work; posts the rest.
    void deliverSlice();
    // Runs the call of runLater under `handle` unless it ran or was dropped.
    void runQueuedCall(quint64 handle);
    void dispose(Element& element);
    void restart(const QString& id);
    QCoro::Task<> runFuture(std::shared_ptr<const ProviderDef> def, std::shared_ptr<ComputationToken> token);
    QCoro::Task<> runStream(std::shared_ptr<const ProviderDef> def, std::shared_ptr<ComputationToken> token);
    // The computation of `token` has ended (published, failed or stale).
    void endRun(const ComputationToken& token);
    void publish(const QString& id, quint64 generation, const QVariant& value);
    void publishError(const QString& id, quint64 generation, std::exception_ptr error);
    void changed(const QString& id, bool valueChanged);
    void addDisposer(const ComputationToken& token, std::function<void()> step);
    bool isCurrent(const ComputationToken& token) const;
    void addEdge(const ComputationToken& token, const QString& source,
                 std::function<QVariant(const QVariant&)> selector);
    void markSeen(const ComputationToken& token, const QString& source);
    void resumeWaiters(const QString& id);
    void flushResumes();
    // Whether a dependent, a listener or a pending read holds `id`.
    bool isHeld(const QString& id) const;
    // Whether a pending wait (a read or a dependent's watch) waits for `id`.
    bool isAwaited(const QString& id) const;
    // Queues a release check of `id` when its descriptor is autoDispose.
    void scheduleReleaseCheck(const QString& id);
    // Releases the queued autoDispose elements that nothing holds any more,
    // and then the sources that only they held.
    void releaseUnheld();
    // Sets pendingWork() to what is pending now.
    void reportPending();

    QHash<QString, Element> m_elements;
    std::vector<Waiter> m_waiters;
    std::vector<Waiter> m_scheduled; // resumed waits, run on the next turn
    bool m_flushPosted = false;
    // Queued listener calls (a handle) and starts (an element's id).
    struct Delivery {
        quint64 listener = 0;
        QString start;
    };
    std::deque<Delivery> m_deliveries;
    QSet<quint64> m_queuedListeners;
    // The calls of runLater that have not run yet, by handle.
    QHash<quint64, std::function<void()>> m_laterCalls;
    int m_deferDepth = 0;
    bool m_deferUntilSettled = false;
    bool m_delivering = false;
    bool m_deliveryPosted = false;
    qint64 m_deliverySliceNs = 3'000'000;
    QSet<QString> m_releaseCandidates;
    bool m_releasePosted = false;
    // Generations are unique across elements and their lifetimes, so a
    // computation of a released element never passes for one of its successor.
    quint64 m_lastGeneration = 0;
    QHash<quint64, std::pair<QString, std::function<void()>>> m_listeners;
    quint64 m_nextListener = 1;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::shared_ptr<PendingCount> m_pending = std::make_shared<PendingCount>();
};

} // namespace zm::fw
