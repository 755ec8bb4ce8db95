#include "data/db/connection.h"

#include "data/db/errors.h"
#include "core/carried_error.h"

#include "core/canonical_json.h"
#include "core/text_limit.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include <sqlite3.h>

namespace zm::db {

namespace {

constexpr size_t kMaxCachedStatements = 512;
constexpr int kBusyTimeoutMs = 5000;
// The writer's page cache in KiB (SQLite's default is about 2 MiB): of 2,
// 16, 32 and 64 MiB, the size the import commit of 100,000 rows, its batch
// undo and the sync's delta apply of 1,000 rows ran fastest with
// (bench/import_pipeline_bench.cpp and sync_engine_bench.cpp with
// ZM_BENCH_WRITER_CACHE_KIB: 3.9 s, 2.7 s, 115 ms at 2 MiB against 3.0 s,
// 2.1 s, 101 ms at 64 MiB). The pages are taken as a write touches them.
constexpr int kWriterCacheKiB = 65536;
// What a savepoint's journal (the pages it changed, as they were) holds in
// memory before SQLite moves it to a temporary file, where it then stays
// until the transaction ends: every later page it keeps is a write call. A
// batch that nests a command per item keeps a few dozen pages per item.
// SQLite keeps that memory in pieces of this size and writes each piece to
// the file in one call, and its file layer writes at most 128 KiB - 1 bytes
// a call (SQLite 3.40 masks the length to 17 bits): with larger pieces the
// move to the file writes nothing and fails as a full disk (SQLITE_FULL),
// so every statement that changed more than that in a savepoint failed.
constexpr int kSavepointJournalMemoryBytes = 120 * 1024;

// Sets SQLite's process-wide options once, before its first connection
// opens. An option SQLite no longer accepts (something else in the process
// opened a connection first) keeps its default.
void configureSqliteOnce()
{
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, kSavepointJournalMemoryBytes);
        return true;
    }();
    (void)configured;
}

QString columnList(const TableInfo& t, quint64 mask, QStringList* placeholders)
{
    QStringList names;
    int param = 1;
    for (int i = 0; i < t.columnCount(); ++i) {
        if (mask & (quint64(1) << i)) {
            names << t.columns()[static_cast<size_t>(i)].quotedName;
            *placeholders << QStringLiteral("?%1").arg(param++);
        }
    }
    if (t.hasRowid() && (mask & (quint64(1) << t.columnCount()))) {
        names << QStringLiteral("\"rowid\"");
        *placeholders << QStringLiteral("?%1").arg(param++);
    }
    return names.join(QLatin1String(", "));
}

} // namespace

QString buildInsertSql(const TableInfo& t, quint64 mask, InsertMode mode)
{
    QString verb = QStringLiteral("INSERT INTO ");
    if (mode == InsertMode::insertOrIgnore)
        verb = QStringLiteral("INSERT OR IGNORE INTO ");
    else if (mode == InsertMode::insertOrReplace)
        verb = QStringLiteral("INSERT OR REPLACE INTO ");
    if (mask == 0)
        return verb + t.quotedName() + QStringLiteral(" DEFAULT VALUES");
    QStringList placeholders;
    const QString names = columnList(t, mask, &placeholders);
    return verb + t.quotedName() + QStringLiteral(" (") + names + QStringLiteral(") VALUES (")
        + placeholders.join(QLatin1String(", ")) + QLatin1Char(')');
}

QString buildUpsertSql(const TableInfo& t, quint64 mask)
{
    QString sql = buildInsertSql(t, mask, InsertMode::insert);
    QStringList keys;
    for (int k : t.keyColumns())
        keys << t.columns()[static_cast<size_t>(k)].quotedName;
    QStringList sets;
    for (int i = 0; i < t.columnCount(); ++i) {
        if (!(mask & (quint64(1) << i)))
            continue;
        const ColumnInfo& c = t.columns()[static_cast<size_t>(i)];
        if (c.spec->key != KeyRole::plain)
            continue;
        sets << c.quotedName + QStringLiteral(" = \"excluded\".") + c.quotedName;
    }
    sql += QStringLiteral(" ON CONFLICT (") + keys.join(QLatin1String(", ")) + QStringLiteral(") DO ");
    if (sets.isEmpty())
        return sql + QStringLiteral("NOTHING");
    return sql + QStringLiteral("UPDATE SET ") + sets.join(QLatin1String(", "));
}

