// AppDatabase: the one database object. It owns the SQLite file through two
// database threads (the writer connection and a read-only reader connection
// in the same WAL file), the schema, the write generation, the replace
// announcements, the watch queries and the exclusive lock.
//
// Use from the thread that created it (the UI loop); every entry point
// asserts that. Work reaches the file as whole units (read, write, run below)
// that resume the awaiting coroutine on the UI loop with the body's value, or
// throw a Failure. A unit touches only the connection and what it captured by
// value. The object is owned by a shared_ptr (openDatabaseFile): every
// suspended member coroutine keeps it alive.
//
// Opening: nothing touches the file until the first unit; the writer then
// sets the busy timeout and WAL and runs the schema check (schema_check.cpp:
// user_version 0 creates, an older version is upgraded step by step, the
// current one runs nothing, above it upgradeRequired, other
// migrationFailed). A new file is created only after the decision was taken
// again under the write lock, so of two instances starting on an empty
// directory the second only opens. A failed open closes the handle; the next
// unit tries again. Until the writer has opened the file, reads run on it.
// Neither connection maps the file (SQLite drops a mapping after another
// connection's commit), and the reader's page cache is 1 MiB: whole-ledger
// scans only pass through it.
//
// Hand-off: a unit is a node inside the awaiting coroutine's frame; the
// worker queue is a mutex-guarded list, and finished units come back through
// one eventfd watched by a QSocketNotifier, in order. Every member coroutine
// and every watch run in flight holds a strong reference, so the last one
// goes on the UI thread; a closed database posts no unit (a watch asked of it
// gets the closed-database error by a queued call).
//
// Write tracking (write_tracking.cpp): layer-built writes count by their
// table, raw SQL by pattern; after each writer unit the committed tables go
// to the watchers and `tablesUpdated`. Re-runs after a write go to what
// someone looks at first (`setWatchedProbe`), each group in subscription
// order. `close()` ends the replace stream, then the writer and the reader,
// each after its queued units.
#pragma once

#include "core/failure.h"
#include "core/pending_count.h"
#include "data/db/awaitable_event.h"
#include "data/db/awaited_error.h"
#include "data/db/connection.h"
#include "data/db/database_worker.h"
#include "data/db/exclusive_lock.h"
#include "data/db/failures.h"
#include "data/db/schema_check.h"
#include "data/db/tables/schema_list.h"
#include "data/db/write_tracking.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QThread>

#include <chrono>
#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>

class QSocketNotifier;

// Asserts (in builds with assertions, the test build among them) that `object`
// is used on the thread it belongs to.
#define ZM_ASSERT_OWNER_THREAD(object, where) \
    Q_ASSERT_X(QThread::currentThread() == (object)->thread(), where, "called from another thread")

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
    // One read-only connection on one database thread for every unit, for
    // processes that only read (tools): no writer, no switch to WAL, no
    // schema work beyond checkSchemaReadOnly, no checkpoint on close. A
    // write or run unit fails as SQLite refuses a write on a read-only
    // connection.
    bool readOnly = false;
};

// When a watch query first runs: at once, or only after the first change of
// one of its tables (its caller holds a value read at the current write
// generation, and the query names its tables).
enum class WatchStart { now, afterChange };

// Cancels a subscription (watch query, replace listener) when destroyed.
class Subscription {
public:
    // `setWatched` receives the probe of setWatchedProbe (none: the probe is
    // ignored).
    explicit Subscription(std::function<void()> cancel, std::function<void(std::function<bool()>)> setWatched = {})
        : m_cancel(std::move(cancel)), m_setWatched(std::move(setWatched))
    {}
    ~Subscription()
    {
        if (m_cancel)
            m_cancel();
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    // Tells a live query how to ask, on the owner thread, whether anyone
    // looks at its values now. After a write, the re-runs of queries whose
    // probe answers false queue behind all the others, so the screen in
    // front does not wait for values that are only being kept. Without a
    // probe a query counts as watched.
    void setWatchedProbe(std::function<bool()> isWatched)
    {
        if (m_setWatched)
            m_setWatched(std::move(isWatched));
    }

private:
    std::function<void()> m_cancel;
    std::function<void(std::function<bool()>)> m_setWatched;
};

// The value a unit body returns.
template <typename F>
using UnitResult = std::invoke_result_t<F&, Connection&>;

class AppDatabase : public QObject, public std::enable_shared_from_this<AppDatabase> {
    Q_OBJECT
public:
    // Builds the object over a writer and a reader connection on `file`
    // (the reader alone with `options.readOnly`); nothing opens the file
    // before the first unit. Own it by a shared_ptr.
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

