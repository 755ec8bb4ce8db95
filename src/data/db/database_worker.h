// The background worker: one thread that owns the Connection (and so the
// sqlite3 handle) and runs jobs one at a time, first in, first out.
#pragma once

#include "data/db/connection.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace zm::db {

class DatabaseWorker {
public:
    using Job = std::function<void(Connection&)>;

    DatabaseWorker(QString path, std::shared_ptr<WriteGenerationTracker> tracker, Connection::OpenHook onOpen);
    ~DatabaseWorker();
    DatabaseWorker(const DatabaseWorker&) = delete;
    DatabaseWorker& operator=(const DatabaseWorker&) = delete;

    // Queues a job; returns false (and drops it) once the worker is stopping.
    bool post(Job job);
    // Runs the queued jobs, closes the connection and ends the thread.
    // Blocks until the thread has ended; idempotent.
    void stop();

private:
    void loop();

    std::unique_ptr<Connection> m_connection;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_queue;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace zm::db