QString buildUpdateSql(const TableInfo& t, quint64 mask, const QString& whereSql)
{
    QStringList sets;
    int param = 1;
    for (int i = 0; i < t.columnCount(); ++i) {
        if (mask & (quint64(1) << i))
            sets << t.columns()[static_cast<size_t>(i)].quotedName + QStringLiteral(" = ?%1").arg(param++);
    }
    if (t.hasRowid() && (mask & (quint64(1) << t.columnCount())))
        sets << QStringLiteral("\"rowid\" = ?%1").arg(param++);
    QString sql = QStringLiteral("UPDATE ") + t.quotedName() + QStringLiteral(" SET ") + sets.join(QLatin1String(", "));
    if (!whereSql.isEmpty())
        sql += QStringLiteral(" WHERE ") + whereSql;
    return sql;
}

void Batch::add(const QString& sql, SqlArgs args)
{
    const std::string key = sql.toStdString();
    auto it = m_index.find(key);
    int index;
    if (it == m_index.end()) {
        index = static_cast<int>(m_statements.size());
        m_statements.push_back(sql);
        m_index.emplace(key, index);
    } else {
        index = it->second;
    }
    m_executions.push_back(Execution{index, std::move(args)});
}

namespace {

// The owner numbers of table stamps: one per connection object, never reused.
std::atomic<quint64> nextStampOwner{1};

// Authorizer actions that create, drop or alter a schema object.
bool changesSchemaAction(int action)
{
    switch (action) {
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_DROP_TEMP_VIEW:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW:
    case SQLITE_ALTER_TABLE:
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_VTABLE: return true;
    default: return false;
    }
}

} // namespace

Connection::Connection(QString path, std::shared_ptr<WriteGenerationTracker> tracker, OpenHook onOpen, Access access)
    : m_path(std::move(path)), m_access(access), m_tracker(std::move(tracker)), m_onOpen(std::move(onOpen)),
      m_stampOwner(nextStampOwner.fetch_add(1, std::memory_order_relaxed))
{
    if (!m_tracker)
        m_tracker = std::make_shared<WriteGenerationTracker>();
}

Connection::~Connection() { close(); }

namespace {

// Steps a statement that returns no rows (a savepoint's opening or release)
// and resets it. Fails with SqliteError as SQLite refuses it.
void stepToDone(sqlite3* db, sqlite3_stmt* st)
{
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_DONE) {
        sqlite3_reset(st);
        return;
    }
    SqliteError error = SqliteError::fromHandle(db, rc);
    sqlite3_reset(st);
    throw error;
}

// Writes to standard error why the file at `path` could not be opened: the
// path, the error's own text (SQLite's message and code for a storage error)
// and the operating system's error number when SQLite recorded one. Users
// see only the mapped Chinese message; this keeps the cause for whoever
// reads the log. The text holds no row data.
void warnOpenFailure(const QString& path, sqlite3* db, const std::exception_ptr& error)
{
    QString cause;
    try {
        std::rethrow_exception(error);
    } catch (const SqliteError& e) {
        cause = QStringLiteral("%1 (SQLite code %2)").arg(e.message()).arg(e.extendedCode());
    } catch (const std::exception& e) {
        cause = QString::fromUtf8(e.what());
    }
    const int osError = db ? sqlite3_system_errno(db) : 0;
    if (osError != 0)
        qWarning("cannot open the database %s: %s; OS error %d (%s)", qUtf8Printable(path), qUtf8Printable(cause),
                 osError, std::strerror(osError));
    else
        qWarning("cannot open the database %s: %s", qUtf8Printable(path), qUtf8Printable(cause));
}

} // namespace

