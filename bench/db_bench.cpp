// The database spine against raw SQLite on the calling thread:
//  - a point read, and a one-row upsert plus its journal row in one
//    transaction, each as one unit through the worker (ours) versus the same
//    statements on a raw handle in the calling thread (baseline); the
//    difference is the per-unit overhead of the worker round trip;
//  - 100,000 records inserted in one transaction through the table layer
//    versus a raw prepared-statement loop;
//  - classifying one statement for write tracking versus one plain
//    regular-expression match over the same text.
#include "bench_async.h"
#include "bench_support.h"

#include "data/db/database.h"
#include "data/db/preferences.h"
#include "data/db/write_commands.h"
#include "data/db/write_tracking.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

#include <sqlite3.h>

#include <optional>

namespace {

using zm::bench::benchDirBase;
using zm::bench::block;
using zm::bench::blockVoid;

using namespace zm::db;

constexpr int kKeys = 1000;

QString keyOf(int i)
{
    return QStringLiteral("bench_key_%1").arg(i);
}

// A created database with kKeys preference rows.
struct Fixture {
    QTemporaryDir dir{benchDirBase()};
    QString path = dir.filePath(QStringLiteral("bench.sqlite"));
    std::shared_ptr<AppDatabase> db = openDatabaseFile(path);

