/*
 * Runs providers as a graph of elements kept by id, each with a status, a value or error, a
 * version and the generation of its current run. Reading, listening to or watching an element
 * starts it, and a run's result is accepted only while its generation is current. A change wakes
 * the waiting reads, tells the listeners and restarts dependents that consumed an older version.
 * Resumes, release checks and deferred work run on later turns of the event loop, and
 * reportPending keeps a count of what is outstanding.
 */
#include "features/framework/provider_container.h"

#include "core/dropped.h"
#include "core/failure.h"
#include "core/carried_error.h"
#include "data/db/awaited_error.h"

#include <QElapsedTimer>
#include <QMetaObject>

#include <algorithm>

namespace zm::fw {

namespace {

// Whether `error` says the container went.
bool isContainerDisposed(const std::exception_ptr& error) { return errorAs<ContainerDisposed>(error).has_value(); }

} // namespace

// Suspends until the element `id` has a value or an error. Resumes on a
// later turn of the event loop, or synchronously (throwing
// ContainerDisposed) when the container is destroyed.
class ProviderContainer::WaitAwaiter {
public:
    WaitAwaiter(ProviderContainer* container, QString id)
        : m_container(container), m_id(std::move(id)), m_alive(container->m_alive)
    {}
    // Suspends in every case, since readVariant has looked at the status just before it awaits.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { m_container->m_waiters.push_back(Waiter{m_id, handle}); }
    void await_resume() const
    {
        // The flag is shared and outlives the container. When it is false, m_container points to
        // an object being destroyed and must not be used.
        if (!*m_alive)
            throw ContainerDisposed();
    }

private:
    ProviderContainer* m_container;
    QString m_id;
    std::shared_ptr<bool> m_alive;
};

// ---- Ref ------------------------------------------------------------------

void Ref::onDispose(std::function<void()> step) const
{
    if (ProviderContainer* c = m_token->container.data())
        c->addDisposer(*m_token, std::move(step));
}

void Ref::emitVariant(const QVariant& value) const
{
    // The token names the run that emits, so a stream that a restart has replaced may go on
    // calling this without effect.
    if (ProviderContainer* c = m_token->container.data())
        c->publish(m_token->id, m_token->generation, value);
}

void Ref::emitError(std::exception_ptr error) const
{
    if (ProviderContainer* c = m_token->container.data())
        c->publishError(m_token->id, m_token->generation, std::move(error));
}

bool Ref::isWatched() const
{
    ProviderContainer* c = m_token->container.data();
    return c && c->isWatched(m_token->id);
}

QVariant Ref::previousVariant() const
{
    ProviderContainer* c = m_token->container.data();
    return c ? c->previousValue(*m_token) : QVariant();
}

bool Ref::isStale() const
{
    ProviderContainer* c = m_token->container.data();
    return !c || !c->isCurrent(*m_token);
}

// The dependency is recorded before the read, but its edge counts as seen only once a value or an
// error has arrived. Until then a publication of the source does not restart this computation; the
// pending read picks up the newer state instead.
QCoro::Task<QVariant> Ref::watchVariant(std::shared_ptr<const ProviderDef> def,
                                        std::function<QVariant(const QVariant&)> selector)
{
    // The coroutine keeps its own share of the token, because the Ref it was called on may be gone
    // when it resumes.
    std::shared_ptr<ComputationToken> token = m_token;
    ProviderContainer* c = token->container.data();
    if (!c)
        throw ContainerDisposed();
    throwIfStale();
    c->addEdge(*token, def->id, std::move(selector));
    std::optional<QVariant> read;
    if (const std::exception_ptr error = co_await db::awaitedErrorOf(c->readVariant(def), read)) {
        // The source's error was consumed like a value: when the source
        // changes (recovers), this computation runs again. A container that
        // went meanwhile is left alone.
        if (!isContainerDisposed(error) && token->container && token->container->isCurrent(*token))
            token->container->markSeen(*token, def->id);
        std::rethrow_exception(error);
    }
    QVariant value = std::move(*read);
    // The wait may have outlasted this run. Throwing unwinds the old computation before it can use
    // the value.
    if (!token->container || !token->container->isCurrent(*token))
        throw StaleComputation();
    token->container->markSeen(*token, def->id);
    co_return value;
}

// Adds no edge, so later changes of the provider do not restart this computation. The read still
// fails when the run was replaced or the container went during the wait.
QCoro::Task<QVariant> Ref::readVariant(std::shared_ptr<const ProviderDef> def)
{
    std::shared_ptr<ComputationToken> token = m_token;
    ProviderContainer* c = token->container.data();
    if (!c)
        throw ContainerDisposed();
    QVariant value = co_await c->readVariant(def);
    if (!token->container || !token->container->isCurrent(*token))
        throw StaleComputation();
    co_return value;
}

// ---- ProviderContainer ----------------------------------------------------

ProviderContainer::ProviderContainer(QObject* parent) : QObject(parent) {}

ProviderContainer::~ProviderContainer()
{
    *m_alive = false;
    // Queued deliveries and calls are dropped without being run, before any disposer can see them.
    m_deliveries.clear();
    m_laterCalls.clear();
    for (auto it = m_elements.begin(); it != m_elements.end(); ++it) {
        // A fresh generation makes the element's run stale first, so whatever its disposers still
        // emit is ignored by publish.
        it->generation = ++m_lastGeneration;
        std::vector<std::function<void()>> steps;
        steps.swap(it->disposers);
        // Steps run in reverse order of registration, so that a later step can still rely on what
        // an earlier one set up.
        for (auto s = steps.rbegin(); s != steps.rend(); ++s) {
            try {
                (*s)();
            } catch (const Failure&) {
                // A disposer's failure never stops the others: the container
                // is going and nobody is left to tell.
                countDropped(DropReason::teardown);
            }
        }
    }
    // Every suspended wait ends now; their frames unwind without touching us.
    std::vector<Waiter> waits;
    // Scheduled waits were due for a flush that will not come any more, so they are resumed here
    // along with those still waiting. Each finds the flag false and throws ContainerDisposed.
    waits.swap(m_scheduled);
    waits.insert(waits.end(), m_waiters.begin(), m_waiters.end());
    m_waiters.clear();
    for (const Waiter& w : waits)
        w.handle.resume();
}

// Finds or inserts the element and starts it if it is uncreated. The reference holds only until
// the set of elements changes, so take it anew after anything that can run a computation.
ProviderContainer::Element& ProviderContainer::ensureElement(const std::shared_ptr<const ProviderDef>& def)
{
    auto it = m_elements.find(def->id);
    if (it == m_elements.end()) {
        Element e;
        e.def = def;
        it = m_elements.insert(def->id, std::move(e));
    }
    // An element inserted by addEdge has no descriptor until the first caller that brings one.
    if (!it->def)
        it->def = def;
    if (it->status == ProviderStatus::uncreated) {
        start(*it);
        // A computation that ran up to its first suspension may have added
        // elements and so moved this one: look it up again.
        it = m_elements.find(def->id);
    }
    return *it;
}

// Begins a run under a new generation. A state provider has its value at once; a future or stream
// becomes loading and runs synchronously up to its first suspension, so it may already have
// published when this returns. The old value stays in place while loading, which is what
// previousValue hands out.
void ProviderContainer::start(Element& element)
{
    element.startQueued = false;
    element.generation = ++m_lastGeneration;
    if (element.def->kind == ProviderKind::state) {
        // A factory takes precedence over the fixed initial value and is called again at every
        // start.
        element.value = element.def->makeInitial ? element.def->makeInitial() : element.def->initial;
        element.hasValue = true;
        element.status = ProviderStatus::data;
        element.version++;
        return;
    }
    element.status = ProviderStatus::loading;
    element.error = nullptr;
    element.running = true;
    auto token = std::make_shared<ComputationToken>();
    token->container = this;
    // The token copies the id and generation instead of pointing at the element, which can move
    // when others are added.
    token->id = element.def->id;
    token->generation = element.generation;
    // Dropped tasks keep running; each ends by publishing or being stale.
    if (element.def->kind == ProviderKind::future)
        runFuture(element.def, token);
    else
        runStream(element.def, token);
    // The run may have added elements, so the reference must not be used from here on.
    reportPending();
}

// The descriptor and token are taken by value, so they live in the coroutine's frame across every
// wait. After a wait the container must be checked again before it is used.
QCoro::Task<> ProviderContainer::runFuture(std::shared_ptr<const ProviderDef> def,
                                           std::shared_ptr<ComputationToken> token)
{
    try {
        Ref ref(token);
        QVariant value = co_await def->compute(ref);
        if (token->container)
            token->container->publish(token->id, token->generation, value);
    } catch (const StaleComputation&) {
        // A newer run took its place: this outcome is nobody's.
    } catch (const ContainerDisposed&) {
        countDropped(DropReason::scopeGone);
    } catch (...) {
        // Kept: whatever the computation threw becomes the provider's error
        // value, delivered to every reader (nothing is dropped).
        if (token->container)
            token->container->publishError(token->id, token->generation, std::current_exception());
    }
    // Reached after success, error and staleness alike; endRun ignores a run that has been
    // replaced.
    if (token->container)
        token->container->endRun(*token);
}

QCoro::Task<> ProviderContainer::runStream(std::shared_ptr<const ProviderDef> def,
                                           std::shared_ptr<ComputationToken> token)
{
    try {
        Ref ref(token);
        // The end of this call publishes nothing and is not the end of the stream: values can go
        // on arriving through the Ref under the same token.
        co_await def->subscribe(ref);
    } catch (const StaleComputation&) {
        // A newer run took its place: this stream is nobody's.
    } catch (const ContainerDisposed&) {
        countDropped(DropReason::scopeGone);
    } catch (...) {
        // Kept: whatever the subscription threw becomes the provider's error
        // value, delivered to every reader (nothing is dropped).
        if (token->container)
            token->container->publishError(token->id, token->generation, std::current_exception());
    }
    if (token->container)
        token->container->endRun(*token);
}

void ProviderContainer::endRun(const ComputationToken& token)
{
    // After a restart the flag belongs to the newer run, and an older coroutine that ends late
    // must not clear it.
    auto it = m_elements.find(token.id);
    if (it != m_elements.end() && it->generation == token.generation)
        it->running = false;
    reportPending();
}

QVariant ProviderContainer::previousValue(const ComputationToken& token) const
{
    // The value outlives a restart and an error, as neither clears it. It is gone once the element
    // was released or was invalidated while nobody wanted it.
    auto it = m_elements.constFind(token.id);
    if (it == m_elements.constEnd() || !it->hasValue)
        return QVariant();
    return it->value;
}

bool ProviderContainer::isCurrent(const ComputationToken& token) const
{
    auto it = m_elements.constFind(token.id);
    return it != m_elements.constEnd() && it->generation == token.generation && it->status != ProviderStatus::uncreated;
}

void ProviderContainer::publish(const QString& id, quint64 generation, const QVariant& value)
{
    auto it = m_elements.find(id);
    if (it == m_elements.end() || it->generation != generation || it->status == ProviderStatus::uncreated)
        return;
    // A stream delivering the value it already shows (a live query read
    // again after a write that left its rows alone) changes nothing: no
    // dependent computes again and no listener is told. Values of types
    // without operator== never compare equal.
    if (it->status == ProviderStatus::data && it->hasValue && it->value == value)
        return;
    // After a restart the status is loading, so even a value equal to the last one gets here and
    // raises the version.
    it->value = value;
    it->hasValue = true;
    it->error = nullptr;
    it->status = ProviderStatus::data;
    it->version++;
    // This can run callbacks and restarts that move or remove elements, so the iterator must not
    // be used afterwards.
    changed(id, true);
    // A value nobody watches (a lone read) does not keep its element.
    scheduleReleaseCheck(id);
}

void ProviderContainer::publishError(const QString& id, quint64 generation, std::exception_ptr error)
{
    auto it = m_elements.find(id);
    if (it == m_elements.end() || it->generation != generation || it->status == ProviderStatus::uncreated)
        return;
    // The last value is left in place beside the error, so a snapshot can carry both. Errors are
    // not compared: each one raises the version.
    it->error = std::move(error);
    it->status = ProviderStatus::error;
    it->version++;
    changed(id, false);
    scheduleReleaseCheck(id);
}

void ProviderContainer::setStateVariant(const std::shared_ptr<const ProviderDef>& def, const QVariant& value)
{
    // Starts a state that was never read, so its initial value is there to compare with: setting 0
    // on a state that begins at 0 tells nobody.
    Element& e = ensureElement(def);
    if (e.hasValue && e.value == value)
        return;
    e.value = value;
    e.hasValue = true;
    e.status = ProviderStatus::data;
    e.version++;
    changed(def->id, true);
}

// Wakes the waiters, tells the listeners, and recomputes the dependents that
// already consumed an older state of `id` (a select edge only when its
// selection differs).
void ProviderContainer::changed(const QString& id, bool valueChanged)
{
    resumeWaiters(id);
    reportPending();
    auto it = m_elements.find(id);
    if (it == m_elements.end())
        return;
    // Everything needed below is copied first, because listeners and restarts can change the
    // elements and invalidate the iterator.
    const QVariant value = it->value;
    const quint64 version = it->version;
    const QList<quint64> listeners = it->listeners.values();
    const QList<QString> dependents = it->dependents.values();

    QStringList toRestart;
    for (const QString& depId : dependents) {
        auto d = m_elements.find(depId);
        if (d == m_elements.end())
            continue;
        for (Edge& edge : d->edges) {
            // With the source at version 5, an edge seen at 4 is outdated and one seen at 5 is
            // not. An unseen edge belongs to a read that is still waiting and will find the new
            // state by itself.
            if (edge.source != id || !edge.seen || edge.seenVersion == version)
                continue;
            // Only a value can be put through the selector; an error restarts the dependent
            // whatever it selects.
            if (edge.selector && valueChanged) {
                QVariant selection = edge.selector(value);
                if (selection == edge.lastSelection) {
                    // The equal selection counts as consumed at this version, so the edge is not
                    // outdated until the source changes again.
                    edge.seenVersion = version;
                    continue;
                }
            }
            toRestart.append(depId);
            // One outdated edge is enough, and stopping here keeps a dependent with several from
            // being listed twice.
            break;
        }
    }
    for (quint64 handle : listeners)
        notifyListener(handle);
    // Restarts wait until the walk is over, since each one clears the edges of its element and may
    // alter the set of elements.
    for (const QString& depId : toRestart)
        restart(depId);
}

void ProviderContainer::restart(const QString& id)
{
    auto it = m_elements.find(id);
    if (it == m_elements.end() || it->status == ProviderStatus::uncreated)
        return;
    dispose(*it);
    startOrQueue(*it);
    // Tells listeners about the loading state. Unless the new run has already published, the
    // version of a future or stream has not moved, so its dependents keep their results until the
    // new outcome arrives.
    changed(id, false);
}

void ProviderContainer::startOrQueue(Element& element)
{
    // A state provider has nothing to compute in steps, so it starts at once even while delivery
    // is deferred.
    if (!deferring() || element.def->kind == ProviderKind::state) {
        element.startQueued = false;
        start(element);
        return;
    }
    element.status = ProviderStatus::loading;
    element.error = nullptr;
    // No coroutine runs yet; until the start is delivered, the queue entry is what counts as
    // pending.
    element.running = false;
    // Several restarts before the turn comes collapse into one run.
    if (element.startQueued)
        return;
    element.startQueued = true;
    // A listener of 0 marks the entry as a start, which is how deliverSlice tells the two kinds
    // apart.
    m_deliveries.push_back(Delivery{0, element.def->id});
    postDeliveries();
}

void ProviderContainer::notifyListener(quint64 handle)
{
    if (deferring()) {
        // The callback takes no value, so one queued call covers all changes made before its turn.
        if (!m_queuedListeners.contains(handle)) {
            m_queuedListeners.insert(handle);
            m_deliveries.push_back(Delivery{handle, QString()});
            postDeliveries();
        }
        return;
    }
    auto l = m_listeners.find(handle);
    if (l != m_listeners.end()) {
        // A copy is called, because the callback may unlisten itself and so erase the stored
        // function while it runs.
        std::function<void()> callback = l->second;
        callback();
    }
}

void ProviderContainer::beginDeferredDelivery() { ++m_deferDepth; }

void ProviderContainer::endDeferredDelivery()
{
    if (m_deferDepth == 0)
        return;
    if (--m_deferDepth == 0) {
        // Deferral lasts beyond the outermost end, so that work set off by queued work is queued
        // too. reportPending clears the flag, at once if nothing is outstanding.
        m_deferUntilSettled = true;
        reportPending();
    }
}

void ProviderContainer::postDeliveries()
{
    if (m_deliveryPosted || m_deliveries.empty())
        return;
    m_deliveryPosted = true;
    QMetaObject::invokeMethod(
        this, [this] { deliverSlice(); }, Qt::QueuedConnection);
    reportPending();
}

void ProviderContainer::deliverSlice()
{
    // Cleared before delivering, so that work queued by a callback can post the next turn.
    m_deliveryPosted = false;
    const std::shared_ptr<bool> alive = m_alive;
    QElapsedTimer slice;
    slice.start();
    // A callback that spins the event loop can enter this method again; only the outermost call
    // may clear m_delivering.
    const bool outer = !m_delivering;
    m_delivering = true;
    // At least one delivery per turn, then as many as the slice allows. A
    // turn posted while an earlier one delivered may find the queue empty.
    while (!m_deliveries.empty()) {
        const Delivery d = m_deliveries.front();
        m_deliveries.pop_front();
        if (d.listener) {
            // Removed before the call, so that a change made by the callback itself queues the
            // listener again.
            m_queuedListeners.remove(d.listener);
            auto l = m_listeners.find(d.listener);
            if (l != m_listeners.end()) {
                std::function<void()> callback = l->second;
                callback();
            }
        } else if (auto it = m_elements.find(d.start);
                   it != m_elements.end() && it->startQueued && it->status == ProviderStatus::loading) {
            // The entry counts only while the element still waits for it: a release, a direct
            // start or an invalidation nobody wanted has taken the mark away.
            start(*it);
        }
        // The delivery may have destroyed the container, after which no member can be touched.
        if (!*alive)
            return;
        // Checked after each delivery, so a long one can overrun the slice. With a slice of 4 ms
        // and deliveries of 3 ms, two run in this turn and the third waits for the next.
        if (slice.nsecsElapsed() >= m_deliverySliceNs)
            break;
    }
    if (outer)
        m_delivering = false;
    postDeliveries();
    reportPending();
}

quint64 ProviderContainer::runLater(std::function<void()> run)
{
    const quint64 handle = m_nextListener++;
    m_laterCalls.insert(handle, std::move(run));
    QMetaObject::invokeMethod(
        this, [this, handle] { runQueuedCall(handle); }, Qt::QueuedConnection);
    reportPending();
    return handle;
}

void ProviderContainer::cancelLater(quint64 handle)
{
    // Only the entry is removed; the turn already posted finds nothing to run.
    if (m_laterCalls.remove(handle) > 0)
        reportPending();
}

void ProviderContainer::runQueuedCall(quint64 handle)
{
    auto it = m_laterCalls.find(handle);
    if (it == m_laterCalls.end())
        return;
    // Taken out before it runs, so the call can cancel itself, queue more or destroy the container
    // while its function stays alive in this frame.
    const std::function<void()> run = std::move(it.value());
    m_laterCalls.erase(it);
    const std::shared_ptr<bool> alive = m_alive;
    run();
    if (*alive)
        reportPending();
}

// Ends the current run: its token goes stale, its edges are dropped and then its disposers run.
// The status and value are left as they are, for the caller to start the element again, reset it
// or remove it.
void ProviderContainer::dispose(Element& element)
{
    element.generation = ++m_lastGeneration;
    element.running = false;
    std::vector<std::function<void()>> steps;
    steps.swap(element.disposers);
    for (const Edge& edge : element.edges) {
        auto src = m_elements.find(edge.source);
        if (src == m_elements.end())
            continue;
        src->dependents.remove(element.def->id);
        if (src->dependents.isEmpty())
            scheduleReleaseCheck(edge.source);
    }
    element.edges.clear();
    for (auto s = steps.rbegin(); s != steps.rend(); ++s) {
        try {
            (*s)();
        } catch (const Failure&) {
            // A disposer's failure never stops the others: the value is
            // released either way and nobody waits for it.
            countDropped(DropReason::teardown);
        }
    }
}

void ProviderContainer::invalidateFamily(const QString& name)
{
    emit invalidationAsked(name);
    // The separator keeps families with a common beginning apart: `items` matches `items#7` but
    // not `itemsOld#7`.
    const QString prefix = name + QLatin1Char('#');
    QStringList ids;
    for (auto it = m_elements.cbegin(); it != m_elements.cend(); ++it) {
        if (it.key().startsWith(prefix))
            ids << it.key();
    }
    // The ids were collected first because each invalidation can add or remove elements.
    for (const QString& id : ids)
        invalidate(id);
}

void ProviderContainer::invalidate(const QString& id)
{
    emit invalidationAsked(id);
    auto it = m_elements.find(id);
    if (it == m_elements.end() || it->status == ProviderStatus::uncreated)
        return;
    // An element that something depends on, listens to or waits for computes again; any other is
    // reset and computes when it is next read.
    const bool wanted = !it->dependents.isEmpty() || !it->listeners.isEmpty()
        || std::any_of(m_waiters.begin(), m_waiters.end(), [&](const Waiter& w) { return w.id == id; });
    dispose(*it);
    if (wanted) {
        startOrQueue(*it);
    } else {
        it->startQueued = false;
        it->status = ProviderStatus::uncreated;
        it->hasValue = false;
        it->value = QVariant();
        it->error = nullptr;
        scheduleReleaseCheck(id);
    }
    // Dependents computed from the old value compute again.
    const QList<QString> dependents = it->dependents.values();
    const QList<quint64> listeners = it->listeners.values();
    for (quint64 handle : listeners)
        notifyListener(handle);
    // Unlike a change, an invalidation compares neither versions nor selections, so each dependent
    // runs again.
    for (const QString& depId : dependents)
        restart(depId);
}

void ProviderContainer::addDisposer(const ComputationToken& token, std::function<void()> step)
{
    auto it = m_elements.find(token.id);
    if (it == m_elements.end() || it->generation != token.generation) {
        // The computation is already stale: undo its effect at once.
        step();
        return;
    }
    it->disposers.push_back(std::move(step));
}

void ProviderContainer::addEdge(const ComputationToken& token, const QString& source,
                                std::function<QVariant(const QVariant&)> selector)
{
    auto it = m_elements.find(token.id);
    // A replaced run must not leave an edge on the run that took its place.
    if (it == m_elements.end() || it->generation != token.generation)
        return;
    Edge edge;
    edge.source = source;
    edge.selector = std::move(selector);
    // The edge goes in before the source is inserted below, as that insertion may move elements
    // and invalidate `it`.
    it->edges.push_back(std::move(edge));
    auto src = m_elements.find(source);
    // A source can be watched before its first read. The bare element keeps the dependent until
    // readVariant supplies the descriptor.
    if (src == m_elements.end()) {
        Element e;
        src = m_elements.insert(source, std::move(e));
    }
    src->dependents.insert(token.id);
}

// Records what `changed` later compares with: the version consumed and the selection made from it.
// The caller has to check first that the run is current, as that is not tested here.
void ProviderContainer::markSeen(const ComputationToken& token, const QString& source)
{
    auto it = m_elements.find(token.id);
    auto src = m_elements.constFind(source);
    if (it == m_elements.end() || src == m_elements.constEnd())
        return;
    for (Edge& edge : it->edges) {
        if (edge.source != source)
            continue;
        edge.seen = true;
        edge.seenVersion = src->version;
        if (edge.selector)
            edge.lastSelection = edge.selector(src->value);
    }
}

QCoro::Task<QVariant> ProviderContainer::readVariant(std::shared_ptr<const ProviderDef> def)
{
    // After a resume, `this` may be used only if this flag is still true.
    std::shared_ptr<bool> alive = m_alive;
    const QString id = def->id;
    {
        // addEdge may have inserted a bare element without a descriptor.
        auto it = m_elements.find(id);
        if (it != m_elements.end() && !it->def)
            it->def = def;
    }
    ensureElement(def);
    // A wake-up only says that something happened: a restart also wakes the waiters while the
    // element is loading again. Each pass therefore looks afresh and waits again if there is no
    // outcome yet.
    for (;;) {
        if (!*alive)
            throw ContainerDisposed();
        // The element may have been released while this read waited.
        Element& e = ensureElement(def);
        if (e.status == ProviderStatus::data) {
            QVariant value = e.value;
            co_return value;
        }
        // Reading does not retry a failed provider; every read throws the stored error until the
        // element runs again.
        if (e.status == ProviderStatus::error)
            std::rethrow_exception(e.error);
        if (e.status == ProviderStatus::uncreated)
            start(e);
        WaitAwaiter waiting(this, id);
        co_await waiting;
    }
}

void ProviderContainer::resumeWaiters(const QString& id)
{
    // Moves the waits for this id, in their order, to the list of the next flush. Resuming them
    // here would run foreign coroutines in the middle of a publication.
    auto first = std::stable_partition(m_waiters.begin(), m_waiters.end(), [&](const Waiter& w) { return w.id != id; });
    for (auto it = first; it != m_waiters.end(); ++it)
        m_scheduled.push_back(*it);
    m_waiters.erase(first, m_waiters.end());
    if (!m_scheduled.empty() && !m_flushPosted) {
        m_flushPosted = true;
        QMetaObject::invokeMethod(
            this, [this] { flushResumes(); }, Qt::QueuedConnection);
        reportPending();
    }
}

void ProviderContainer::flushResumes()
{
    // The flag and the list are reset before resuming, so that a read which is woken again
    // meanwhile goes to a new flush.
    m_flushPosted = false;
    std::vector<Waiter> waits;
    waits.swap(m_scheduled);
    for (const Waiter& w : waits)
        w.handle.resume();
    // A release pass skips what is awaited; once its waiters have resumed,
    // an element nothing holds any more is let go on a later pass.
    for (const Waiter& w : waits)
        scheduleReleaseCheck(w.id);
    reportPending();
}

ProviderSnapshot ProviderContainer::snapshotOf(const std::shared_ptr<const ProviderDef>& def, bool create)
{
    ProviderSnapshot s;
    auto it = m_elements.find(def->id);
    if (it != m_elements.end() && !it->def)
        it->def = def;
    // Without `create` nothing is started, and an unknown id gives the default snapshot.
    if (create) {
        ensureElement(def);
        it = m_elements.find(def->id);
    }
    if (it == m_elements.end())
        return s;
    s.status = it->status;
    s.value = it->value;
    s.hasValue = it->hasValue;
    if (it->status == ProviderStatus::error && it->error) {
        s.error = it->error;
        s.errorMessage = failureMessageOf(it->error);
    }
    return s;
}

bool ProviderContainer::exists(const QString& id) const
{
    auto it = m_elements.constFind(id);
    // An element that is there only because something declared an edge to it, or that was reset,
    // does not count.
    return it != m_elements.constEnd() && it->status != ProviderStatus::uncreated;
}

quint64 ProviderContainer::listen(const std::shared_ptr<const ProviderDef>& def, std::function<void()> onChange)
{
    auto it = m_elements.find(def->id);
    if (it != m_elements.end() && !it->def)
        it->def = def;
    // The element starts before the listener is registered, so a value published during the start
    // does not call it. The caller reads the first state itself.
    Element& e = ensureElement(def);
    const quint64 handle = m_nextListener++;
    e.listeners.insert(handle);
    m_listeners.insert(handle, {def->id, std::move(onChange)});
    return handle;
}

void ProviderContainer::unlisten(quint64 handle)
{
    auto l = m_listeners.find(handle);
    if (l == m_listeners.end())
        return;
    auto it = m_elements.find(l->first);
    const QString id = l->first;
    if (it != m_elements.end())
        it->listeners.remove(handle);
    // A delivery still queued for this handle then finds no listener and does nothing.
    m_listeners.erase(l);
    scheduleReleaseCheck(id);
}

bool ProviderContainer::isHeld(const QString& id) const
{
    auto it = m_elements.constFind(id);
    if (it == m_elements.constEnd())
        return false;
    // Looks at direct holders only: a dependent holds its source even when nobody watches that
    // dependent.
    return !it->dependents.isEmpty() || !it->listeners.isEmpty() || isAwaited(id);
}

bool ProviderContainer::isAwaited(const QString& id) const
{
    // Scheduled waits count too. They have not read the value yet, and a release before they
    // resume would make them compute it again.
    auto waitsFor = [&](const Waiter& w) { return w.id == id; };
    return std::any_of(m_waiters.begin(), m_waiters.end(), waitsFor)
        || std::any_of(m_scheduled.begin(), m_scheduled.end(), waitsFor);
}

// Searches from the element up through its dependents for a listener or a waiting read. If a list
// depends on rows and only the list has a listener, both are watched; without that listener the
// rows are held but not watched. The seen set lets elements reached by several paths be visited
// once.
bool ProviderContainer::isWatched(const QString& id) const
{
    QSet<QString> seen;
    std::vector<QString> pending{id};
    while (!pending.empty()) {
        const QString current = std::move(pending.back());
        pending.pop_back();
        if (seen.contains(current))
            continue;
        seen.insert(current);
        auto it = m_elements.constFind(current);
        if (it == m_elements.constEnd())
            continue;
        if (!it->listeners.isEmpty() || isAwaited(current))
            return true;
        for (const QString& dependent : it->dependents)
            pending.push_back(dependent);
    }
    return false;
}

void ProviderContainer::scheduleReleaseCheck(const QString& id)
{
    auto it = m_elements.constFind(id);
    // A bare element has no descriptor and so no lifetime to go by; it is left alone.
    if (it == m_elements.constEnd() || !it->def || it->def->lifetime != ProviderLifetime::autoDispose)
        return;
    m_releaseCandidates.insert(id);
    if (!m_releasePosted) {
        m_releasePosted = true;
        // A later turn: a dependent that is being recomputed watches its
        // sources again before they are let go.
        QMetaObject::invokeMethod(
            this, [this] { releaseUnheld(); }, Qt::QueuedConnection);
        reportPending();
    }
}

void ProviderContainer::releaseUnheld()
{
    // Releasing an element drops its edges, which may leave its own
    // autoDispose sources unheld: those join the candidates of this pass.
    while (!m_releaseCandidates.isEmpty()) {
        const QString id = *m_releaseCandidates.constBegin();
        m_releaseCandidates.erase(m_releaseCandidates.constBegin());
        auto it = m_elements.find(id);
        // The element may have found a new holder since it became a candidate, so this is decided
        // now.
        if (it == m_elements.end() || isHeld(id))
            continue;
        if (it->status != ProviderStatus::uncreated)
            dispose(*it);
        // Removed by id, because the disposers may have changed the elements and made the iterator
        // invalid.
        m_elements.remove(id);
    }
    // Cleared only after the loop, so candidates added by a disposal are handled in this pass and
    // post no further turn.
    m_releasePosted = false;
    reportPending();
}

void ProviderContainer::reportPending()
{
    // Flush, release pass and deliveries count one each however much they hold, while later calls
    // count singly. A posted flush, two later calls and one running future make 1 + 2 + 1 = 4.
    int pending = (m_flushPosted ? 1 : 0) + (m_releasePosted ? 1 : 0)
        + (m_deliveryPosted || m_delivering || !m_deliveries.empty() ? 1 : 0) + int(m_laterCalls.size());
    for (const Element& e : m_elements) {
        // A future counts until its coroutine ends, a running stream only while it is loading,
        // since it may stay open without end.
        if (e.def && e.running && (e.def->kind == ProviderKind::future || e.status == ProviderStatus::loading))
            ++pending;
    }
    // Deferred delivery ends once everything it set off has run.
    if (pending == 0 && m_deferDepth == 0)
        m_deferUntilSettled = false;
    m_pending->set(pending);
}

bool ProviderContainer::isIdle() const
{
    // Tests the present state directly rather than the count last reported.
    if (!m_scheduled.empty() || m_releasePosted || m_deliveryPosted || m_delivering || !m_deliveries.empty()
        || !m_laterCalls.isEmpty())
        return false;
    // As the settledness probe counts them: a running computation, and a
    // stream that has not published its first value yet.
    return std::none_of(m_elements.begin(), m_elements.end(), [](const Element& e) {
        return e.def && e.running && (e.def->kind == ProviderKind::future || e.status == ProviderStatus::loading);
    });
}

} // namespace zm::fw