void Connection::ensureOpen()
{
    if (m_db) {
        assertOwnerThread();
        return;
    }
    configureSqliteOnce();
    sqlite3* db = nullptr;
    const QByteArray path = QFile::encodeName(m_path);
    const int flags = (m_access == Access::readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
        | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        SqliteError error = SqliteError::fromHandle(db, rc);
        warnOpenFailure(m_path, db, std::make_exception_ptr(error));
        sqlite3_close_v2(db);
        throw error;
    }
    sqlite3_extended_result_codes(db, 1);
    m_db = db;
    // Whatever was read through an earlier handle may have changed since.
    stampEverything();
    m_ownerThread = std::this_thread::get_id();
    sqlite3_set_authorizer(db, &Connection::authorizer, this);
    const std::exception_ptr error = errorThrownBy([&] {
        execRaw(QStringLiteral("PRAGMA busy_timeout = %1").arg(kBusyTimeoutMs).toUtf8().constData());
        // Neither connection maps the file. SQLite drops the whole mapping at
        // the start of every read transaction after another connection
        // committed, so each page a re-run touches after a write was a page
        // fault again (tens of microseconds each on a virtual machine): a
        // savings plan's detail after a check-in spent half its time there.
        // Plain reads copy a page instead. The reader's page cache is kept
        // to 1 MiB: SQLite empties it after every commit anyway, and a scan
        // of 100,000 records passes through it without staying. The writer's
        // holds what a large write touches again (indices, the pages of its
        // rows) within one transaction.
        if (m_access == Access::readOnly)
            execRaw("PRAGMA cache_size = -1024");
        if (m_access == Access::readWrite) {
            execRaw(QStringLiteral("PRAGMA cache_size = -%1").arg(kWriterCacheKiB).toUtf8().constData());
            switchToWal();
        }
        if (m_onOpen)
            m_onOpen(*this);
    });
    if (error) {
        warnOpenFailure(m_path, m_db, error);
        close();
        std::rethrow_exception(error);
    }
}

void Connection::switchToWal()
{
    // Two openers racing on a new file can meet each other's locks without
    // the busy handler being asked (both hold a shared lock and want the
    // exclusive one), or find the rollback journal already removed by the
    // other. Both are retried for up to the busy time-out; the loser then
    // finds the file in WAL mode already. The sleep between tries is the
    // busy handler's own back-off, taken by hand on the database thread.
    QElapsedTimer waited;
    waited.start();
    for (int attempt = 0;; ++attempt) {
        try {
            execRaw("PRAGMA journal_mode = WAL");
            return;
        } catch (const SqliteError& e) {
            const bool racing = e.primaryCode() == SQLITE_BUSY || e.primaryCode() == SQLITE_LOCKED
                || e.extendedCode() == SQLITE_IOERR_DELETE_NOENT;
            if (!racing || waited.elapsed() >= kBusyTimeoutMs)
                throw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(1 << std::min(attempt, 5), 20)));
    }
}

void Connection::close()
{
    for (sqlite3_stmt*& st : m_control) {
        sqlite3_finalize(st);
        st = nullptr;
    }
    sqlite3_finalize(m_dataVersion);
    m_dataVersion = nullptr;
    m_externalInTransaction.reset();
    stampEverything();
    m_layerCache.clear();
    for (auto& [key, p] : m_cache)
        sqlite3_finalize(p->stmt);
    m_cache.clear();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_ownerThread = std::thread::id();
    m_depth = 0;
    m_transactionWrites.clear();
}

sqlite3* Connection::handle()
{
    ensureOpen();
    return m_db;
}

void Connection::assertOwnerThread() const
{
    Q_ASSERT_X(m_ownerThread == std::this_thread::get_id(), "Connection",
               "a connection is used only on the thread that opened it");
}

int Connection::authorizer(void* self, int action, const char* a, const char*, const char*, const char*)
{
    auto* c = static_cast<Connection*>(self);
    Prepared* p = c->m_capturing;
    if (!p)
        return SQLITE_OK;
    if (!a) {
        p->changesSchema = p->changesSchema || changesSchemaAction(action);
        return SQLITE_OK;
    }
    switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE: p->writes.insert(QString::fromUtf8(a).toLower()); break;
    case SQLITE_READ: p->reads.insert(QString::fromUtf8(a).toLower()); break;
    default:
        if (changesSchemaAction(action))
            p->changesSchema = true;
        break;
    }
    return SQLITE_OK;
}

void Connection::evictIfFull()
{
    if (m_cache.size() < kMaxCachedStatements || m_runningReads > 0)
        return;
    m_layerCache.clear();
    for (auto& [key, p] : m_cache)
        sqlite3_finalize(p->stmt);
    m_cache.clear();
}

