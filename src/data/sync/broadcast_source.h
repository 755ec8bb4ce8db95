// BroadcastSource: an event source with any number of listeners (namespace
// zm::sync), the sync engine's run and reset streams.
#pragma once

#include <functional>
#include <list>
#include <memory>

namespace zm::sync {

// An event source with any number of listeners; a listener stays until its
// handle is dropped. Runs on the UI loop.
template <typename... Args>
class BroadcastSource {
public:
    using Listener = std::function<void(Args...)>;
    class Handle {
    public:
        Handle(std::shared_ptr<std::list<Listener>> listeners, typename std::list<Listener>::iterator it)
            : m_listeners(std::move(listeners)), m_it(it)
        {}
        ~Handle()
        {
            if (auto listeners = m_listeners.lock())
                listeners->erase(m_it);
        }
        Handle(const Handle&) = delete;
        Handle& operator=(const Handle&) = delete;

    private:
        std::weak_ptr<std::list<Listener>> m_listeners;
        typename std::list<Listener>::iterator m_it;
    };

    std::unique_ptr<Handle> listen(Listener listener)
    {
        m_listeners->push_back(std::move(listener));
        return std::make_unique<Handle>(m_listeners, std::prev(m_listeners->end()));
    }
    // Calls every listener present when the event starts.
    void publish(Args... args)
    {
        const std::list<Listener> now = *m_listeners;
        for (const Listener& listener : now)
            listener(args...);
    }

private:
    std::shared_ptr<std::list<Listener>> m_listeners = std::make_shared<std::list<Listener>>();
};

} // namespace zm::sync
