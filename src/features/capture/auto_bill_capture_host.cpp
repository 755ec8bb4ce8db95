#include "features/capture/auto_bill_capture_host.h"

#include "core/dropped.h"
#include "features/framework/app_lock_probe.h"
#include "features/capture/capture_public.h"
#include "features/capture/pending_automation_inputs.h"
#include "features/framework/settledness.h"

#include <QElapsedTimer>
#include <QQuickWindow>
#include <QSet>

namespace zm::capture {

namespace {

// The live handler a page installs: it answers through its host while the
// host lives, false after; `token` tells the page's handler from another.
struct PageLiveHandler {
    std::shared_ptr<int> token;
    QPointer<AutoBillCaptureHost> host;
    QCoro::Task<bool> operator()(auto_bill::CapturedPaymentEvent event) const
    {
        if (!host)
            co_return false;
        co_return co_await host->handleLiveEvent(std::move(event));
    }
};

// Holds the application unsettled while a pull, a replay or an event runs.
PendingHold hostWorkHold()
{
    fw::Settledness* probe = fw::Settledness::current();
    return probe ? PendingHold(probe->count(fw::SettleSource::action)) : PendingHold();
}

} // namespace

// ---- the marker ----

void ZorvelRootAutoBillLifecycleScope::setManaged(bool on)
{
    if (on == m_managed)
        return;
    m_managed = on;
    emit managedChanged();
}

bool ZorvelRootAutoBillLifecycleScope::isManaged(const QQuickItem* item)
{
    const auto marked = [](const QObject* o) {
        auto* marker = qobject_cast<ZorvelRootAutoBillLifecycleScope*>(
            qmlAttachedPropertiesObject<ZorvelRootAutoBillLifecycleScope>(o, false));
        return marker && marker->managed();
    };
    for (const QQuickItem* it = item; it; it = it->parentItem()) {
        if (marked(it))
            return true;
    }
    // Popups (dialog routes, sheets) sit in the window's overlay, outside
    // the shell's items: the shell marks its window too.
    return item && item->window() && marked(item->window());
}

// ---- the host ----

AutoBillCaptureHost::AutoBillCaptureHost(fw::ProviderContainer* container, PageFacts facts, QObject* parent)
    : QObject(parent), m_container(container), m_facts(std::move(facts))
{}

AutoBillCaptureHost::~AutoBillCaptureHost()
{
    m_action.ownerGone();
    QObject::disconnect(m_lockConnection);
    if (m_bridge) {
        const auto* installed = m_bridge->liveCapturedEventHandler().target<PageLiveHandler>();
        if (installed && installed->token == m_handlerToken)
            m_bridge->setLiveCapturedEventHandler({});
        m_bridge.reset();
    }
    if (m_subscription)
        m_subscription->cancel();
    // What was held back while locked, or not yet replayed, is not lost
    // with the page.
    const QList<auto_bill::CapturedPaymentEvent> waiting = m_replaying + m_deferred;
    if (!waiting.isEmpty()) {
        if (capture::PendingCapturedEvents* queue = capture::pendingCapturedEvents(m_container))
            queue->push(waiting);
    }
}

bool AutoBillCaptureHost::inBackground() const
{
    const std::optional<fw::LifecycleState> state =
        m_facts.lifecycleState ? m_facts.lifecycleState() : std::optional<fw::LifecycleState>();
    return state && *state != fw::LifecycleState::resumed;
}

QCoro::Task<bool> AutoBillCaptureHost::lockedNow() const
{
    fw::AppLockProbe* probe = fw::appLockProbe(m_container);
    if (!probe)
        co_return false;
    co_return co_await probe->evaluateEffectiveLockedOrAsync();
}

void AutoBillCaptureHost::invalidatePermissionProviders()
{
    if (!m_container)
        return;
    m_container->invalidate(capture::accessibilityStatusProvider);
    m_container->invalidate(capture::notificationListenerStatusProvider);
    m_container->invalidate(capture::overlayPermissionStatusProvider);
}

void AutoBillCaptureHost::start(bool managed)
{
    if (m_started || !m_container)
        return;
    m_started = true;
    m_managed = managed;
    if (managed) {
        invalidatePermissionProviders();
        return;
    }
    listenToLock();
    pullCapturedEvents();
    subscribeLiveEvents();
}

void AutoBillCaptureHost::lifecycleChanged(fw::LifecycleState state)
{
    if (state != fw::LifecycleState::resumed) {
        ++m_backgroundGeneration;
        if (m_bridge)
            m_bridge->notifyHostBackgrounded();
        return;
    }
    if (!m_started)
        return;
    if (m_managed)
        invalidatePermissionProviders();
    else
        pullCapturedEvents();
}

void AutoBillCaptureHost::listenToLock()
{
    fw::AppLockProbe* probe = fw::appLockProbe(m_container);
    if (!probe)
        return;
    m_lastLocked = probe->isLocked();
    m_lockKnown = true;
    m_lockConnection = connect(probe, &fw::AppLockProbe::lockedChanged, this, [this, probe] {
        const bool locked = probe->isLocked();
        const bool unlockedNow = m_lockKnown && m_lastLocked && !locked;
        m_lastLocked = locked;
        if (unlockedNow)
            flushDeferredAndPull();
    });
}

QCoro::Task<> AutoBillCaptureHost::pullCapturedEvents()
{
    QPointer<fw::ProviderContainer> c = m_container;
    std::function<QCoro::Task<>()> body = [this, c]() -> QCoro::Task<> {
        const PendingHold hold = hostWorkHold();
        try {
            const bool locked = co_await m_action.step(lockedNow());
            if (!locked && c) {
                const bool background = inBackground();
                const capture::AutoBillServicePtr service =
                    co_await m_action.step(c->read(capture::autoBillServiceProvider));
                co_await m_action.step(service->prompts().consumeAndExecutePendingPromptActions());
                QSet<QString> clicked;
                const QString own = m_facts.captureId ? m_facts.captureId().trimmed() : QString();
                if (!own.isEmpty())
                    clicked.insert(own);
                if (const capture::PendingAutoBillDraftOpenNotifier* pending = capture::pendingAutoBillDraftOpen(c)) {
                    const QString requested = pending->state().captureId.value_or(QString()).trimmed();
                    if (!requested.isEmpty())
                        clicked.insert(requested);
                }
                co_await m_action.step(service->ingest().ingestCapturedEvents(
                    clicked.isEmpty() ? std::nullopt : std::optional<QSet<QString>>(clicked), background));
                if (capture::PendingAutoBillDraftOpenNotifier* pending = capture::pendingAutoBillDraftOpen(c))
                    pending->bumpIfPending();
                co_await m_action.step(service->configuration().syncNativeConfig());
            }
        } catch (const fw::OwnerGone&) {
            throw;
        } catch (const Failure&) {
            // A pull fails quietly; the statuses are asked again anyway.
            countDropped(DropReason::backgroundChore);
        }
        invalidatePermissionProviders();
    };
    co_await m_action.launch(std::move(body));
}

void AutoBillCaptureHost::subscribeLiveEvents()
{
    QPointer<fw::ProviderContainer> c = m_container;
    std::function<QCoro::Task<>()> body = [this, c]() -> QCoro::Task<> {
        const PendingHold hold = hostWorkHold();
        if (!c)
            co_return;
        m_bridge = co_await m_action.step(c->read(capture::autoBillBridgeProvider));
        m_handlerToken = std::make_shared<int>(0);
        m_bridge->setLiveCapturedEventHandler(PageLiveHandler{m_handlerToken, this});
        const fw::Liveness alive = m_action.liveness();
        m_subscription = m_bridge->onCapturedEvent().listen(
            [this, alive](auto_bill::CapturedPaymentEvent event) -> QCoro::Task<std::optional<bool>> {
                if (!alive)
                    co_return std::nullopt;
                co_return co_await onStreamEvent(std::move(event));
            });
    };
    m_action.launch(std::move(body));
}

QCoro::Task<std::optional<bool>> AutoBillCaptureHost::onStreamEvent(auto_bill::CapturedPaymentEvent event)
{
    const fw::Liveness alive = m_action.liveness();
    const PendingHold hold = hostWorkHold();
    const bool backgroundAtArrival = inBackground();
    const bool locked = co_await lockedNow();
    if (!alive)
        co_return std::nullopt;
    if (locked) {
        if (m_deferred.size() >= kDeferredLimit)
            co_return std::nullopt;
        m_deferred.append(std::move(event));
        co_return true;
    }
    try {
        QPointer<fw::ProviderContainer> c = m_container;
        if (!c)
            co_return std::nullopt;
        const capture::AutoBillServicePtr service = co_await c->read(capture::autoBillServiceProvider);
        if (!alive)
            co_return std::nullopt;
        auto_bill::IngestEventOptions options;
        options.forceDraftOnly = backgroundAtArrival || inBackground();
        const int ordinal = m_sequence++;
        co_await service->ingest().ingestCapturedEvent(std::move(event), ordinal, options);
    } catch (const Failure&) {
        // Dropped, as the pull's errors are.
        countDropped(DropReason::backgroundChore);
    }
    co_return alive ? std::optional<bool>(true) : std::nullopt;
}

QCoro::Task<bool> AutoBillCaptureHost::handleLiveEvent(auto_bill::CapturedPaymentEvent event)
{
    const fw::Liveness alive = m_action.liveness();
    if (!alive)
        co_return false;
    const qint64 generation = m_backgroundGeneration;
    QElapsedTimer elapsed;
    elapsed.start();
    if (inBackground())
        co_return false;
    const bool locked = co_await lockedNow();
    if (!alive || locked || m_backgroundGeneration != generation || elapsed.elapsed() >= kLiveBudgetMs)
        co_return false;
    try {
        QPointer<fw::ProviderContainer> c = m_container;
        if (!c)
            co_return false;
        const capture::AutoBillServicePtr service = co_await c->read(capture::autoBillServiceProvider);
        if (!alive || m_backgroundGeneration != generation || elapsed.elapsed() > kLiveBudgetMs - 1 || inBackground())
            co_return false;
        const int ordinal = m_sequence++;
        co_await service->ingest().ingestCapturedEvent(std::move(event), ordinal, {});
    } catch (const Failure&) {
        co_return false;
    }
    co_return bool(alive);
}

QCoro::Task<> AutoBillCaptureHost::flushDeferredAndPull()
{
    const fw::Liveness alive = m_action.liveness();
    const PendingHold hold = hostWorkHold();
    const bool locked = co_await lockedNow();
    if (!alive || locked)
        co_return;
    if (!m_deferred.isEmpty()) {
        m_replaying.append(std::exchange(m_deferred, {}));
        QPointer<fw::ProviderContainer> c = m_container;
        capture::AutoBillServicePtr service;
        try {
            if (c)
                service = co_await c->read(capture::autoBillServiceProvider);
        } catch (const Failure&) {
            // No service: the held events stay for the next replay.
            countDropped(DropReason::backgroundChore);
        } catch (const fw::ContainerDisposed&) {
            countDropped(DropReason::scopeGone);
        }
        if (!alive)
            co_return;
        while (service && !m_replaying.isEmpty()) {
            const auto_bill::CapturedPaymentEvent event = m_replaying.takeFirst();
            auto_bill::IngestEventOptions options;
            options.forceDraftOnly = inBackground();
            const int ordinal = m_sequence++;
            try {
                co_await service->ingest().ingestCapturedEvent(event, ordinal, options);
            } catch (const Failure&) {
                // One failing event does not cost the ones after it.
                countDropped(DropReason::backgroundChore);
            }
            if (!alive)
                co_return;
        }
    }
    co_await pullCapturedEvents();
}

} // namespace zm::capture