    // The units. Each runs body(Connection&) on a database thread and resumes
    // the awaiting coroutine on this object's thread with the body's result.
    // Every awaited unit returns its value or throws a Failure (a storage
    // error arrives mapped, a Failure thrown by the body as that same
    // object); any other error, and a unit after close(), arrives as
    // ProgrammingError. The body is destroyed on the database thread right
    // after it ran.
    //
    // read: a query, on the reader connection inside one read transaction
    // (one snapshot). It sees every write unit that finished before it was
    // issued; it must not write (the reader connection is read-only).
    //   const auto rows = co_await db->read([](Connection& c) { return c.selectRows(RecordsTable()); });
    template <typename F>
    QCoro::Task<UnitResult<F>> read(F body)
    {
        return runUnit(std::move(body), UnitKind::read);
    }

    // write: on the writer connection in one transaction (BEGIN IMMEDIATE ...
    // COMMIT); a throwing body rolls everything back. Nested
    // c.transaction(...) calls are savepoints. Reads a write needs go in the
    // same body.
    //   const qint64 id = co_await db->write([draft](Connection& c) { return insertThing(c, draft); });
    template <typename F>
    QCoro::Task<UnitResult<F>> write(F body)
    {
        return runUnit(std::move(body), UnitKind::write);
    }

    // run: on the writer connection without a transaction around it
    // (statements that must run outside one, the raw handle for the backup API).
    template <typename F>
    QCoro::Task<UnitResult<F>> run(F body)
    {
        return runUnit(std::move(body), UnitKind::run);
    }

    // A query that runs now and again whenever one of its tables changes
    // (after a direct write unit, or when a transaction commits), on the
    // reader connection like read(); a re-run after a commit sees that
    // commit. The tables are `tables` when given, else those the query's
    // statements read. Re-runs are coalesced. A failed run hands `onError`
    // the Failure (or ProgrammingError) a unit would throw. Ends when the
    // returned subscription is destroyed. On a closed database the query
    // never runs: `onError` gets DatabaseClosed ("the database is closed")
    // later on this thread, as a read would throw it. With
    // WatchStart::afterChange the query does not run now, only after a write
    // to one of `tables` (which must then be given; throws ProgrammingError
    // without them): for a caller that already holds the query's value as of
    // the current writeGeneration().
    template <typename F>
    std::unique_ptr<Subscription> watch(F query, std::function<void(UnitResult<F>)> onResult,
                                        std::function<void(std::exception_ptr)> onError = nullptr,
                                        QSet<QString> tables = {}, WatchStart start = WatchStart::now)
    {
        using R = UnitResult<F>;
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
        spec.start = start;
        return addWatch(std::move(spec));
    }

    // The table-change handler: bumps the write generation once when any
    // named table is not internal, then re-runs the watch queries on them.
    void notifyUpdates(const QSet<QString>& tables);

    // Announces a whole-database replacement: raises the replace generation
    // and the write generation and, unless closed, sends the event to the
    // current listeners after this call has returned.
    void notifyDatabaseReplaced(bool isFullReplace);

