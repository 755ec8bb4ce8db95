// What the import benchmarks share: the generated ledger and its export
// (generated_ledger.h, ledger_export.h), databases opened with both
// connections awake, a fresh profile that holds the generated ledger's
// currencies, copies of a file for passes that change it, the best-of-three
// loop for passes whose state is prepared untimed, and the rise of the
// resident set's high-water mark over a measured step.
#pragma once

#include "writer_cache.h"
#include "bench_support.h"
#include "generated_ledger.h"
#include "ledger_export.h"
#include "process_child.h"

#include "data/db/database.h"

#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace zm::bench {

// The folder of the import benchmarks' own files, in memory-backed storage.
inline QTemporaryDir& importWorkDir()
{
    static QTemporaryDir dir{benchDirBase()};
    return dir;
}

// An opened database with both connections awake.
inline std::shared_ptr<db::AppDatabase> openAwake(const QString& path)
{
    auto database = db::openDatabaseFile(path);
    block(database->read([](db::Connection& c) { return c.select(QStringLiteral("SELECT 1")).size(); }));
    block(database->write([](db::Connection& c) { return c.select(QStringLiteral("SELECT 1")).size(); }));
    applyWriterCacheOverride(database);
    return database;
}

// A fresh profile's database: created and seeded, then given the
// generated ledger's currencies and rates (its foreign-currency rows need
// them, or a commit refuses the whole file), closed.
inline const QString& freshProfileFile()
{
    static const QString path = [] {
        const QString p = importWorkDir().filePath(QStringLiteral("fresh.sqlite"));
        auto database = openAwake(p);
        block(database->close());
        sqlite3* raw = nullptr;
        sqlite3_open(QFile::encodeName(p).constData(), &raw);
        sqlite3_stmt* attach = nullptr;
        sqlite3_prepare_v2(raw, "ATTACH DATABASE ?1 AS generated", -1, &attach, nullptr);
        const QByteArray generated = QFile::encodeName(generatedLedgerFile());
        sqlite3_bind_text(attach, 1, generated.constData(), int(generated.size()), SQLITE_TRANSIENT);
        sqlite3_step(attach);
        sqlite3_finalize(attach);
        if (sqlite3_exec(raw,
                         "INSERT OR REPLACE INTO currency SELECT * FROM generated.currency; DETACH DATABASE generated;",
                         nullptr, nullptr, nullptr)
            != SQLITE_OK)
            std::fprintf(stderr, "the ledger's currencies were not copied: %s\n", sqlite3_errmsg(raw));
        sqlite3_close(raw);
        return p;
    }();
    return path;
}

// A copy of `file`; a transient copy replaces the previous transient one
// (closed by then), so the passes do not fill the memory-backed folder.
inline QString copyOf(const QString& file, bool transient = true)
{
    static int n = 0;
    static QString previous;
    if (transient && !previous.isEmpty()) {
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(previous + QLatin1String(suffix));
    }
    const QString to = importWorkDir().filePath(QStringLiteral("copy%1.sqlite").arg(++n));
    QFile::copy(file, to);
    if (transient)
        previous = to;
    return to;
}

// Times passes that need fresh state: `prepare` runs untimed and returns
// the pass, which is timed and returns how many rows it produced; the
// fastest of three is the iteration's time (timeBestOfFresh). A pass that
// produces other than `expectedRows` rows fails the run. Register the
// benchmark with UseManualTime().
template <typename Prepare>
void timeBestOfPrepared(benchmark::State& state, Prepare&& prepare, size_t expectedRows)
{
    timeBestOfFresh(state, [&] {
        auto pass = prepare();
        const auto start = std::chrono::steady_clock::now();
        const size_t rows = pass();
        const double seconds = secondsSince(start);
        if (rows != expectedRows)
            state.SkipWithError("wrong row count");
        return seconds;
    });
}

// How far the resident set's high-water mark rose above the resident set
// while `step` ran, in bytes.
template <typename Step>
qint64 peakRiseOf(Step&& step)
{
    resetPeak();
    const qint64 before = statusBytes("VmRSS");
    step();
    return statusBytes("VmHWM") - before;
}

} // namespace zm::bench
