#include "data/db/database_worker.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <system_error>

#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zm::db {

namespace {

// How far a database thread's nice value sits above the thread that made it.
constexpr int kWorkerNice = 5;

// Lowers the calling database thread a little below the UI thread (its own
// nice value, Linux's per-thread one): on a busy processor the UI loop's
// turns come before a query's, which takes the time they leave (a refresh
// that re-runs every screen's query no longer holds a frame for a slice of
// the processor). Never fails; a refused change leaves the thread as it was.
void yieldToTheUiThread()
{
    const auto tid = id_t(::syscall(SYS_gettid));
    errno = 0;
    const int now = ::getpriority(PRIO_PROCESS, tid);
    if (errno == 0)
        ::setpriority(PRIO_PROCESS, tid, std::min(19, now + kWorkerNice));
}

} // namespace

CompletionQueue::CompletionQueue() : m_fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (m_fd < 0)
        throw std::system_error(errno, std::generic_category(), "eventfd");
}

CompletionQueue::~CompletionQueue() { ::close(m_fd); }

void CompletionQueue::push(UnitNode* node)
{
    node->next = nullptr;
    bool wasEmpty;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        wasEmpty = m_head == nullptr;
        if (m_tail)
            m_tail->next = node;
        else
            m_head = node;
        m_tail = node;
    }
    if (wasEmpty) {
        const std::uint64_t one = 1;
        ssize_t written;
        do {
            written = ::write(m_fd, &one, sizeof one);
        } while (written < 0 && errno == EINTR);
    }
}

UnitNode* CompletionQueue::takeAll()
{
    // The wake-up is cleared before the list is taken: a unit pushed after
    // this read finds either a list we still take or an empty one, and then
    // wakes us again.
    std::uint64_t count;
    while (::read(m_fd, &count, sizeof count) < 0 && errno == EINTR) {}
    std::lock_guard<std::mutex> lock(m_mutex);
    UnitNode* head = m_head;
    m_head = m_tail = nullptr;
    return head;
}

DatabaseWorker::DatabaseWorker(std::unique_ptr<Connection> connection, CompletionQueue& done)
    : m_connection(std::move(connection)), m_done(done), m_thread([this] { loop(); })
{}

DatabaseWorker::~DatabaseWorker() { stop(); }

bool DatabaseWorker::post(UnitNode* node)
{
    bool wake;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping)
            return false;
        node->next = nullptr;
        if (m_tail)
            m_tail->next = node;
        else
            m_head = node;
        m_tail = node;
        wake = m_sleeping;
    }
    if (wake)
        m_wake.notify_one();
    return true;
}

void DatabaseWorker::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void DatabaseWorker::loop()
{
    yieldToTheUiThread();
    for (;;) {
        UnitNode* node;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            while (!m_stopping && !m_head) {
                m_sleeping = true;
                m_wake.wait(lock);
                m_sleeping = false;
            }
            if (!m_head) // stopping and drained
                break;
            node = m_head;
            m_head = node->next;
            if (!m_head)
                m_tail = nullptr;
        }
        node->execute(*node, m_connection.get());
        // The node belongs to its owner again once pushed: fill it first.
        node->changes = m_connection->takeChanges();
        node->connectionOpen = m_connection->isOpen();
        m_done.push(node);
    }
    m_connection->close();
}

} // namespace zm::db
