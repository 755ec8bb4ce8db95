#pragma once

// A broadcast stream of one kind of item, for the bridges' live events: any
// number of listeners; an added item reaches the listeners present when it
// is delivered, from the event loop (never inside `add`); `close` gives each
// listener its done notice the same way. A subscription ends with `cancel`.

#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace zm::auto_bill {

template <typename T>
class EventStream {
    struct Listener {
        std::function<void(const T&)> onData;
        std::function<void()> onDone;
        bool canceled = false;
    };
    struct State {
        std::vector<std::shared_ptr<Listener>> listeners;
        bool closed = false;
    };

public:
    class Subscription {
    public:
        Subscription(std::weak_ptr<State> state, std::shared_ptr<Listener> listener)
            : m_state(std::move(state)), m_listener(std::move(listener))
        {}
        // Ends the subscription; nothing is delivered to it afterwards.
        void cancel()
        {
            m_listener->canceled = true;
            if (auto state = m_state.lock())
                std::erase(state->listeners, m_listener);
        }
        bool isCanceled() const { return m_listener->canceled; }

    private:
        std::weak_ptr<State> m_state;
        std::shared_ptr<Listener> m_listener;
    };

    // On a closed stream the done notice follows from the event loop.
    std::shared_ptr<Subscription> listen(std::function<void(const T&)> onData, std::function<void()> onDone = {})
    {
        auto listener = std::make_shared<Listener>(Listener{std::move(onData), std::move(onDone)});
        if (m_state->closed)
            QTimer::singleShot(0, [listener] { notifyDone(*listener); });
        else
            m_state->listeners.push_back(listener);
        return std::make_shared<Subscription>(m_state, listener);
    }

    bool hasListener() const { return !m_state->listeners.empty(); }
    bool isClosed() const { return m_state->closed; }

    // Queues `item`; false (and nothing queued) on a closed stream.
    bool add(T item)
    {
        if (m_state->closed)
            return false;
        QTimer::singleShot(0, [weak = std::weak_ptr<State>(m_state), item = std::move(item)] {
            const auto state = weak.lock();
            if (!state)
                return;
            const auto now = state->listeners;
            for (const auto& listener : now) {
                if (!listener->canceled && listener->onData)
                    listener->onData(item);
            }
        });
        return true;
    }

    // Closes the stream once: the listeners get their done notice.
    void close()
    {
        if (m_state->closed)
            return;
        m_state->closed = true;
        auto listeners = std::move(m_state->listeners);
        m_state->listeners.clear();
        QTimer::singleShot(0, [listeners = std::move(listeners)] {
            for (const auto& listener : listeners)
                notifyDone(*listener);
        });
    }

private:
    static void notifyDone(Listener& listener)
    {
        if (listener.canceled)
            return;
        listener.canceled = true;
        if (listener.onDone)
            listener.onDone();
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// Adds `item` when it is present, the stream is open and someone listens;
// true exactly then.
template <typename T, typename U>
bool emitTo(EventStream<T>& stream, U&& item)
{
    if (!item || stream.isClosed() || !stream.hasListener())
        return false;
    return stream.add(T(*std::forward<U>(item)));
}

} // namespace zm::auto_bill
