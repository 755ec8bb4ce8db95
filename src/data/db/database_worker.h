// The database threads. A DatabaseWorker owns one Connection (and so one
// sqlite3 handle) and runs units on its own thread, one at a time, first in,
// first out. Finished units go back to the owner thread through a
// CompletionQueue, which wakes that thread's event loop directly (an eventfd
// watched by a socket notifier). A unit is an intrusive UnitNode: handing it
// over allocates nothing.
#pragma once

#include "data/db/connection.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace zm::db {

// One unit of work in flight. It lives with whoever awaits it (a coroutine
// frame, a watch) until `finish` has run.
struct UnitNode {
    // Runs on the database thread, or on the owner thread with a null
    // connection when the worker had already stopped. Must not throw; stores
    // the outcome in the node and destroys the unit's body before returning.
    void (*execute)(UnitNode& node, Connection* connection) = nullptr;
    // Runs on the owner thread once the unit is back. May free the node.
    void (*finish)(UnitNode& node) = nullptr;
    // Filled by the worker after `execute`: the tables the unit wrote and
    // whether the connection was open afterwards.
    Connection::Changes changes;
    bool connectionOpen = false;
    // Set by the poster: the unit ran on the writer connection.
    bool onWriter = false;
    UnitNode* next = nullptr;
};

// Finished units on their way to the owner thread, in the order they finished.
class CompletionQueue {
public:
    CompletionQueue();
    ~CompletionQueue();
    CompletionQueue(const CompletionQueue&) = delete;
    CompletionQueue& operator=(const CompletionQueue&) = delete;

    // The descriptor that becomes readable when units are waiting (for a
    // QSocketNotifier on the owner thread).
    int wakeDescriptor() const { return m_fd; }
    // Appends a finished unit; any thread. Wakes the owner only when the
    // queue was empty.
    void push(UnitNode* node);
    // Clears the wake-up, then takes every waiting unit (linked by `next`,
    // oldest first); the owner thread only.
    UnitNode* takeAll();

private:
    int m_fd = -1;
    std::mutex m_mutex;
    UnitNode* m_head = nullptr;
    UnitNode* m_tail = nullptr;
};

class DatabaseWorker {
public:
    // Starts the thread; `done` receives every finished unit and must outlive the worker.
    DatabaseWorker(std::unique_ptr<Connection> connection, CompletionQueue& done);
    ~DatabaseWorker();
    DatabaseWorker(const DatabaseWorker&) = delete;
    DatabaseWorker& operator=(const DatabaseWorker&) = delete;

    // Queues a unit; returns false (and leaves the node alone) once the worker is stopping.
    bool post(UnitNode* node);
    // Runs the queued units, closes the connection and ends the thread.
    // Blocks until the thread has ended; idempotent.
    void stop();

private:
    void loop();

    std::unique_ptr<Connection> m_connection;
    CompletionQueue& m_done;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    UnitNode* m_head = nullptr;
    UnitNode* m_tail = nullptr;
    bool m_stopping = false;
    bool m_sleeping = false;
    std::thread m_thread;
};

} // namespace zm::db