Connection::Prepared& Connection::prepare(const QString& sql)
{
    // Open first: the open hook (the schema check) prepares statements of its
    // own, possibly this very text, and a lookup made before it could miss.
    ensureOpen();
    std::string key = sql.toStdString();
    auto it = m_cache.find(key);
    if (it != m_cache.end())
        return *it->second;
    evictIfFull();
    auto p = std::make_unique<Prepared>();
    p->sql = sql;
    const char* tail = nullptr;
    m_capturing = p.get();
    const int rc =
        sqlite3_prepare_v3(m_db, key.c_str(), static_cast<int>(key.size()), SQLITE_PREPARE_PERSISTENT, &p->stmt, &tail);
    m_capturing = nullptr;
    if (rc != SQLITE_OK) {
        SqliteError error = SqliteError::fromHandle(m_db, rc);
        sqlite3_finalize(p->stmt);
        throw error;
    }
    if (!p->stmt)
        throw SqliteError(SQLITE_MISUSE, QStringLiteral("empty statement"));
    if (tail) {
        for (const char* c = tail; *c; ++c) {
            if (!isspace(static_cast<unsigned char>(*c)) && *c != ';') {
                p->multi = true;
                break;
            }
        }
    }
    Prepared& ref = *p;
    m_cache.emplace(std::move(key), std::move(p));
    return ref;
}

bool Connection::customIsBusiness(Prepared& p)
{
    if (p.customBusiness < 0)
        p.customBusiness = isBusinessCustomOrReturningWrite(p.sql) ? 1 : 0;
    return p.customBusiness == 1;
}

