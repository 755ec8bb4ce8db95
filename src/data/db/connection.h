// The synchronous connection: the one sqlite3 handle, used only on the
// database worker thread. Units of work (a read, a write, a transaction body)
// receive a Connection& and run their statements through it.
//
// Every statement execution passes the write-tracking interceptor: insert,
// update, delete and upsert built by the table layer (classified by their
// target table), custom statements and selects (classified by pattern), and
// batches. Opening, transaction control and closing pass untouched.
#pragma once

#include "core/carried_error.h"
#include "data/db/sql_value.h"
#include "data/db/table.h"
#include "data/db/write_tracking.h"

#include <QSet>
#include <QString>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace zm::db {

enum class InsertMode { insert, insertOrIgnore, insertOrReplace };

// A statement the table layer builds: for one table, what it does (an
// insert in one of its modes, or an upsert) and which columns it binds.
// The batch and the connection build each such statement's text once.
struct LayerKey {
    const TableInfo* table = nullptr;
    // An InsertMode's value, or kUpsert.
    int op = 0;
    quint64 mask = 0;
    static constexpr int kUpsert = 100;
    bool operator==(const LayerKey&) const = default;
};
struct LayerKeyHash {
    size_t operator()(const LayerKey& k) const noexcept
    {
        return std::hash<const void*>()(k.table) ^ (std::hash<quint64>()(k.mask) * 31u) ^ size_t(k.op);
    }
};

// SQL of the statements the table layer builds from a present-column mask.
// Parameters are ?1.. in column order (rowid last).
QString buildInsertSql(const TableInfo& t, quint64 mask, InsertMode mode);
// INSERT ... ON CONFLICT (<key>) DO UPDATE SET c = "excluded".c for every
// present non-key column (DO NOTHING when only key columns are present).
QString buildUpsertSql(const TableInfo& t, quint64 mask);
// UPDATE ... SET c = ?1, ... WHERE <where>; the where clause uses plain `?`,
// numbered after the SET values.
QString buildUpdateSql(const TableInfo& t, quint64 mask, const QString& whereSql);

// A list of statements run together in one transaction (a savepoint when a
// transaction is open): distinct statement texts and executions over them.
class Batch {
public:
    struct Execution {
        int statement;
        SqlArgs args;
    };

    // Adds a custom statement with its arguments.
    void add(const QString& sql, SqlArgs args = {});

    template <typename Table>
    void insert(const Table& table, const typename Table::Companion& c, InsertMode mode = InsertMode::insert)
    {
        table.validateIntegrity(c, true);
        SqlArgs args;
        appendPresentArgs(c, args);
        const quint64 mask = presentMask(c);
        addLayer(
            table.tableInfo(), static_cast<int>(mode), mask,
            [&] { return buildInsertSql(table.tableInfo(), mask, mode); }, std::move(args));
    }

    template <typename Table>
    void upsert(const Table& table, const typename Table::Companion& c)
    {
        table.validateIntegrity(c, true);
        SqlArgs args;
        appendPresentArgs(c, args);
        const quint64 mask = presentMask(c);
        addLayer(
            table.tableInfo(), LayerKey::kUpsert, mask, [&] { return buildUpsertSql(table.tableInfo(), mask); },
            std::move(args));
    }

    const std::vector<QString>& statements() const { return m_statements; }
    const std::vector<Execution>& executions() const { return m_executions; }

private:
    // A statement of the table layer, built once per table, operation and
    // column mask (building its text costs more than running it).
    template <typename Build>
    void addLayer(const TableInfo& table, int op, quint64 mask, Build&& build, SqlArgs args)
    {
        const LayerKey key{&table, op, mask};
        const auto it = m_layerIndex.find(key);
        if (it != m_layerIndex.end()) {
            m_executions.push_back(Execution{it->second, std::move(args)});
            return;
        }
        add(build(), std::move(args));
        m_layerIndex.emplace(key, m_executions.back().statement);
    }

    std::vector<QString> m_statements;
    std::unordered_map<std::string, int> m_index;
    std::unordered_map<LayerKey, int, LayerKeyHash> m_layerIndex;
    std::vector<Execution> m_executions;
};

