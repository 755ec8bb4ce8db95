#include "app/lifecycle_sync.h"

#include "core/dropped.h"

#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace zm {

void LifecycleSync::setChores(std::vector<LifecycleChore> chores)
{
    std::stable_sort(chores.begin(), chores.end(),
                     [](const LifecycleChore& a, const LifecycleChore& b) { return a.phase < b.phase; });
    m_chores = std::move(chores);
}

void LifecycleSync::run(bool initialStartup)
{
    if (m_running) {
        m_rerunRequested = true;
        return;
    }
    m_running.set(true);
    runPasses(initialStartup);
}

QCoro::Task<> LifecycleSync::whenIdle()
{
    while (m_running)
        co_await qCoro(this, &LifecycleSync::idle);
}

QCoro::Task<bool> LifecycleSync::whenIdle(QDeadlineTimer deadline)
{
    while (m_running) {
        const qint64 left = deadline.remainingTime();
        if (left == 0)
            co_return false;
        const std::chrono::milliseconds wait(left < 0 ? -1 : left);
        (void)co_await qCoro(this, &LifecycleSync::idle, wait);
    }
    co_return true;
}

// Throws fw::OwnerGone when the sync went while a chore ran.
QCoro::Task<> LifecycleSync::runPhase(ChorePhase phase, bool initialStartup)
{
    // A copy: the chores may be replaced while a pass awaits.
    const std::vector<LifecycleChore> chores = m_chores;
    const fw::Liveness alive = m_action.liveness();
    for (const LifecycleChore& chore : chores) {
        if (chore.phase != phase || !chore.run)
            continue;
        try {
            co_await chore.run(initialStartup);
        } catch (const Failure&) {
            // A failing chore never stops the chores after it; it runs again
            // at the next start or resume.
            countDropped(DropReason::backgroundChore);
        }
        if (!alive)
            throw fw::OwnerGone{};
    }
}

QCoro::Task<> LifecycleSync::runPasses(bool initialStartup)
{
    std::function<QCoro::Task<>()> passes = [this, initialStartup]() -> QCoro::Task<> {
        bool initial = initialStartup;
        do {
            m_rerunRequested = false;
            emit passStarted(initial);
            co_await runPhase(ChorePhase::beforeCritical, initial);
            m_criticalPhase = true;
            co_await runPhase(ChorePhase::critical, initial);
            m_criticalPhase = false;
            m_startupInputBlocked = false;
            co_await runPhase(ChorePhase::catchUp, initial);
            if (initial && m_onInitialCatchUpDone)
                m_onInitialCatchUpDone();
            co_await runPhase(ChorePhase::closing, initial);
            emit passFinished(initial);
            initial = false;
        } while (m_rerunRequested);
        m_running.set(false);
        emit idle();
    };
    co_await m_action.launch(std::move(passes));
}

} // namespace zm
