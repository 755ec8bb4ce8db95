// A piece of work run on a thread of its own beside the caller's, for a
// reading split in two halves (the caller reads the first): its result, or
// the exception it threw, comes back through get().
#pragma once

#include <future>
#include <thread>
#include <utility>

namespace zm::imports {

// Keeps `thread` off the processor the caller runs on, when the caller may
// run on others too: a new thread is often queued behind its parent on the
// parent's processor and starts only when the parent waits for it, which
// would read the halves one after the other. Does nothing where the system
// does not tell.
void placeBesideCaller(std::thread& thread);

template <typename Result>
class SideTask {
public:
    template <typename Work>
    explicit SideTask(Work&& work)
    {
        std::packaged_task<Result()> task(std::forward<Work>(work));
        m_result = task.get_future();
        m_thread = std::thread(std::move(task));
        placeBesideCaller(m_thread);
    }
    SideTask(const SideTask&) = delete;
    SideTask& operator=(const SideTask&) = delete;
    // Waits for the work when get() was not called (an exception of the
    // caller's half): the work may use what the caller holds.
    ~SideTask()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    // The work's result once it ended; rethrows what it threw.
    Result get()
    {
        m_thread.join();
        return m_result.get();
    }

private:
    std::future<Result> m_result;
    std::thread m_thread;
};

} // namespace zm::imports
