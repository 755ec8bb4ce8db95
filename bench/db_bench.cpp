// The database spine against raw SQLite on the calling thread:
//  - reads beside a running 50,000-row write transaction against the same
//    reads on an idle database, and the bare hand-off of an empty unit;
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
#include "data/db/tables/record_table.h"
#include "data/command/command_journal.h"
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

QString keyOf(int i) { return QStringLiteral("bench_key_%1").arg(i); }

// A created database with kKeys preference rows.
struct Fixture {
    QTemporaryDir dir{benchDirBase()};
    QString path = dir.filePath(QStringLiteral("bench.sqlite"));
    std::shared_ptr<AppDatabase> db = openDatabaseFile(path);

    Fixture()
    {
        blockVoid(db->write([](Connection& c) {
            for (int i = 0; i < kKeys; ++i)
                writePreference(c, PreferenceKey::unregistered(keyOf(i)), QStringLiteral("{\"value\":%1}").arg(i));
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
        auto value =
            block(f.db->read([key](Connection& c) { return readPreference(c, PreferenceKey::unregistered(key)); }));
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
        blockVoid(f.db->write([key, id](Connection& c) {
            writePreference(c, PreferenceKey::unregistered(key), id);
            zm::insertWriteCommand(c, id, QStringLiteral("hash"), key, 1);
        }));
    }
}
BENCHMARK(upsertJournalOurs)->Name("upsertWithJournal/ours")->UseRealTime();

void upsertJournalBaseline(benchmark::State& state)
{
    Fixture f;
    sqlite3* raw = openRaw(f.path);
    sqlite3_stmt* upsert = prepareRaw(raw,
                                      "INSERT INTO \"zm_preference\" (\"key\", \"value\") VALUES (?1, ?2) "
                                      "ON CONFLICT (\"key\") DO UPDATE SET \"value\" = \"excluded\".\"value\"");
    sqlite3_stmt* journal = prepareRaw(raw,
                                       "INSERT INTO \"zm_write_command\" (\"command_id\", \"payload_hash\", "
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
        blockVoid(f->db->write([&ids](Connection& c) {
            const RecordsTable records;
            for (int i = 0; i < kRows; ++i) {
                c.insert(records,
                         RecordsCompanion{.recordId = ids[static_cast<size_t>(i)],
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
        sqlite3_stmt* st = prepareRaw(raw,
                                      "INSERT INTO \"record\" (\"record_id\", \"type\", \"money_minor\", "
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

// ---- reads while a long write runs -------------------------------------------------
//
// A file with 24 months of records. "ours" reads while a write unit that
// inserts (or replaces) 50,000 rows in one transaction runs again and again;
// "baseline" is the same read on the idle database. Reads go to the reader
// connection, so they do not wait for the write.

constexpr int kHistoryRecords = 24000;
constexpr int kBulkRows = 50000;
constexpr qint64 kDayMs = 86400000;
const qint64 kHistoryStart = 1672531200000; // 2023-01-01T00:00:00Z

struct HistoryFixture {
    QTemporaryDir dir{benchDirBase()};
    QString path = dir.filePath(QStringLiteral("history.sqlite"));
    std::shared_ptr<AppDatabase> db = openDatabaseFile(path);

    HistoryFixture()
    {
        blockVoid(db->write([](Connection& c) {
            const RecordsTable records;
            for (int i = 0; i < kHistoryRecords; ++i) {
                c.insert(records,
                         RecordsCompanion{.recordId = QStringLiteral("h-%1").arg(i),
                                          .type = 0,
                                          .moneyMinor = BigInt(100 + i % 5000),
                                          .recordTime = kHistoryStart + qint64(i) * (730 * kDayMs / kHistoryRecords),
                                          .accountBookId = 1});
            }
            for (int i = 0; i < kKeys; ++i)
                writePreference(c, PreferenceKey::unregistered(keyOf(i)), QStringLiteral("{\"value\":%1}").arg(i));
        }));
    }
    ~HistoryFixture() { blockVoid(db->close()); }
};

// Writes 50,000 rows in one transaction, again and again, until told to stop.
QCoro::Task<> keepWriting(std::shared_ptr<AppDatabase> db, std::shared_ptr<bool> stop, std::shared_ptr<int> rounds)
{
    while (!*stop) {
        auto bulk = [](Connection& c) {
            const RecordsTable records;
            for (int i = 0; i < kBulkRows; ++i) {
                c.insert(records,
                         RecordsCompanion{.recordId = QStringLiteral("bulk-%1").arg(i),
                                          .type = 1,
                                          .moneyMinor = BigInt(1000 + i),
                                          .recordTime = kHistoryStart + qint64(i) * 1000,
                                          .accountBookId = 2},
                         InsertMode::insertOrReplace);
            }
        };
        QCoro::Task<> writing = db->write(bulk);
        co_await std::move(writing);
        ++*rounds;
    }
}

// Runs `read` once per iteration; with `whileWriting`, 50,000-row write
// transactions run one after another meanwhile ("writeRounds" counts them).
template <typename Read>
void readBesideWrites(benchmark::State& state, bool whileWriting, Read read)
{
    HistoryFixture f;
    auto stop = std::make_shared<bool>(false);
    auto rounds = std::make_shared<int>(0);
    std::optional<QCoro::Task<>> writer;
    if (whileWriting) {
        writer.emplace(keepWriting(f.db, stop, rounds));
        // Let the first write start on the writer thread.
        QCoreApplication::processEvents();
    }
    int i = 0;
    for (auto _ : state)
        read(f, i++);
    *stop = true;
    if (writer)
        blockVoid(std::move(*writer));
    state.counters["writeRounds"] = *rounds;
}

// One preference by its key.
void pointReadOnce(HistoryFixture& f, int i)
{
    const QString key = keyOf(i % kKeys);
    auto value =
        block(f.db->read([key](Connection& c) { return readPreference(c, PreferenceKey::unregistered(key)); }));
    benchmark::DoNotOptimize(value);
}
void pointReadIdle(benchmark::State& state) { readBesideWrites(state, false, pointReadOnce); }
void pointReadWhileWriting(benchmark::State& state) { readBesideWrites(state, true, pointReadOnce); }
BENCHMARK(pointReadWhileWriting)->Name("pointReadBesideBulkWrite/ours")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(pointReadIdle)->Name("pointReadBesideBulkWrite/baseline")->UseRealTime()->Unit(benchmark::kMicrosecond);

// The records of one month of book 1, newest first, mapped to rows.
size_t monthQuery(HistoryFixture& f, int i)
{
    const qint64 start = kHistoryStart + qint64(i % 24) * 30 * kDayMs;
    return block(f.db->read([start](Connection& c) {
        return c
            .selectRows(RecordsTable(),
                        QStringLiteral("WHERE account_book_id = 1 AND record_time >= ?1 AND record_time < ?2 "
                                       "ORDER BY record_time DESC"),
                        {start, start + 30 * kDayMs})
            .size();
    }));
}
void monthQueryIdle(benchmark::State& state)
{
    readBesideWrites(state, false, [](HistoryFixture& f, int i) { benchmark::DoNotOptimize(monthQuery(f, i)); });
}
void monthQueryWhileWriting(benchmark::State& state)
{
    readBesideWrites(state, true, [](HistoryFixture& f, int i) { benchmark::DoNotOptimize(monthQuery(f, i)); });
}
BENCHMARK(monthQueryWhileWriting)->Name("monthQueryBesideBulkWrite/ours")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(monthQueryIdle)->Name("monthQueryBesideBulkWrite/baseline")->UseRealTime()->Unit(benchmark::kMillisecond);

// ---- the hand-off alone --------------------------------------------------------
//
// A unit with an empty body through the reader thread against calling the
// same empty body on the spot: the cost of two thread wake-ups and the trip
// back through the event loop.

void emptyUnitOurs(benchmark::State& state)
{
    Fixture f;
    for (auto _ : state) {
        int v = block(f.db->read([](Connection&) { return 1; }));
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(emptyUnitOurs)->Name("emptyUnit/ours")->UseRealTime()->Unit(benchmark::kMicrosecond);

void emptyUnitBaseline(benchmark::State& state)
{
    Fixture f;
    sqlite3* raw = openRaw(f.path);
    sqlite3_stmt* begin = prepareRaw(raw, "BEGIN");
    sqlite3_stmt* commit = prepareRaw(raw, "COMMIT");
    for (auto _ : state) {
        // The read transaction every read unit runs in, on a raw handle.
        sqlite3_step(begin);
        sqlite3_reset(begin);
        sqlite3_step(commit);
        sqlite3_reset(commit);
    }
    sqlite3_finalize(begin);
    sqlite3_finalize(commit);
    sqlite3_close_v2(raw);
}
BENCHMARK(emptyUnitBaseline)->Name("emptyUnit/baseline")->UseRealTime()->Unit(benchmark::kMicrosecond);

// ---- classifying one statement -------------------------------------------------

const QString kStatement =
    QStringLiteral("INSERT INTO zm_write_command (command_id, payload_hash, result_id, committed_at) "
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
