// The first-in, first-out asynchronous lock that keeps backups, restores,
// sync runs and external (MCP) writes apart. Everything runs on the one UI
// loop; waiting never blocks the loop.
#pragma once

#include "core/failure.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <coroutine>
#include <list>
#include <memory>
#include <optional>

class QTimer;

namespace zm::db {

// The failure of a caller whose wait limit ran out.
Failure exclusiveLockTimeoutFailure();

class ExclusiveLock {
public:
    // `context` is the object on whose thread waiters are resumed.
    explicit ExclusiveLock(QObject* context) : m_context(context) {}

    struct Waiter;

    // Awaitable that completes when the caller holds the lock. Throws the
    // time-out Failure when `waitTimeout` passes first; the caller then does
    // not hold the lock and was removed from the queue.
    class Acquire {
    public:
        Acquire(ExclusiveLock* lock, std::optional<std::chrono::milliseconds> timeout)
            : m_lock(lock), m_timeout(timeout)
        {}
        bool await_ready();
        void await_suspend(std::coroutine_handle<> h);
        void await_resume();

    private:
        ExclusiveLock* m_lock;
        std::optional<std::chrono::milliseconds> m_timeout;
        std::shared_ptr<Waiter> m_waiter;
    };

    Acquire acquire(std::optional<std::chrono::milliseconds> waitTimeout) { return Acquire(this, waitTimeout); }

    // Hands the lock to the oldest waiter (which then holds it), or frees it.
    // Called exactly once per successful acquisition.
    void release();

    bool isHeld() const { return m_held; }
    int waiterCount() const { return static_cast<int>(m_waiters.size()); }

private:
    void resumeLater(std::coroutine_handle<> h);

    QObject* m_context;
    bool m_held = false;
    std::list<std::shared_ptr<Waiter>> m_waiters;
};

} // namespace zm::db