    // Returns once what was set off so far has arrived: the replace
    // announcements sent have reached their listeners, and every watch run
    // queued or running, with the re-runs it leads to, has delivered. A
    // replacement awaits it before it lowers its guard, so that the
    // listeners see the guard up. Returns at once when nothing is on its
    // way; never fails.
    QCoro::Task<> waitUntilDelivered();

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
    QCoro::Task<T>
    runBackupOrExternalWriteExclusive(std::function<QCoro::Task<T>()> action,
                                      std::optional<std::chrono::milliseconds> waitTimeout = std::nullopt)
    {
        ZM_ASSERT_OWNER_THREAD(this, "AppDatabase::runBackupOrExternalWriteExclusive");
        const std::shared_ptr<AppDatabase> self = shared_from_this(); // alive across the waits
        ExclusiveLock::Acquire acquire = m_lock.acquire(waitTimeout);
        co_await acquire;
        if constexpr (std::is_void_v<T>) {
            const std::exception_ptr error = co_await awaitedErrorOf(action());
            self->m_lock.release();
            if (error)
                std::rethrow_exception(error);
        } else {
            std::optional<T> value;
            const std::exception_ptr error = co_await awaitedErrorOf(action(), value);
            self->m_lock.release();
            if (error)
                std::rethrow_exception(error);
            T out = std::move(*value);
            co_return out;
        }
    }
    bool exclusiveHeld() const { return m_lock.isHeld(); }

    // Ends the replace stream (listeners get their end), then lets both
    // database threads finish the queued units and close their connections,
    // the reader first: the writer, closing last, moves the write-ahead log
    // into the main file and removes it, so the file alone holds every
    // committed write. Units after close() fail.
    QCoro::Task<> close();
    // The same closing for an exit that cannot wait for close(): blocks
    // until both database threads have run their queued units and closed
    // their connections (the reader first). Units after it fail; units whose
    // results are still on their way back are not resumed. Idempotent.
    void closeNow();
    bool isClosed() const { return m_closed; }

    // The units in flight, for the application's settledness probe: units
    // on the writer, read units on the reader, and watch runs. Each unit
    // counts from its posting until its result has been handed back on this
    // thread (the awaiting coroutine resumed, the watch delivered).
    std::shared_ptr<PendingCount> pendingWrites() const { return m_pendingWrites; }
    std::shared_ptr<PendingCount> pendingReads() const { return m_pendingReads; }
    std::shared_ptr<PendingCount> pendingWatches() const { return m_pendingWatches; }

signals:
    // Tables written by a finished unit (direct writes or a commit).
    void tablesUpdated(const QSet<QString>& tables);

private:
    enum class UnitKind {
        read, // reader connection (the writer until it has opened the file), read transaction
        write, // writer, transaction
        run, // writer, no transaction
        close, // the given worker's connection, not opened first
    };

    struct WatchSpec {
        QSet<QString> tables;
        std::function<void(Connection&)> query;
        std::function<void()> deliver;
        std::function<void(std::exception_ptr)> onError;
        WatchStart start = WatchStart::now;
    };
    struct Watch;

    // Runs body(c) on `c` in the way `kind` says; opens the connection first
    // unless closing. Throws what the body or the storage threw.
    template <typename F>
    static UnitResult<F> runBody(F& body, Connection& c, UnitKind kind)
    {
        if (kind == UnitKind::close)
            return body(c);
        c.ensureOpen();
        switch (kind) {
        case UnitKind::write: return c.transaction([&]() -> UnitResult<F> { return body(c); });
        case UnitKind::read: return c.readTransaction([&]() -> UnitResult<F> { return body(c); });
        default: return body(c);
        }
    }

    // A unit in flight: lives in the awaiting coroutine's frame.
    template <typename F>
    class Unit : public UnitNode {
    public:
        using R = UnitResult<F>;
        Unit(AppDatabase* db, F&& body, UnitKind kind, DatabaseWorker* target)
            : m_db(db), m_kind(kind), m_target(target)
        {
            m_body.emplace(std::move(body));
            execute = &Unit::executeOn;
            finish = &Unit::finishOn;
        }
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h)
        {
            m_handle = h;
            m_db->postUnit(*this, m_kind == UnitKind::read, m_target);
        }
        R await_resume()
        {
            if (m_error)
                rethrowUnitError(m_error);
            if constexpr (!std::is_void_v<R>)
                return std::move(*m_value);
        }

    private:
        struct Empty {};
        static void executeOn(UnitNode& node, Connection* c)
        {
            auto& u = static_cast<Unit&>(node);
            u.m_error = errorThrownBy([&] {
                if (!c)
                    throw DatabaseClosed();
                if constexpr (std::is_void_v<R>)
                    runBody(*u.m_body, *c, u.m_kind);
                else
                    u.m_value.emplace(runBody(*u.m_body, *c, u.m_kind));
            });
            u.m_body.reset(); // on the database thread, right after it ran
        }
        static void finishOn(UnitNode& node)
        {
            auto& u = static_cast<Unit&>(node);
            u.m_db->afterUnit(node);
            u.m_handle.resume();
        }

