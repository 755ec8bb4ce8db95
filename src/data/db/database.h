// AppDatabase: the one database object. It owns the SQLite file through the
// background worker, the schema, the write generation, the replace
// announcements, the watch queries and the exclusive lock.
//
// Use from the thread that created it (the UI loop). Work reaches the file as
// whole units: `run(fn)` runs fn(Connection&) on the worker, `transaction(fn)`
// runs it inside one transaction; both resume the awaiting coroutine on the
// UI loop. A unit touches only the connection and what it captured by value.
// Errors raised in a unit arrive wrapped in RemoteError (guardDatabase
// removes the envelopes and maps storage errors to Failures; a Failure thrown
// by the body leaves as that same Failure).
#pragma once

#include "core/failure.h"
#include "data/db/connection.h"
#include "data/db/database_worker.h"
#include "data/db/exclusive_lock.h"
#include "data/db/schema_check.h"
#include "data/db/tables/schema_list.h"
#include "data/db/write_tracking.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>

#include <chrono>
#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace zm::db {

// The table descriptors, declared in src/data/db/tables/ (schema.h has them all).
#define ZM_DB_X_DECLARE(member, Descriptor) class Descriptor;
ZM_SCHEMA_TABLES(ZM_DB_X_DECLARE)
#undef ZM_DB_X_DECLARE

// An announcement of a whole-database replacement.
struct DatabaseReplacedEvent {
    qint64 generation = 0; // the replace generation after the increment
    bool isFullReplace = false;
    bool operator==(const DatabaseReplacedEvent&) const = default;
};

struct DatabaseOptions {
    // The database's time source in epoch ms; defaults to the system clock.
    std::function<qint64()> clock;
    // The seed of a new file; defaults to seedDefaults.
    SeedFunction seed;
};

// Cancels a subscription (watch query, replace listener) when destroyed.
class Subscription {
public:
    explicit Subscription(std::function<void()> cancel) : m_cancel(std::move(cancel)) {}
    ~Subscription()
    {
        if (m_cancel)
            m_cancel();
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

private:
    std::function<void()> m_cancel;
};

class AppDatabase : public QObject {
    Q_OBJECT
public:
    // Builds the object over a worker connection on `file`; nothing opens the
    // file before the first unit.
    explicit AppDatabase(const QString& file, DatabaseOptions options = {});
    ~AppDatabase() override;

    // The table descriptors, one member per table in schema order, built on
    // first use (database_tables.cpp); include the table's header to use one.
#define ZM_DB_X_MEMBER(member, Descriptor) const Descriptor& member() const;
    ZM_SCHEMA_TABLES(ZM_DB_X_MEMBER)
#undef ZM_DB_X_MEMBER

    static constexpr int schemaVersion() { return kSchemaVersion; }
    // Count of business writes; only a difference from a remembered value means anything.
    qint64 writeGeneration() const { return m_tracker->value(); }
    qint64 databaseReplaceGeneration() const { return m_replaceGeneration; }
    // The database's time source, epoch milliseconds.
    qint64 clock() const { return m_clock(); }
    const QString& file() const { return m_file; }

    // Runs body(Connection&) as one unit on the worker and returns its result.
    template <typename F>
    auto run(F body) -> QCoro::Task<std::invoke_result_t<F&, Connection&>>
    {
        using R = std::invoke_result_t<F&, Connection&>;
        return runUnit<R>(std::function<R(Connection&)>(std::move(body)), false);
    }

    // Runs body(Connection&) as one unit inside one transaction (BEGIN
    // IMMEDIATE ... COMMIT); a throwing body rolls everything back.
    template <typename F>
    auto transaction(F body) -> QCoro::Task<std::invoke_result_t<F&, Connection&>>
    {
        using R = std::invoke_result_t<F&, Connection&>;
        return runUnit<R>(std::function<R(Connection&)>(std::move(body)), true);
    }

    // A query that runs now and again whenever one of its tables changes
    // (after a direct write unit, or when a transaction commits). The tables
    // are `tables` when given, else those the query's statements read.
    // Re-runs are coalesced. Ends when the returned subscription is destroyed.
    template <typename F>
    std::unique_ptr<Subscription> watch(F query, std::function<void(std::invoke_result_t<F&, Connection&>)> onResult,
                                        std::function<void(std::exception_ptr)> onError = nullptr,
                                        QSet<QString> tables = {})
    {
        using R = std::invoke_result_t<F&, Connection&>;
        auto result = std::make_shared<std::optional<R>>();
        WatchSpec spec;
        spec.tables = std::move(tables);
        spec.query = [query, result](Connection& c) mutable { result->emplace(query(c)); };
        spec.deliver = [onResult, result] {
            if (*result) {
                R value = std::move(**result);
                result->reset();
                onResult(std::move(value));
            }
        };
        spec.onError = std::move(onError);
        return addWatch(std::move(spec));
    }

    // The table-change handler: bumps the write generation once when any
    // named table is not internal, then re-runs the watch queries on them.
    void notifyUpdates(const QSet<QString>& tables);

    // Announces a whole-database replacement: raises the replace generation
    // and the write generation and, unless closed, sends the event to the
    // current listeners after this call has returned.
    void notifyDatabaseReplaced(bool isFullReplace);

    // Listens to the replace announcements sent from now on; `onDone` is the
    // end of the stream (close()).
    std::unique_ptr<Subscription> watchDatabaseReplaced(std::function<void(DatabaseReplacedEvent)> onEvent,
                                                        std::function<void()> onDone = nullptr);

