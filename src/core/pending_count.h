// PendingCount: how many pieces of one kind of work are in flight, told to
// one listener on every change. A source of work (the database's units, the
// provider container's computations, a running transition) keeps its own
// count and the application's settledness probe listens to it; the source
// never asks the probe anything and the probe never polls the source.
//
// Used on one thread, the one that created it (the UI loop). Hand the count
// around as a std::shared_ptr: the listener may go before the source does
// (clearListener), and a count that goes while above zero tells its listener
// that it fell to zero.
#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>
#include <utility>

namespace zm {

class PendingCount {
public:
    // Called with the new count after every change.
    using Listener = std::function<void(int count)>;

    PendingCount() = default;
    ~PendingCount()
    {
        if (m_count > 0 && m_listener)
            m_listener(0);
    }
    PendingCount(const PendingCount&) = delete;
    PendingCount& operator=(const PendingCount&) = delete;

    int count() const { return m_count; }
    bool pending() const { return m_count > 0; }

    void setListener(Listener listener) { m_listener = std::move(listener); }
    void clearListener() { m_listener = nullptr; }

    // One more piece of work has started.
    void add() { set(m_count + 1); }
    // One piece of work has ended; a count already at zero stays there.
    void remove() { set(m_count > 0 ? m_count - 1 : 0); }
    // For a source that knows its own total: the count is now `count`.
    void set(int count)
    {
        if (count == m_count)
            return;
        m_count = count;
        if (m_listener && s_reporting)
            m_listener(m_count);
    }

    // Whether counts tell their listeners (on by default). Only the
    // settledness benchmark turns it off, for its baseline without the
    // probe's work; turn it back on only while every count is at zero.
    static void setReporting(bool on) { s_reporting = on; }

private:
    int m_count = 0;
    Listener m_listener;
    static inline bool s_reporting = true;
};

// One piece of pending work for as long as the hold lives (or until
// release()); an empty hold counts nothing. Movable, not copyable.
class PendingHold {
public:
    PendingHold() = default;
    explicit PendingHold(std::shared_ptr<PendingCount> count) : m_count(std::move(count))
    {
        if (m_count)
            m_count->add();
    }
    ~PendingHold() { release(); }
    PendingHold(PendingHold&& other) noexcept : m_count(std::exchange(other.m_count, nullptr)) {}
    PendingHold& operator=(PendingHold&& other) noexcept
    {
        if (this != &other) {
            release();
            m_count = std::exchange(other.m_count, nullptr);
        }
        return *this;
    }
    PendingHold(const PendingHold&) = delete;
    PendingHold& operator=(const PendingHold&) = delete;

    bool held() const { return m_count != nullptr; }
    // Ends the piece of work now; later calls do nothing.
    void release()
    {
        if (auto count = std::exchange(m_count, nullptr))
            count->remove();
    }

private:
    std::shared_ptr<PendingCount> m_count;
};

} // namespace zm
