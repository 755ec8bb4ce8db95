// The fixture side of the benchmarks that write to a copy of the generated
// ledger: a fixture file built once per process and closed with its WAL
// folded in, a writable copy of it per benchmark (no run sees another's
// writes) opened warm, and a raw SQLite handle on such a copy with the
// settings of the database's own connections, for the baselines.
#pragma once

#include "bench_async.h"
#include "generated_ledger.h"

#include "data/db/connection.h"
#include "data/db/database.h"

#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace zm::bench {

// A copy of the generated ledger named `name` in a temporary directory that
// lives as long as the process: the file a fixture is built in.
inline QString generatedLedgerCopy(const QString& name)
{
    static QTemporaryDir dir{benchDirBase()};
    const QString path = dir.filePath(name);
    QFile::copy(generatedLedgerFile(), path);
    return path;
}

// Closes `database` (open on `path`) and folds its WAL into the main file,
// so that a copy of that one file carries everything.
inline void closeAndFoldWal(const std::shared_ptr<db::AppDatabase>& database, const QString& path)
{
    blockVoid(database->close());
    sqlite3* raw = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &raw);
    sqlite3_exec(raw, "PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
}

// A writable copy of a fixture file, named `name` in a temporary directory
// of its own that goes with the copy.
struct LedgerCopy {
    QTemporaryDir dir{benchDirBase()};
    QString path;

    LedgerCopy(const QString& fixturePath, const QString& name) : path(dir.filePath(name))
    {
        QFile::copy(fixturePath, path);
    }
};

// The database on `path` after one read, so that the reader connection is
// open before anything is timed.
inline std::shared_ptr<db::AppDatabase> openWarm(const QString& path)
{
    auto database = db::openDatabaseFile(path);
    block(database->read([](db::Connection& c) { return c.select(QStringLiteral("SELECT 1")).size(); }));
    return database;
}

// A raw handle on a file with the connection settings of the database's
// reader (`readOnly`) or writer. Statements prepared through it live as long
// as the handle.
struct RawHandle {
    sqlite3* raw = nullptr;
    std::vector<sqlite3_stmt*> statements;

    RawHandle(const QString& path, bool readOnly)
    {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &raw,
                        readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(raw, "PRAGMA busy_timeout = 5000;", nullptr, nullptr, nullptr);
        if (readOnly)
            sqlite3_exec(raw, "PRAGMA cache_size = -1024;", nullptr, nullptr, nullptr);
        else
            sqlite3_exec(raw, "PRAGMA journal_mode = WAL;", nullptr, nullptr, nullptr);
    }
    ~RawHandle()
    {
        for (sqlite3_stmt* st : statements)
            sqlite3_finalize(st);
        sqlite3_close_v2(raw);
    }
    RawHandle(const RawHandle&) = delete;
    RawHandle& operator=(const RawHandle&) = delete;

    // A persistent statement; a failure is printed and gives null.
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v3(raw, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "prepare failed: %s\n", sqlite3_errmsg(raw));
        statements.push_back(st);
        return st;
    }

    // Steps `st` to its end without decoding and resets it; returns the rows.
    static size_t step(sqlite3_stmt* st)
    {
        size_t n = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            ++n;
        sqlite3_reset(st);
        return n;
    }
};

// The newest `count` plain expenses of book 1 (no instalment, link, side
// data, period rule or import), newest first: the records the edit
// benchmarks move. Fewer when the ledger holds fewer.
inline QStringList newestPlainExpenses(db::Connection& c, int count)
{
    QStringList ids;
    c.forEachRow(QStringLiteral("SELECT record_id FROM record WHERE type = 0 AND account_book_id = 1 "
                                "AND installment IS NULL AND rel_info IS NULL AND extra_info IS NULL "
                                "AND period_id = -1 AND platform_id = -1 "
                                "ORDER BY record_time DESC, record_id DESC LIMIT %1")
                     .arg(count),
                 {}, [&ids](const db::RowCursor& row) { ids << row.text(0); });
    return ids;
}

// The `offset`-th top-level expense category of book 1 (by sort and id)
// other than the category of record `recordId`; -1 when there is none.
inline qint64 otherExpenseCategory(db::Connection& c, const QString& recordId, int offset = 0)
{
    qint64 id = -1;
    c.forEachRow(QStringLiteral("SELECT id FROM record_category WHERE account_book_id = 1 AND type = 0 "
                                "AND parent_cat_id = -1 AND id <> (SELECT record_cat_id FROM record "
                                "WHERE record_id = ?1) ORDER BY sort, id LIMIT 1 OFFSET %1")
                     .arg(offset),
                 {recordId}, [&id](const db::RowCursor& row) { id = row.integer(0); });
    return id;
}

} // namespace zm::bench
