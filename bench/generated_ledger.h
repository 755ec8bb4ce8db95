// The shared generated ledger of the benchmarks: 100,000 records over five
// years from the ledger generator's default seed, written once per process
// into memory-backed storage, its WAL folded into the main file so that one
// file (or one copy of it) carries everything.
#pragma once

#include "bench_async.h"

#include "data/ledger/ledger_generator.h"

#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace zm::bench {

inline constexpr int kGeneratedRecords = 100000;

inline const QString& generatedLedgerFile()
{
    static QTemporaryDir dir{benchDirBase()};
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("template.sqlite"));
        ledger::LedgerGeneratorOptions options;
        options.records = kGeneratedRecords;
        ledger::generateLedgerFile(p, options);
        sqlite3* raw = nullptr;
        sqlite3_open(QFile::encodeName(p).constData(), &raw);
        sqlite3_exec(raw, "PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
        return p;
    }();
    return path;
}

} // namespace zm::bench
