#include "app/lifecycle_sync.h"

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
    m_running = true;
    runPasses(initialStartup);
}

QCoro::Task<> LifecycleSync::runPhase(ChorePhase phase, bool initialStartup)
{
    QPointer<LifecycleSync> self = this;
    // A copy: the chores may be replaced while a pass awaits.
    const std::vector<LifecycleChore> chores = m_chores;
    for (const LifecycleChore& chore : chores) {
        if (chore.phase != phase || !chore.run)
            continue;
        try {
            co_await chore.run(initialStartup);
        } catch (...) {
            // A failing chore never stops the chores after it.
        }
        if (!self)
            co_return;
    }
}

QCoro::Task<> LifecycleSync::runPasses(bool initialStartup)
{
    QPointer<LifecycleSync> self = this;
    bool initial = initialStartup;
    do {
        m_rerunRequested = false;
        emit passStarted(initial);
        co_await runPhase(ChorePhase::beforeCritical, initial);
        if (!self)
            co_return;
        m_criticalPhase = true;
        co_await runPhase(ChorePhase::critical, initial);
        if (!self)
            co_return;
        m_criticalPhase = false;
        m_startupInputBlocked = false;
        co_await runPhase(ChorePhase::catchUp, initial);
        if (!self)
            co_return;
        if (initial && m_onInitialCatchUpDone)
            m_onInitialCatchUpDone();
        co_await runPhase(ChorePhase::closing, initial);
        if (!self)
            co_return;
        emit passFinished(initial);
        initial = false;
    } while (m_rerunRequested);
    m_running = false;
    emit idle();
}

} // namespace zm