// What a connection can tell of a table's content without reading it. Two
// stamps of one table taken on one connection are equal only when, between
// them, no statement of that connection wrote to the table (whether it
// succeeded or not), no transaction or savepoint of it rolled back, no
// statement of it failed or changed the schema, its handle was not opened
// again, and no other connection committed a write to the file. A value
// read from the table may be kept with its stamp and used again while a new
// stamp equals it. Stamps of different connections never compare equal.
struct TableStamp {
    quint64 connection = 0; // the connection's own number, never 0
    quint64 local = 0; // the connection's last change that may touch the table
    qint64 external = -1; // SQLite's count of other connections' commits
    bool operator==(const TableStamp&) const = default;
};

class Connection {
public:
    // Runs after the setup statements each time the file is opened (the
    // schema check); an exception closes the handle again and fails the
    // statement that caused the open.
    using OpenHook = std::function<void(Connection&)>;
    // readOnly: the reader of the database object; it never creates the file
    // and never changes its journal mode.
    enum class Access { readWrite, readOnly };

    Connection(QString path, std::shared_ptr<WriteGenerationTracker> tracker, OpenHook onOpen,
               Access access = Access::readWrite);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the file when it is not open: sqlite3_open, "PRAGMA busy_timeout =
    // 5000", "PRAGMA journal_mode = WAL" (not on a read-only connection), then
    // the open hook. Throws the error of the failing step (SqliteError, or
    // what the hook threw). The thread that opens the handle is the only one
    // that may use it until close() (asserted in builds with assertions).
    void ensureOpen();
    bool isOpen() const { return m_db != nullptr; }
    // Finalizes every statement and closes the handle; the next statement reopens.
    void close();
    // The raw handle (for the SQLite backup API and the like); opens first.
    sqlite3* handle();

    // ---- custom SQL (parameters ?1, ?2, ... or plain ?) --------------------
    // Runs a statement without result rows; returns the number of changed rows.
    int execute(const QString& sql, const SqlArgs& args = {});
    // Runs a statement with result rows (also a write with RETURNING).
    ResultRows select(const QString& sql, const SqlArgs& args = {});
    // Runs a statement with result rows and calls onRow(const RowCursor&)
    // for each row in order, reading the row straight from SQLite (the fast
    // path: no intermediate values). Returns the number of rows. Fails like
    // select(); an exception thrown by onRow stops the statement and leaves
    // through this call.
    template <typename F>
    int forEachRow(const QString& sql, const SqlArgs& args, F&& onRow)
    {
        return query(sql, args, RowSink{&onRow, [](void* f, const RowCursor& row) {
                                            (*static_cast<std::remove_reference_t<F>*>(f))(row);
                                        }});
    }

    // Rows of `table` selected by `tailSql` (e.g. "WHERE key = ?1 ORDER BY
    // ..."; may be empty), each column read by position straight into the row.
    // The tail addresses the table by its own name, without an alias.
    // Throws InvalidDataError for NULL in a NOT NULL column.
    template <typename Table>
    std::vector<typename Table::Row> selectRows(const Table& table, const QString& tailSql = QString(),
                                                const SqlArgs& args = {})
    {
        std::vector<typename Table::Row> out;
        forEachRow(selectAllSql(table.tableInfo(), tailSql), args,
                   [&out](const RowCursor& row) { readRow(row, out.emplace_back()); });
        return out;
    }

    // ---- table layer writes --------------------------------------------------
    // Inserts the present values (absent columns take their SQL defaults);
    // returns the new row id. Throws InvalidDataError before any SQL runs
    // when the integrity check refuses the companion.
    template <typename Table>
    qint64 insert(const Table& table, const typename Table::Companion& c, InsertMode mode = InsertMode::insert)
    {
        table.validateIntegrity(c, true);
        const quint64 mask = presentMask(c);
        Prepared& p = layerStatement(table.tableInfo(), static_cast<int>(mode), mask,
                                     [&] { return buildInsertSql(table.tableInfo(), mask, mode); });
        m_args.clear();
        appendPresentArgs(c, m_args);
        runLayer(p, table.tableInfo(), m_args);
        return lastInsertRowId();
    }

