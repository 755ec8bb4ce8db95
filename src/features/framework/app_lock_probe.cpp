/*
 * Answers whether the app lock is engaged by forwarding to callbacks that the application
 * supplies, with false for an empty callback. `setSource` records a baseline and always signals,
 * while `sourceChanged` signals only when the answer differs from it.
 */
#include "features/framework/app_lock_probe.h"

#include "features/framework/provider_container.h"

namespace zm::fw {

AppLockProbe::AppLockProbe(QObject* parent) : QObject(parent) {}

void AppLockProbe::setSource(Source source)
{
    m_source = std::move(source);
    m_lastLocked = isLocked();
    emit lockedChanged();
}

void AppLockProbe::sourceChanged()
{
    const bool locked = isLocked();
    if (locked == m_lastLocked)
        return;
    m_lastLocked = locked;
    emit lockedChanged();
}

bool AppLockProbe::isLocked() const { return m_source.isLocked && m_source.isLocked(); }

bool AppLockProbe::evaluateEffectiveLocked() const
{
    return m_source.evaluateEffectiveLocked && m_source.evaluateEffectiveLocked();
}

QCoro::Task<bool> AppLockProbe::evaluateEffectiveLockedOrAsync() const
{
    if (!m_source.evaluateEffectiveLockedOrAsync)
        co_return evaluateEffectiveLocked();
    // The copy lives in the coroutine frame, so replacing the source during the wait does not
    // destroy the running callback.
    const std::function<QCoro::Task<bool>()> ask = m_source.evaluateEffectiveLockedOrAsync;
    co_return co_await ask();
}

AppLockProbe* appLockProbe(ProviderContainer* container)
{
    if (!container)
        return nullptr;
    auto* probe = container->findChild<AppLockProbe*>(QString(), Qt::FindDirectChildrenOnly);
    // Parenting to the container lets the next lookup find this probe.
    if (!probe)
        probe = new AppLockProbe(container);
    return probe;
}

} // namespace zm::fw
