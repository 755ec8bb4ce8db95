#include "data/db/exclusive_lock.h"

#include <QTimer>

namespace zm::db {

struct ExclusiveLock::Waiter {
    std::coroutine_handle<> handle;
    // Set by whichever comes first, the wake-up or the time-out; the other
    // then does nothing. Both run on the UI loop, so exactly one wins.
    bool completed = false;
    bool timedOut = false;
    std::unique_ptr<QTimer> timer;
};

Failure exclusiveLockTimeoutFailure()
{
    return Failure(FailureCode::conflict, QStringLiteral("当前正在执行云同步或备份恢复，请稍后重试"));
}

bool ExclusiveLock::Acquire::await_ready()
{
    if (!m_lock->m_held) {
        m_lock->m_held = true;
        return true;
    }
    return false;
}

void ExclusiveLock::Acquire::await_suspend(std::coroutine_handle<> h)
{
    m_waiter = std::make_shared<Waiter>();
    m_waiter->handle = h;
    ExclusiveLock* lock = m_lock;
    lock->m_waiters.push_back(m_waiter);
    if (m_timeout) {
        m_waiter->timer = std::make_unique<QTimer>();
        m_waiter->timer->setSingleShot(true);
        std::weak_ptr<Waiter> weak = m_waiter;
        QObject::connect(m_waiter->timer.get(), &QTimer::timeout, lock->m_context, [lock, weak] {
            auto w = weak.lock();
            if (!w || w->completed)
                return;
            w->completed = true;
            w->timedOut = true;
            lock->m_waiters.remove(w);
            lock->resumeLater(w->handle);
        });
        m_waiter->timer->start(*m_timeout);
    }
}

void ExclusiveLock::Acquire::await_resume()
{
    if (!m_waiter)
        return; // acquired at once
    if (m_waiter->timer)
        m_waiter->timer->stop();
    if (m_waiter->timedOut)
        throw exclusiveLockTimeoutFailure();
}

void ExclusiveLock::release()
{
    while (!m_waiters.empty()) {
        std::shared_ptr<Waiter> next = m_waiters.front();
        m_waiters.pop_front();
        if (next->completed)
            continue; // cannot happen: a timed-out waiter leaves the list at once
        next->completed = true;
        if (next->timer)
            next->timer->stop();
        // The lock passes directly to `next`: the flag stays set, so a caller
        // arriving before `next` resumes queues behind it.
        resumeLater(next->handle);
        return;
    }
    m_held = false;
}

void ExclusiveLock::resumeLater(std::coroutine_handle<> h)
{
    QMetaObject::invokeMethod(
        m_context, [h] { h.resume(); }, Qt::QueuedConnection);
}

} // namespace zm::db