    // Insert, or on a key conflict update the existing row with the present
    // values of the refused row (addressed as "excluded").
    template <typename Table>
    qint64 upsert(const Table& table, const typename Table::Companion& c)
    {
        table.validateIntegrity(c, true);
        const quint64 mask = presentMask(c);
        Prepared& p = layerStatement(table.tableInfo(), LayerKey::kUpsert, mask,
                                     [&] { return buildUpsertSql(table.tableInfo(), mask); });
        m_args.clear();
        appendPresentArgs(c, m_args);
        runLayer(p, table.tableInfo(), m_args);
        return lastInsertRowId();
    }

    // Writes the present values to the rows `whereSql` selects (plain `?`
    // parameters bound from `whereArgs`); returns the number of changed rows.
    template <typename Table>
    int update(const Table& table, const typename Table::Companion& c, const QString& whereSql,
               const SqlArgs& whereArgs = {})
    {
        table.validateIntegrity(c, false);
        const quint64 mask = presentMask(c);
        if (mask == 0)
            return 0;
        SqlArgs args;
        appendPresentArgs(c, args);
        args.insert(args.end(), whereArgs.begin(), whereArgs.end());
        Prepared& p = prepare(buildUpdateSql(table.tableInfo(), mask, whereSql));
        return runLayer(p, table.tableInfo(), args);
    }

    // Deletes the rows `whereSql` selects ("1" for all); returns the count.
    template <typename Table>
    int deleteWhere(const Table& table, const QString& whereSql, const SqlArgs& args = {})
    {
        Prepared& p = prepare(QStringLiteral("DELETE FROM ") + table.tableInfo().quotedName()
                              + QStringLiteral(" WHERE ") + whereSql);
        return runLayer(p, table.tableInfo(), args);
    }

    // Runs every execution of the batch in one transaction (a savepoint
    // inside an open transaction).
    void runBatch(const Batch& batch);

    // ---- transactions ----------------------------------------------------------
    // Runs `body` in a transaction: BEGIN IMMEDIATE ... COMMIT at the outside,
    // SAVEPOINT ... RELEASE when nested, so a failed inner body rolls back
    // alone. The body's exception is rethrown after the rollback; when the
    // rollback fails as well, RollbackFailedError(cause, rollbackError).
    template <typename F>
    auto transaction(F&& body) -> std::invoke_result_t<F&>
    {
        return inLevel(body, LevelKind::immediate);
    }
    // The same with a deferred BEGIN at the outside: a read transaction that
    // sees one snapshot of the file and takes no write lock.
    template <typename F>
    auto readTransaction(F&& body) -> std::invoke_result_t<F&>
    {
        return inLevel(body, LevelKind::deferred);
    }
    bool inTransaction() const { return m_depth > 0; }

    // ---- bookkeeping of a unit (read by the worker after each unit) ----------
    struct Changes {
        QSet<QString> direct; // tables written outside any transaction
        QSet<QString> committed; // tables written by committed transactions
    };
    Changes takeChanges();
    // Records the tables that statements read from now on (for watch queries).
    void startReadCapture();
    QSet<QString> takeReadTables();

    qint64 lastInsertRowId() const;
    // Rows changed by the last completed write statement.
    int lastChanges() const;

    // The stamp of `table` (its name in lower case) as of now; opens the
    // handle first. Throws SqliteError when SQLite cannot tell what other
    // connections committed.
    TableStamp tableStamp(const QString& table);

private:
    // A callback over the rows of a statement, without a std::function.
    struct RowSink {
        void* context;
        void (*onRow)(void* context, const RowCursor& row);
    };
    int query(const QString& sql, const SqlArgs& args, RowSink sink);

    struct Prepared {
        sqlite3_stmt* stmt = nullptr;
        QString sql;
        QSet<QString> writes;
        QSet<QString> reads;
        int customBusiness = -1; // pattern classification, computed on first use
        bool multi = false; // the text holds more statements after the first
        bool running = false; // its rows are being handed to a callback
        bool changesSchema = false; // creates, drops or alters a schema object
        // The change counters of the tables in `writes`, looked up on the
        // statement's first run.
        std::vector<quint64*> writeCounters;
        bool countersResolved = false;
    };
    enum class LevelKind { immediate, deferred };
    // The statements of transaction control, prepared once per open handle.
    enum class Control { beginImmediate, beginDeferred, commit, rollback, count };