int Connection::step(Prepared& p, const SqlArgs& args, const RowSink* sink)
{
    if (p.running) {
        // A row callback ran the very statement it is reading.
        throw std::logic_error("statement run again while its rows are being read: " + p.sql.toStdString());
    }
    sqlite3_stmt* st = p.stmt;
    stampWrites(p);
    const int params = sqlite3_bind_parameter_count(st);
    if (static_cast<int>(args.size()) > params) {
        throw SqliteError(
            SQLITE_RANGE,
            QStringLiteral("%1 arguments for %2 parameters in: %3").arg(args.size()).arg(params).arg(p.sql));
    }
    for (int i = 0; i < static_cast<int>(args.size()); ++i) {
        const SqlValue& v = args[static_cast<size_t>(i)];
        int rc = SQLITE_OK;
        switch (v.index()) {
        case 0: rc = sqlite3_bind_null(st, i + 1); break;
        case 1: rc = sqlite3_bind_int64(st, i + 1, std::get<qint64>(v)); break;
        case 2: rc = sqlite3_bind_double(st, i + 1, std::get<double>(v)); break;
        case 3: {
            // SQLite reads a surrogate in UTF-16 as the first half of a pair
            // whatever follows it, so a lone one would swallow the next
            // character: such a text goes in as UTF-8 with the three-byte
            // form of the lone unit, which the reads turn back into it.
            const QString& s = std::get<QString>(v);
            if (hasLoneSurrogate(s)) {
                const QByteArray utf8 = jsontext::toGeneralizedUtf8(s);
                rc = sqlite3_bind_text(st, i + 1, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
            } else {
                rc = sqlite3_bind_text16(st, i + 1, s.utf16(), static_cast<int>(s.size() * 2), SQLITE_STATIC);
            }
            break;
        }
        default: {
            const QByteArray& b = std::get<QByteArray>(v);
            rc = sqlite3_bind_blob(st, i + 1, b.constData(), static_cast<int>(b.size()), SQLITE_STATIC);
            break;
        }
        }
        if (rc != SQLITE_OK) {
            SqliteError error = SqliteError::fromHandle(m_db, rc);
            sqlite3_clear_bindings(st);
            throw error;
        }
    }
    int rc;
    if (sink) {
        // While rows are handed out the statement must stay prepared: the
        // callback may run other statements, but evicting the cache or
        // stepping this one again would pull it from under the reader.
        const RowCursor cursor(st);
        p.running = true;
        ++m_runningReads;
        const std::exception_ptr error = errorThrownBy([&] {
            while ((rc = sqlite3_step(st)) == SQLITE_ROW)
                sink->onRow(sink->context, cursor);
        });
        p.running = false;
        --m_runningReads;
        if (error) {
            stampEverything();
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
            std::rethrow_exception(error);
        }
    } else {
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {}
    }
    if (rc != SQLITE_DONE) {
        // A failing statement may have ended the transaction (SQLite rolls
        // back on a full disk, for one) even when the caller goes on.
        stampEverything();
        SqliteError error = SqliteError::fromHandle(m_db, rc);
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        throw error;
    }
    const int changes = sqlite3_changes(m_db);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return changes;
}

void Connection::stampWrites(Prepared& p)
{
    if (p.changesSchema) {
        stampEverything();
        return;
    }
    if (p.writes.isEmpty())
        return;
    if (!p.countersResolved) {
        p.writeCounters.clear();
        for (const QString& table : p.writes)
            p.writeCounters.push_back(&m_tableChangedAt[table]);
        p.countersResolved = true;
    }
    const quint64 now = ++m_changeCount;
    for (quint64* counter : p.writeCounters)
        *counter = now;
}

qint64 Connection::externalDataVersion()
{
    if (m_externalInTransaction)
        return *m_externalInTransaction;
    if (!m_dataVersion) {
        const int rc =
            sqlite3_prepare_v3(m_db, "PRAGMA data_version", -1, SQLITE_PREPARE_PERSISTENT, &m_dataVersion, nullptr);
        if (rc != SQLITE_OK) {
            SqliteError error = SqliteError::fromHandle(m_db, rc);
            sqlite3_finalize(m_dataVersion);
            m_dataVersion = nullptr;
            throw error;
        }
    }
    const int rc = sqlite3_step(m_dataVersion);
    if (rc != SQLITE_ROW) {
        SqliteError error = SqliteError::fromHandle(m_db, rc);
        sqlite3_reset(m_dataVersion);
        throw error;
    }
    const qint64 version = sqlite3_column_int64(m_dataVersion, 0);
    sqlite3_reset(m_dataVersion);
    // Inside a transaction no other connection's commit becomes visible
    // (a write transaction holds the lock, a read one its snapshot).
    if (m_depth > 0)
        m_externalInTransaction = version;
    return version;
}

TableStamp Connection::tableStamp(const QString& table)
{
    ensureOpen();
    TableStamp stamp;
    stamp.connection = m_stampOwner;
    const auto it = m_tableChangedAt.find(table);
    stamp.local = std::max(it == m_tableChangedAt.end() ? quint64(0) : it->second, m_everythingChangedAt);
    stamp.external = externalDataVersion();
    return stamp;
}

void Connection::noteWrite(const QString& table)
{
    if (m_depth > 0)
        m_transactionWrites.insert(table);
    else
        m_changes.direct.insert(table);
}

void Connection::noteWrites(const QSet<QString>& tables)
{
    for (const QString& t : tables)
        noteWrite(t);
}

int Connection::stepCountingWrite(Prepared& p, const SqlArgs& args, bool business)
{
    const auto bump = qScopeGuard([&] {
        if (business)
            m_tracker->bump();
    });
    return step(p, args, nullptr);
}

int Connection::runLayer(Prepared& p, const TableInfo& t, const SqlArgs& args)
{
    const bool business = !t.isInternal();
    if (m_captureReads)
        m_readTables.unite(p.reads);
    const int changes = stepCountingWrite(p, args, business);
    noteWrite(t.sqlName());
    return changes;
}

int Connection::execute(const QString& sql, const SqlArgs& args)
{
    Prepared& p = prepare(sql);
    const bool business = customIsBusiness(p);
    const bool multi = p.multi;
    const int changes = stepCountingWrite(p, args, business);
    noteWrites(p.writes);
    if (multi)
        runTail(sql);
    return changes;
}

void Connection::runTail(const QString& sql)
{
    // Statements after the first of a multi-statement text: each passes the
    // interceptor as a custom statement; they are not cached.
    const QByteArray utf8 = sql.toUtf8();
    const char* rest = utf8.constData();
    bool first = true;
    while (rest && *rest) {
        sqlite3_stmt* st = nullptr;
        const char* tail = nullptr;
        Prepared scratch;
        m_capturing = &scratch;
        const int rc = sqlite3_prepare_v2(m_db, rest, -1, &st, &tail);
        m_capturing = nullptr;
        if (rc != SQLITE_OK) {
            SqliteError error = SqliteError::fromHandle(m_db, rc);
            sqlite3_finalize(st);
            throw error;
        }
        if (!st)
            break;
        const QString text = QString::fromUtf8(rest, static_cast<qsizetype>(tail - rest));
        rest = tail;
        if (first) { // already run from the cache
            sqlite3_finalize(st);
            first = false;
            continue;
        }
        scratch.stmt = st;
        scratch.sql = text;
        const bool business = customIsBusiness(scratch);
        {
            const auto finalize = qScopeGuard([&] {
                sqlite3_finalize(st);
                if (business)
                    m_tracker->bump();
            });
            step(scratch, {}, nullptr);
        }
        noteWrites(scratch.writes);
    }
}

int Connection::query(const QString& sql, const SqlArgs& args, RowSink sink)
{
    Prepared& p = prepare(sql);
    const bool business = customIsBusiness(p);
    if (m_captureReads)
        m_readTables.unite(p.reads);
    // Counts the rows on their way to `sink`.
    struct Counted {
        RowSink inner;
        int rows = 0;
    } counted{sink};
    const RowSink countingSink{&counted, [](void* context, const RowCursor& row) {
                                   auto* c = static_cast<Counted*>(context);
                                   ++c->rows;
                                   c->inner.onRow(c->inner.context, row);
                               }};
    if (const std::exception_ptr error = errorThrownBy([&] { step(p, args, &countingSink); })) {
        if (business)
            m_tracker->bump();
        std::rethrow_exception(error);
    }
    if (business) {
        m_tracker->bump();
        noteWrites(p.writes);
    }
    return counted.rows;
}

ResultRows Connection::select(const QString& sql, const SqlArgs& args)
{
    ResultRows rows;
    std::shared_ptr<const ResultColumns> columns;
    forEachRow(sql, args, [&](const RowCursor& row) {
        const int n = row.columnCount();
        if (!columns) {
            auto names = std::make_shared<ResultColumns>();
            names->names.reserve(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i)
                names->names.push_back(row.name(i));
            columns = std::move(names);
        }
        std::vector<SqlValue> values;
        values.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            values.push_back(row.value(i));
        rows.emplace_back(columns, std::move(values));
    });
    return rows;
}

void Connection::runBatch(const Batch& batch)
{
    if (batch.executions().empty())
        return;
    bool business = false;
    for (const QString& s : batch.statements())
        business = business || isBusinessCustomOrReturningWrite(s);
    const bool direct = m_depth == 0;
    QSet<QString> written;
    {
        const auto bump = qScopeGuard([&] {
            if (business)
                m_tracker->bump();
        });
        transaction([&] {
            // Runs of one statement (a table's rows) prepare it once: only
            // prepare can evict a cached statement.
            int current = -1;
            Prepared* prepared = nullptr;
            for (const Batch::Execution& e : batch.executions()) {
                if (e.statement != current) {
                    prepared = &prepare(batch.statements()[static_cast<size_t>(e.statement)]);
                    current = e.statement;
                }
                Prepared& p = *prepared;
                step(p, e.args, nullptr);
                if (direct)
                    written.unite(p.writes);
                else
                    noteWrites(p.writes);
            }
        });
    }
    m_changes.direct.unite(written);
}

void Connection::execRaw(const char* sql)
{
    ensureOpen();
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr);
    if (rc != SQLITE_OK) {
        SqliteError error = SqliteError::fromHandle(m_db, rc);
        sqlite3_finalize(st);
        throw error;
    }
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {}
    if (rc != SQLITE_DONE) {
        SqliteError error = SqliteError::fromHandle(m_db, rc);
        sqlite3_finalize(st);
        throw error;
    }
    sqlite3_finalize(st);
}

