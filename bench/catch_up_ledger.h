// The fixture side of the catch-up benchmarks (instalments, periodic
// records): a copy of the generated ledger opened on a connection of our own,
// where a benchmark writes its plans or rules through the services' command
// bodies, and a raw SQLite handle on the same file for the baselines; a
// statement prepared once on that handle; and running the event loop until a
// view model has caught up.
#pragma once

#include "bench_async.h"
#include "generated_ledger.h"

#include "data/db/connection.h"
#include "data/db/schema_check.h"
#include "data/db/seed.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <chrono>
#include <initializer_list>
#include <memory>

namespace zm::bench {

// A copy of the generated ledger in a temporary directory of its own, opened
// on `conn` (schema checked, defaults seeded with the clock `nowMs`), with a
// raw handle `raw` on the same file.
struct CatchUpLedger {
    QTemporaryDir dir{benchDirBase()};
    QString path = dir.filePath(QStringLiteral("ledger.sqlite"));
    std::unique_ptr<db::Connection> conn;
    sqlite3* raw = nullptr;

    explicit CatchUpLedger(qint64 nowMs)
    {
        QFile::copy(generatedLedgerFile(), path);
        conn = std::make_unique<db::Connection>(path, nullptr, [nowMs](db::Connection& c) {
            db::checkSchema(
                c, [nowMs] { return nowMs; }, db::seedDefaults);
        });
        conn->ensureOpen();
        sqlite3_open(QFile::encodeName(path).constData(), &raw);
    }
    ~CatchUpLedger() { sqlite3_close(raw); }
    CatchUpLedger(const CatchUpLedger&) = delete;
    CatchUpLedger& operator=(const CatchUpLedger&) = delete;
};

// The first active CNY account of type 0 (by id), 0 when there is none.
inline qint64 firstCnyAccount(db::Connection& c)
{
    qint64 account = 0;
    c.forEachRow(QStringLiteral("SELECT id FROM asset WHERE type = 0 AND status = 0 AND currency IS NULL "
                                "ORDER BY id LIMIT 1"),
                 {}, [&account](const db::RowCursor& row) { account = row.integer(0); });
    return account;
}

// A statement prepared once on a raw handle.
struct RawStatement {
    sqlite3_stmt* st = nullptr;

    RawStatement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &st, nullptr); }
    ~RawStatement() { sqlite3_finalize(st); }
    RawStatement(const RawStatement&) = delete;
    RawStatement& operator=(const RawStatement&) = delete;

    // Binds `args` as ?1, ?2, ... and steps to the end without reading the
    // columns; returns the rows.
    int rows(std::initializer_list<sqlite3_int64> args = {}) { return run(args, false); }
    // The same, reading every column of every row as text.
    int readRows(std::initializer_list<sqlite3_int64> args = {}) { return run(args, true); }

private:
    int run(std::initializer_list<sqlite3_int64> args, bool read)
    {
        sqlite3_reset(st);
        int i = 1;
        for (sqlite3_int64 a : args)
            sqlite3_bind_int64(st, i++, a);
        int n = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            if (read) {
                for (int col = 0; col < sqlite3_column_count(st); ++col)
                    benchmark::DoNotOptimize(sqlite3_column_text(st, col));
            }
            ++n;
        }
        return n;
    }
};

// Runs the event loop until `done` holds (10 s at most); returns `done()`.
template <typename Done>
bool spinUntil(Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

} // namespace zm::bench
