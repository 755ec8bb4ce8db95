// AwaitableEvent: something several coroutines on one thread's event loop
// wait for (a run that ends, a count that falls to zero). A waiter awaits
// `wait()` or `wait(bound)`; `notifyAll()` resumes every waiter on a later
// turn of the loop. Replaces a loop that sleeps and looks again: the waiter
// looks again after each notification.
//
// The owner must outlive its waiters' frames only as far as the waiters
// touch it after they resumed; the event itself keeps nothing a resumed
// waiter needs.
#pragma once

#include <QCoreApplication>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace zm::db {

class AwaitableEvent {
public:
    AwaitableEvent() = default;
    AwaitableEvent(const AwaitableEvent&) = delete;
    AwaitableEvent& operator=(const AwaitableEvent&) = delete;

    // Resumes every coroutine waiting now, each on a later turn of the loop;
    // later waiters wait for the next call. Never fails.
    void notifyAll()
    {
        std::vector<std::shared_ptr<Waiting>> waiting = std::exchange(m_waiting, {});
        for (const std::shared_ptr<Waiting>& w : waiting)
            QTimer::singleShot(0, QCoreApplication::instance(), [w] { resumeOnce(w, true); });
    }

    // Returns true when notifyAll() ran, false when `bound` passed first.
    QCoro::Task<bool> wait(std::chrono::milliseconds bound)
    {
        auto waiting = std::make_shared<Waiting>();
        m_waiting.push_back(waiting);
        Awaiter awaiter{waiting, bound};
        const bool notified = co_await awaiter;
        co_return notified;
    }

    // Returns after the next notifyAll(), however long that takes.
    QCoro::Task<> wait()
    {
        auto waiting = std::make_shared<Waiting>();
        m_waiting.push_back(waiting);
        Awaiter awaiter{waiting, std::nullopt};
        co_await awaiter;
    }

private:
    struct Waiting {
        std::coroutine_handle<> handle;
        bool resumed = false;
        bool notified = false;
    };
    struct Awaiter {
        std::shared_ptr<Waiting> waiting;
        std::optional<std::chrono::milliseconds> bound;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle)
        {
            waiting->handle = handle;
            if (bound)
                QTimer::singleShot(*bound, QCoreApplication::instance(), [w = waiting] { resumeOnce(w, false); });
        }
        bool await_resume() const noexcept { return waiting->notified; }
    };
    static void resumeOnce(const std::shared_ptr<Waiting>& w, bool notified)
    {
        if (w->resumed || !w->handle)
            return;
        w->resumed = true;
        w->notified = notified;
        w->handle.resume();
    }

    std::vector<std::shared_ptr<Waiting>> m_waiting;
};

} // namespace zm::db