void Connection::runControl(Control which)
{
    ensureOpen();
    static constexpr const char* kTexts[] = {"BEGIN IMMEDIATE", "BEGIN", "COMMIT", "ROLLBACK"};
    const auto prepare = [&](Control control) {
        sqlite3_stmt*& st = m_control[static_cast<int>(control)];
        const int rc = st
            ? SQLITE_OK
            : sqlite3_prepare_v3(m_db, kTexts[static_cast<int>(control)], -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
        if (rc != SQLITE_OK)
            throw SqliteError::fromHandle(m_db, rc);
        return st;
    };
    sqlite3_stmt* const st = prepare(which);
    // The COMMIT is prepared with the first BEGIN: preparing it after a
    // long read would make the allocator gather every block the read freed.
    if (which == Control::beginImmediate || which == Control::beginDeferred)
        prepare(Control::commit);
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_DONE) {
        sqlite3_reset(st);
        return;
    }
    SqliteError error = SqliteError::fromHandle(m_db, rc);
    sqlite3_reset(st);
    throw error;
}

void Connection::beginLevel(LevelKind kind)
{
    if (m_depth == 0) {
        m_externalInTransaction.reset();
        runControl(kind == LevelKind::immediate ? Control::beginImmediate : Control::beginDeferred);
    } else
        // Kept prepared like any other statement: a batch nests a command
        // per item.
        stepToDone(m_db, prepare(QStringLiteral("SAVEPOINT zm_sp%1").arg(m_depth)).stmt);
    ++m_depth;
}