    Fixture()
    {
        blockVoid(db->transaction([](Connection& c) {
            for (int i = 0; i < kKeys; ++i)
                writePreference(c, keyOf(i), QStringLiteral("{\"value\":%1}").arg(i));
        }));
    }
    ~Fixture() { blockVoid(db->close()); }
};

sqlite3* openRaw(const QString& path)
{
    sqlite3* raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_exec(raw, "PRAGMA busy_timeout = 5000; PRAGMA journal_mode = WAL;", nullptr, nullptr, nullptr);
    return raw;
}

sqlite3_stmt* prepareRaw(sqlite3* raw, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v3(raw, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    return st;
}

void bindText(sqlite3_stmt* st, int i, const QString& s)
{
    sqlite3_bind_text16(st, i, s.utf16(), static_cast<int>(s.size() * 2), SQLITE_STATIC);
}

// ---- point read ---------------------------------------------------------------

void pointReadOurs(benchmark::State& state)
{
    Fixture f;
    int i = 0;
    for (auto _ : state) {
        const QString key = keyOf(i++ % kKeys);
        auto value = block(f.db->run([key](Connection& c) { return readPreference(c, key); }));
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(pointReadOurs)->Name("pointRead/ours")->UseRealTime();

void pointReadBaseline(benchmark::State& state)
{
    Fixture f;
    sqlite3* raw = openRaw(f.path);
    sqlite3_stmt* st = prepareRaw(raw, "SELECT * FROM \"zm_preference\" WHERE key = ?1");
    int i = 0;
    for (auto _ : state) {
        const QString key = keyOf(i++ % kKeys);
        bindText(st, 1, key);
        std::optional<QString> value;
        if (sqlite3_step(st) == SQLITE_ROW)
            value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)),
                                      sqlite3_column_bytes(st, 1));
        sqlite3_reset(st);
        benchmark::DoNotOptimize(value);
    }
    sqlite3_finalize(st);
    sqlite3_close_v2(raw);
}
BENCHMARK(pointReadBaseline)->Name("pointRead/baseline")->UseRealTime();

// ---- upsert plus journal row in one transaction ------------------------------

void upsertJournalOurs(benchmark::State& state)
{
    Fixture f;
    int i = 0;
    for (auto _ : state) {
        const QString key = keyOf(i % kKeys);
        const QString id = QStringLiteral("ours-%1").arg(i++);
        blockVoid(f.db->transaction([key, id](Connection& c) {
            writePreference(c, key, id);
            insertWriteCommand(c, id, QStringLiteral("hash"), key, 1);
        }));
    }
}
BENCHMARK(upsertJournalOurs)->Name("upsertWithJournal/ours")->UseRealTime();

void upsertJournalBaseline(benchmark::State& state)
{
    Fixture f;
    sqlite3* raw = openRaw(f.path);
    sqlite3_stmt* upsert = prepareRaw(raw, "INSERT INTO \"zm_preference\" (\"key\", \"value\") VALUES (?1, ?2) "
                                           "ON CONFLICT (\"key\") DO UPDATE SET \"value\" = \"excluded\".\"value\"");
    sqlite3_stmt* journal = prepareRaw(raw, "INSERT INTO \"zm_write_command\" (\"command_id\", \"payload_hash\", "
                                            "\"result_id\", \"committed_at\") VALUES (?1, ?2, ?3, ?4)");
    const QString hash = QStringLiteral("hash");
    int i = 0;
    for (auto _ : state) {
        const QString key = keyOf(i % kKeys);
        const QString id = QStringLiteral("base-%1").arg(i++);
        sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        bindText(upsert, 1, key);
        bindText(upsert, 2, id);
        sqlite3_step(upsert);
        sqlite3_reset(upsert);
        bindText(journal, 1, id);
        bindText(journal, 2, hash);
        bindText(journal, 3, key);
        sqlite3_bind_int64(journal, 4, 1);
        sqlite3_step(journal);
        sqlite3_reset(journal);
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(upsert);
    sqlite3_finalize(journal);
    sqlite3_close_v2(raw);
}
BENCHMARK(upsertJournalBaseline)->Name("upsertWithJournal/baseline")->UseRealTime();

// ---- 100,000 rows in one transaction ----------------------------------------------

constexpr int kRows = 100000;

std::vector<QString> recordIds()
{
    std::vector<QString> ids;
    ids.reserve(kRows);
    for (int i = 0; i < kRows; ++i)
        ids.push_back(QUuid::createUuid().toString(QUuid::WithoutBraces));
    return ids;
}

void bulkInsertOurs(benchmark::State& state)
{
    const std::vector<QString> ids = recordIds();
    for (auto _ : state) {
        state.PauseTiming();
        auto f = std::make_unique<Fixture>();
        state.ResumeTiming();
        blockVoid(f->db->transaction([&ids](Connection& c) {
            const RecordsTable records;
            for (int i = 0; i < kRows; ++i) {
                c.insert(records, RecordsCompanion{.recordId = ids[static_cast<size_t>(i)],
                                                   .type = 0,
                                                   .moneyMinor = BigInt(1000 + i),
                                                   .recordTime = qint64(1700000000000) + i,
                                                   .accountBookId = 1});
            }
        }));
        state.PauseTiming();
        f.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(bulkInsertOurs)->Name("insert100k/ours")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void bulkInsertBaseline(benchmark::State& state)
{
    const std::vector<QString> ids = recordIds();
    for (auto _ : state) {
        state.PauseTiming();
        auto f = std::make_unique<Fixture>();
        sqlite3* raw = openRaw(f->path);
        state.ResumeTiming();
        sqlite3_stmt* st = prepareRaw(raw, "INSERT INTO \"record\" (\"record_id\", \"type\", \"money_minor\", "
                                           "\"record_time\", \"account_book_id\") VALUES (?1, ?2, ?3, ?4, ?5)");
        sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int i = 0; i < kRows; ++i) {
            bindText(st, 1, ids[static_cast<size_t>(i)]);
            sqlite3_bind_int64(st, 2, 0);
            sqlite3_bind_int64(st, 3, 1000 + i);
            sqlite3_bind_int64(st, 4, qint64(1700000000000) + i);
            sqlite3_bind_int64(st, 5, 1);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_finalize(st);
        state.PauseTiming();
        sqlite3_close_v2(raw);
        f.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(bulkInsertBaseline)->Name("insert100k/baseline")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// ---- classifying one statement -------------------------------------------------

const QString kStatement = QStringLiteral(
    "INSERT INTO zm_write_command (command_id, payload_hash, result_id, committed_at) "
    "SELECT ?1, ?2, record_id, ?3 FROM record WHERE account_book_id = ?4 "
    "ON CONFLICT(command_id) DO UPDATE SET result_id = excluded.result_id");

void classifyOurs(benchmark::State& state)
{
    for (auto _ : state) {
        bool business = isBusinessCustomOrReturningWrite(kStatement);
        benchmark::DoNotOptimize(business);
    }
}
BENCHMARK(classifyOurs)->Name("classifyStatement/ours");

void classifyBaseline(benchmark::State& state)
{
    static const QRegularExpression re(QStringLiteral("\\bFROM\\s+\"?([a-z0-9_]+)\"?"),
                                       QRegularExpression::CaseInsensitiveOption);
    for (auto _ : state) {
        bool match = re.match(kStatement).hasMatch();
        benchmark::DoNotOptimize(match);
    }
}
BENCHMARK(classifyBaseline)->Name("classifyStatement/baseline");

} // namespace

ZM_BENCH_MAIN()
