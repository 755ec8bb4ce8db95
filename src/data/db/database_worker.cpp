#include "data/db/database_worker.h"

namespace zm::db {

DatabaseWorker::DatabaseWorker(QString path, std::shared_ptr<WriteGenerationTracker> tracker,
                               Connection::OpenHook onOpen)
    : m_connection(std::make_unique<Connection>(std::move(path), std::move(tracker), std::move(onOpen)))
    , m_thread([this] { loop(); })
{
}

DatabaseWorker::~DatabaseWorker()
{
    stop();
}

bool DatabaseWorker::post(Job job)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping)
            return false;
        m_queue.push_back(std::move(job));
    }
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
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty()) // stopping and drained
                break;
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        job(*m_connection);
    }
    m_connection->close();
}

} // namespace zm::db