    template <typename F>
    auto inLevel(F& body, LevelKind kind) -> std::invoke_result_t<F&>
    {
        using R = std::invoke_result_t<F&>;
        beginLevel(kind);
        if constexpr (std::is_void_v<R>) {
            if (const std::exception_ptr error = errorThrownBy(body))
                rollbackLevel(error);
            commitLevel();
        } else {
            std::optional<R> result;
            if (const std::exception_ptr error = errorThrownBy([&] { result.emplace(body()); }))
                rollbackLevel(error);
            commitLevel();
            return std::move(*result);
        }
    }
    void runControl(Control which);
    void assertOwnerThread() const;

    Prepared& prepare(const QString& sql);
    template <typename Build>
    Prepared& layerStatement(const TableInfo& t, int op, quint64 mask, Build&& build)
    {
        auto it = m_layerCache.find(LayerKey{&t, op, mask});
        if (it != m_layerCache.end())
            return *it->second;
        Prepared& p = prepare(build());
        m_layerCache.emplace(LayerKey{&t, op, mask}, &p);
        return p;
    }
    bool customIsBusiness(Prepared& p);
    // Runs a statement built by the layer for table `t`.
    int runLayer(Prepared& p, const TableInfo& t, const SqlArgs& args);
    // Binds, steps to the end (handing each row to `sink` when given), resets.
    int step(Prepared& p, const SqlArgs& args, const RowSink* sink);
    // step() for a write; a business write counts once in the write
    // generation whether the statement succeeds or fails.
    int stepCountingWrite(Prepared& p, const SqlArgs& args, bool business);
    void noteWrites(const QSet<QString>& tables);
    void noteWrite(const QString& table);
    // Before a statement runs: moves the stamps of the tables it writes (of
    // every table when it changes the schema).
    void stampWrites(Prepared& p);
    // Moves the stamps of every table (a rollback, a failed statement, an
    // open): what was read before may no longer hold.
    void stampEverything() { m_everythingChangedAt = ++m_changeCount; }
    // SQLite's count of commits by other connections ("PRAGMA data_version"),
    // asked once per transaction.
    qint64 externalDataVersion();
    void execRaw(const char* sql);
    // "PRAGMA journal_mode = WAL", retried while another opener races us.
    void switchToWal();
    void runTail(const QString& sql);
    void evictIfFull();
    void beginLevel(LevelKind kind);
    void commitLevel();
    [[noreturn]] void rollbackLevel(std::exception_ptr cause);

    static int authorizer(void* self, int action, const char* a, const char* b, const char* c, const char* d);

    QString m_path;
    Access m_access;
    std::thread::id m_ownerThread;
    sqlite3_stmt* m_control[static_cast<int>(Control::count)] = {};
    std::shared_ptr<WriteGenerationTracker> m_tracker;
    OpenHook m_onOpen;
    sqlite3* m_db = nullptr;
    std::unordered_map<std::string, std::unique_ptr<Prepared>> m_cache;
    std::unordered_map<LayerKey, Prepared*, LayerKeyHash> m_layerCache;
    Prepared* m_capturing = nullptr;
    int m_depth = 0;
    int m_runningReads = 0; // statements whose rows are being handed out
    SqlArgs m_args;
    Changes m_changes;
    QSet<QString> m_transactionWrites;
    bool m_captureReads = false;
    QSet<QString> m_readTables;
    // The table stamps (tableStamp): a count of this connection's changes,
    // the count at each table's last write and at the last change to all.
    struct TableNameHash {
        size_t operator()(const QString& name) const noexcept { return qHash(name); }
    };
    quint64 m_stampOwner;
    quint64 m_changeCount = 0;
    quint64 m_everythingChangedAt = 0;
    std::unordered_map<QString, quint64, TableNameHash> m_tableChangedAt; // node-based: counters stay in place
    sqlite3_stmt* m_dataVersion = nullptr;
    std::optional<qint64> m_externalInTransaction;
};

// A reorder's write: each id of `ids` gets the sort value `first` + its
// place in the list, in one statement over the list as JSON (an id listed
// twice keeps its last place, one statement each). `table` and `keyColumn`
// are the caller's own names, never input. A storage failure throws as any
// statement's does.
void writeSortByPlace(Connection& c, const QString& table, const QString& keyColumn, const QList<qint64>& ids,
                      qint64 first = 0);

} // namespace zm::db