    // Runs `action` while holding the exclusive lock (first in, first out).
    // With `waitTimeout`, a caller still waiting when it passes fails with
    // Failure(conflict, "当前正在执行云同步或备份恢复，请稍后重试") and its
    // action never runs. The lock is released (or handed on) exactly once,
    // also when the action throws; its error passes unchanged. Not re-entrant.
    template <typename T>
    QCoro::Task<T> runBackupOrExternalWriteExclusive(std::function<QCoro::Task<T>()> action,
                                                     std::optional<std::chrono::milliseconds> waitTimeout = std::nullopt)
    {
        ExclusiveLock::Acquire acquire = m_lock.acquire(waitTimeout);
        co_await acquire;
        std::exception_ptr error;
        if constexpr (std::is_void_v<T>) {
            try {
                co_await action();
            } catch (...) {
                error = std::current_exception();
            }
            m_lock.release();
            if (error)
                std::rethrow_exception(error);
        } else {
            std::optional<T> value;
            try {
                value.emplace(co_await action());
            } catch (...) {
                error = std::current_exception();
            }
            m_lock.release();
            if (error)
                std::rethrow_exception(error);
            T out = std::move(*value);
            co_return out;
        }
    }
    bool exclusiveHeld() const { return m_lock.isHeld(); }

    // Ends the replace stream (listeners get their end), then lets the worker
    // finish the queued units and close the connection. Units after close() fail.
    QCoro::Task<> close();
    bool isClosed() const { return m_closed; }

signals:
    // Tables written by a finished unit (direct writes or a commit).
    void tablesUpdated(const QSet<QString>& tables);

private:
    struct WatchSpec {
        QSet<QString> tables;
        std::function<void(Connection&)> query;
        std::function<void()> deliver;
        std::function<void(std::exception_ptr)> onError;
    };
    struct Watch;

    // The one body of run() and transaction(): awaits the unit on the worker.
    template <typename R>
    QCoro::Task<R> runUnit(std::function<R(Connection&)> body, bool inTransaction)
    {
        if (m_closed)
            throw RemoteError(std::make_exception_ptr(std::logic_error("the database is closed")));
        UnitAwaiter<R> awaiter(this, std::move(body), inTransaction, true);
        if constexpr (std::is_void_v<R>) {
            co_await awaiter;
        } else {
            R value = co_await awaiter;
            co_return value;
        }
    }

    // A unit: `work` runs on the worker; `done` runs on this object's thread
    // after the unit's table changes were handled. When the worker has
    // stopped, work(nullptr) and done() run on this thread instead.
    void postUnit(std::function<void(Connection*)> work, std::function<void()> done);
    void afterUnit(const Connection::Changes& changes);
    void dispatchTableUpdates(const QSet<QString>& tables);
    std::unique_ptr<Subscription> addWatch(WatchSpec spec);
    void startWatch(const std::shared_ptr<Watch>& watch);

    template <typename R>
    class UnitAwaiter {
    public:
        UnitAwaiter(AppDatabase* db, std::function<R(Connection&)> body, bool transactional, bool openFirst)
            : m_db(db), m_state(std::make_shared<State>())
        {
            m_state->body = std::move(body);
            m_state->transactional = transactional;
            m_state->openFirst = openFirst;
        }
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h)
        {
            auto state = m_state;
            m_db->postUnit(
                [state](Connection* conn) {
                    try {
                        if (!conn)
                            throw std::logic_error("the database is closed");
                        Connection& c = *conn;
                        if (state->openFirst)
                            c.ensureOpen();
                        if constexpr (std::is_void_v<R>) {
                            if (state->transactional)
                                c.transaction([&] { state->body(c); });
                            else
                                state->body(c);
                        } else {
                            if (state->transactional)
                                state->value.emplace(c.transaction([&] { return state->body(c); }));
                            else
                                state->value.emplace(state->body(c));
                        }
                    } catch (...) {
                        state->error = std::current_exception();
                    }
                },
                [state, h] { h.resume(); });
        }
        R await_resume()
        {
            if (m_state->error)
                throw RemoteError(m_state->error);
            if constexpr (!std::is_void_v<R>)
                return std::move(*m_state->value);
        }

    private:
        struct Empty {};
        struct State {
            std::function<R(Connection&)> body;
            bool transactional = false;
            bool openFirst = true;
            std::conditional_t<std::is_void_v<R>, Empty, std::optional<R>> value;
            std::exception_ptr error;
        };
        AppDatabase* m_db;
        std::shared_ptr<State> m_state;
    };

    QString m_file;
    std::function<qint64()> m_clock;
    std::shared_ptr<WriteGenerationTracker> m_tracker;
    std::unique_ptr<DatabaseWorker> m_worker;
    qint64 m_replaceGeneration = 0;
    bool m_closed = false;
    ExclusiveLock m_lock{this};
    struct ReplaceListener {
        std::function<void(DatabaseReplacedEvent)> onEvent;
        std::function<void()> onDone;
    };
    std::map<quint64, ReplaceListener> m_replaceListeners;
    std::map<quint64, std::shared_ptr<Watch>> m_watches;
    quint64 m_nextId = 1;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Opens the database file of the application: "data/zorvelmoor.sqlite" under
// the application-support directory, creating "data" when missing. Touches
// nothing inside the file. Fails with std::runtime_error when the directory
// cannot be found or created.
QCoro::Task<std::shared_ptr<AppDatabase>> openAppDatabase();

// The database object over `file` (opened lazily by its first unit).
std::shared_ptr<AppDatabase> openDatabaseFile(const QString& file, DatabaseOptions options = {});

} // namespace zm::db