        AppDatabase* m_db;
        UnitKind m_kind;
        DatabaseWorker* m_target;
        std::optional<F> m_body;
        std::coroutine_handle<> m_handle;
        std::conditional_t<std::is_void_v<R>, Empty, std::optional<R>> m_value;
        std::exception_ptr m_error;
    };

    // The one body of read(), write() and run() (and the closing units):
    // awaits the unit, holding the database until it is back. `target` is
    // the worker for a closing unit.
    template <typename F>
    QCoro::Task<UnitResult<F>> runUnit(F body, UnitKind kind, DatabaseWorker* target = nullptr)
    {
        using R = UnitResult<F>;
        ZM_ASSERT_OWNER_THREAD(this, "AppDatabase unit");
        const std::shared_ptr<AppDatabase> self = shared_from_this();
        if (m_closed && kind != UnitKind::close)
            throw DatabaseClosed();
        Unit<F> unit(this, std::move(body), kind, target);
        if constexpr (std::is_void_v<R>) {
            co_await unit;
        } else {
            R value = co_await unit;
            co_return value;
        }
    }

    // Hands a unit to its worker: `target` when given, else a read goes to
    // the reader once the writer has opened the file (so the schema check
    // has run), everything else to the writer. When the worker has stopped,
    // the unit fails on this thread and comes back like any other.
    void postUnit(UnitNode& node, bool isRead, DatabaseWorker* target);
    // The finished units, on this thread.
    void drainCompletions();
    // The count `node` is part of while it is in flight.
    const std::shared_ptr<PendingCount>& pendingCountOf(const UnitNode& node) const;
    // Bookkeeping after a unit: the writer's state and its table changes.
    void afterUnit(const UnitNode& node);
    void dispatchTableUpdates(const QSet<QString>& tables);
    std::unique_ptr<Subscription> addWatch(WatchSpec spec);
    // The subscription of a watch asked of a closed database: it posts no
    // unit and hands `onError` the closed-database error later.
    std::unique_ptr<Subscription> refuseWatchWhenClosed(std::function<void(std::exception_ptr)> onError);
    void startWatch(const std::shared_ptr<Watch>& watch);
    static void executeWatch(UnitNode& node, Connection* c);
    static void finishWatch(UnitNode& node);

    QString m_file;
    std::function<qint64()> m_clock;
    std::shared_ptr<WriteGenerationTracker> m_tracker;
    CompletionQueue m_done;
    std::unique_ptr<QSocketNotifier> m_doneNotifier; // wakes this thread for m_done
    std::unique_ptr<DatabaseWorker> m_writer; // null for a read-only database
    std::unique_ptr<DatabaseWorker> m_reader;
    bool m_writerOpen = false; // the writer has opened the file and checked the schema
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
    std::shared_ptr<PendingCount> m_pendingWrites = std::make_shared<PendingCount>();
    std::shared_ptr<PendingCount> m_pendingReads = std::make_shared<PendingCount>();
    std::shared_ptr<PendingCount> m_pendingWatches = std::make_shared<PendingCount>();
    // Replace announcements posted and not yet handed to their listeners.
    int m_replaceAnnouncementsPosted = 0;
    // Notified when the watch runs or the posted announcements fall to zero.
    AwaitableEvent m_delivered;
};

// Opens the database file of the application: "data/zorvelmoor.sqlite" under
// the application-support directory, creating "data" when missing. Touches
// nothing inside the file. When the directory cannot be found or created it
// writes the path, the reason and the OS error number to the log and fails
// with storageUnavailable "无法访问数据库，操作未提交".
QCoro::Task<std::shared_ptr<AppDatabase>> openAppDatabase();

// The database object over `file` (opened lazily by its first unit).
std::shared_ptr<AppDatabase> openDatabaseFile(const QString& file, DatabaseOptions options = {});

} // namespace zm::db