void Connection::commitLevel()
{
    const int level = m_depth;
    if (const std::exception_ptr error = errorThrownBy([&] {
            if (level == 1)
                runControl(Control::commit);
            else
                stepToDone(m_db, prepare(QStringLiteral("RELEASE zm_sp%1").arg(level - 1)).stmt);
        }))
        rollbackLevel(error);
    --m_depth;
    if (m_depth == 0) {
        m_externalInTransaction.reset();
        m_changes.committed.unite(m_transactionWrites);
        m_transactionWrites.clear();
    }
}

void Connection::rollbackLevel(std::exception_ptr cause)
{
    const int level = m_depth;
    --m_depth;
    stampEverything();
    if (m_depth <= 0)
        m_externalInTransaction.reset();
    if (level <= 0)
        std::rethrow_exception(cause);
    if (const std::exception_ptr rollbackError = errorThrownBy([&] {
            if (level == 1) {
                m_transactionWrites.clear();
                runControl(Control::rollback);
            } else {
                const QByteArray name = QStringLiteral("zm_sp%1").arg(level - 1).toUtf8();
                execRaw(("ROLLBACK TO " + name).constData());
                execRaw(("RELEASE " + name).constData());
            }
        }))
        throw RollbackFailedError(cause, rollbackError);
    std::rethrow_exception(cause);
}

Connection::Changes Connection::takeChanges()
{
    Changes out = std::move(m_changes);
    m_changes = Changes();
    return out;
}

void Connection::startReadCapture()
{
    m_captureReads = true;
    m_readTables.clear();
}

QSet<QString> Connection::takeReadTables()
{
    m_captureReads = false;
    QSet<QString> out = std::move(m_readTables);
    m_readTables.clear();
    return out;
}

int Connection::lastChanges() const { return m_db ? sqlite3_changes(m_db) : 0; }

qint64 Connection::lastInsertRowId() const { return m_db ? sqlite3_last_insert_rowid(m_db) : 0; }

void writeSortByPlace(Connection& c, const QString& table, const QString& keyColumn, const QList<qint64>& ids,
                      qint64 first)
{
    const QSet<qint64> distinct(ids.cbegin(), ids.cend());
    if (distinct.size() != ids.size()) {
        const QString sql = QStringLiteral("UPDATE %1 SET sort = ?1 WHERE %2 = ?2").arg(table, keyColumn);
        for (qsizetype i = 0; i < ids.size(); ++i)
            c.execute(sql, {first + qint64(i), ids[i]});
        return;
    }
    QString list;
    list.reserve(ids.size() * 8 + 2);
    list += QLatin1Char('[');
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (i > 0)
            list += QLatin1Char(',');
        list += QString::number(ids[i]);
    }
    list += QLatin1Char(']');
    c.execute(QStringLiteral("UPDATE %1 SET sort = ?1 + j.key FROM json_each(?2) AS j WHERE %1.%2 = j.value")
                  .arg(table, keyColumn),
              {first, list});
}

} // namespace zm::db
