// Reading rows through the table layer against raw SQLite on the calling
// thread, over a file of 100,000 generated records (each iteration reports
// the best of three passes):
//  - every column of every record into `LedgerRecord` through the layer
//    (ours) versus a raw prepared-statement loop that fills the same struct
//    (baseline);
//  - the eight columns a balance or trend rule needs into a small struct
//    through a ColumnSubset (ours) versus a raw loop filling the same struct.
#include "bench_support.h"
#include "raw_records.h"

#include "data/db/column_subset.h"
#include "data/db/connection.h"
#include "data/db/database.h"
#include "data/db/tables/record_table.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <optional>

namespace {

using namespace zm::db;

// Used both as the number of rows written and as the count given to timeBestOf, so one change
// keeps the file and the measurements in step.
constexpr int kRecords = 100000;

// Gives a template for QTemporaryDir, which replaces the XXXXXX with random characters.
QString benchDirBase()
{
    // On Linux /dev/shm is memory-backed, so disk speed stays out of the figures where it exists;
    // elsewhere the usual temp directory serves.
    return QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/zm_rows_XXXXXX")
                                                     : QDir::tempPath() + QStringLiteral("/zm_rows_XXXXXX");
}

// Takes the task by value so that the coroutine frame owns it across the suspension. The result of
// the await is dropped, which lets one driver serve any T. The flag is set last, after the awaited
// work has finished.
template <typename T>
QCoro::Task<> driveVoid(QCoro::Task<T> task, bool* done)
{
    co_await std::move(task);
    *done = true;
}

// Runs a task to its end from plain code by turning the Qt event loop on this thread, so a
// QCoreApplication must exist by then.
template <typename T>
void blockOn(QCoro::Task<T> task)
{
    // The driver writes to this local through a pointer; the function stays in its loop until the
    // flag is set, so the pointer remains valid.
    bool done = false;
    auto driver = driveVoid(std::move(task), &done);
    // WaitForMoreEvents sleeps until something arrives instead of spinning. A task that completes
    // without suspending has set the flag already, and the loop is skipped.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// One generated record: a mix of expenses, incomes and transfers over four
// years, some with a remark, a discount or side data, as a ledger holds them.
RecordsCompanion generatedRecord(int i)
{
    // The test for 2 comes first, so i = 20, divisible by both 10 and 4, gets 2. Over any 20
    // consecutive values this gives 2 twos, 4 ones and 14 zeros.
    const qint64 type = i % 10 == 0 ? 2 : (i % 4 == 0 ? 1 : 0);
    // Only the id is random; the other fields follow from i. Type 2 fills the from/to pair and
    // sets the category and asset to -1, the other types do the reverse. As type 2 needs i % 10 ==
    // 0, its pair is 1 to 2 each time. The largest product, 99999 * 7919, still fits an int, and
    // the time step of 1,260,000 ms is 21 minutes, about four years in total.
    RecordsCompanion r{.recordId = QUuid::createUuid().toString(QUuid::WithoutBraces),
                       .type = type,
                       .moneyMinor = BigInt(100 + (i * 7919) % 500000),
                       .remark = i % 3 == 0 ? QStringLiteral("午餐 %1").arg(i) : QString(),
                       .recordTime = qint64(1600000000000) + qint64(i) * 1260000,
                       .recordCatId = type == 2 ? qint64(-1) : qint64(1 + i % 16),
                       .assetId = type == 2 ? qint64(-1) : qint64(1 + i % 5),
                       .fromAssetId = type == 2 ? qint64(1 + i % 5) : qint64(-1),
                       .toAssetId = type == 2 ? qint64(1 + (i + 1) % 5) : qint64(-1),
                       .accountBookId = qint64(1 + i % 2),
                       .excludeBudget = i % 17 == 0,
                       .excludeExIn = i % 23 == 0};
    if (i % 11 == 0)
        r.discountMinor = std::optional<BigInt>(BigInt(50));
    if (i % 7 == 0)
        r.extraInfo = std::optional<QString>(QStringLiteral("{\"tags\":[\"出差\"],\"merchant\":\"便利店\"}"));
    // Five seconds after recordTime, so the two time columns hold different values.
    r.createDate = std::optional<qint64>(qint64(1600000000000) + qint64(i) * 1260000 + 5000);
    return r;
}

// A created database file holding kRecords generated records.
struct RecordFile {
    // Must stay above path, whose initializer calls dir.filePath; members are initialized in
    // declaration order. Its destructor deletes the directory with the database in it.
    QTemporaryDir dir{benchDirBase()};
    QString path = dir.filePath(QStringLiteral("rows.sqlite"));

    RecordFile()
    {
        std::shared_ptr<AppDatabase> db = openDatabaseFile(path);
        // All inserts go through one write call, and blockOn returns only when it is done.
        blockOn(db->write([](Connection& c) {
            const RecordsTable records;
            for (int i = 0; i < kRecords; ++i)
                c.insert(records, generatedRecord(i));
        }));
        // Waits for the close, so the connections that the benchmarks open later find a finished
        // file.
        blockOn(db->close());
    }
};

RecordFile& recordFile()
{
    // Built on the first call and then shared by the four benchmarks. That call comes from
    // openLayer or openRaw, ahead of the timed passes, so generating the rows is not measured.
    static RecordFile file;
    return file;
}

// A layer connection on the file (no open hook: the file is created already).
std::unique_ptr<Connection> openLayer()
{
    auto c = std::make_unique<Connection>(recordFile().path, nullptr, nullptr);
    // Asked for here so that opening is not left to the first timed select.
    c->ensureOpen();
    return c;
}

// The caller owns the handle and has to close it after finalizing its statements.
sqlite3* openRaw()
{
    sqlite3* raw = nullptr;
    // NOMUTEX drops SQLite's per-connection locking, which is fine as long as one thread uses the
    // handle.
    sqlite3_open_v2(QFile::encodeName(recordFile().path).constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                    nullptr);
    return raw;
}

// ---- every column into LedgerRecord ---------------------------------------------

void readRecordsOurs(benchmark::State& state)
{
    auto c = openLayer();
    const RecordsTable records;
    zm::bench::timeBestOf(
        state,
        [&] {
            // The vector is created inside the pass, so its allocation and growth count as part of
            // the read.
            std::vector<LedgerRecord> rows = c->selectRows(records);
            benchmark::DoNotOptimize(rows.data());
            return rows.size();
        },
        kRecords);
}
// With UseManualTime the library reports the time set by the benchmark instead of its own clock,
// which is what allows a best-of-three figure.
BENCHMARK(readRecordsOurs)->Name("readRecords100k/ours")->Unit(benchmark::kMillisecond)->UseManualTime();

void readRecordsBaseline(benchmark::State& state)
{
    sqlite3* raw = openRaw();
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = QByteArray("SELECT ") + zm::bench::kRawRecordColumns + " FROM record";
    // Prepared once, outside the passes, so the baseline measures stepping and copying but no SQL
    // parsing. PERSISTENT tells SQLite that the statement will be reused.
    sqlite3_prepare_v3(raw, sql.constData(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    zm::bench::timeBestOf(
        state,
        [&] {
            std::vector<LedgerRecord> rows = zm::bench::stepRawRecords(st);
            benchmark::DoNotOptimize(rows.data());
            return rows.size();
        },
        kRecords);
    // Finalize comes first: sqlite3_close_v2 keeps a connection alive while it still has
    // statements.
    sqlite3_finalize(st);
    sqlite3_close_v2(raw);
}
BENCHMARK(readRecordsBaseline)->Name("readRecords100k/baseline")->Unit(benchmark::kMillisecond)->UseManualTime();

// ---- the columns of a balance rule into a small struct ---------------------------

struct BalanceEntry {
    qint64 type = 0;
    qint64 moneyMinor = 0;
    // Optional, so that a NULL discount stays distinct from a discount of 0.
    std::optional<qint64> discountMinor;
    qint64 recordTime = 0;
    qint64 assetId = 0;
    qint64 fromAssetId = 0;
    qint64 toAssetId = 0;
    bool excludeExIn = false;
};

using BalanceRead = ColumnSubset<RecordsTable, BalanceEntry, Pick<RecordsTable::k_type, &BalanceEntry::type>,
                                 Pick<RecordsTable::k_moneyMinor, &BalanceEntry::moneyMinor>,
                                 Pick<RecordsTable::k_discountMinor, &BalanceEntry::discountMinor>,
                                 Pick<RecordsTable::k_recordTime, &BalanceEntry::recordTime>,
                                 Pick<RecordsTable::k_assetId, &BalanceEntry::assetId>,
                                 Pick<RecordsTable::k_fromAssetId, &BalanceEntry::fromAssetId>,
                                 Pick<RecordsTable::k_toAssetId, &BalanceEntry::toAssetId>,
                                 Pick<RecordsTable::k_excludeExIn, &BalanceEntry::excludeExIn>>;

void readSubsetOurs(benchmark::State& state)
{
    auto c = openLayer();
    zm::bench::timeBestOf(
        state,
        [&] {
            std::vector<BalanceEntry> rows = BalanceRead::select(*c);
            benchmark::DoNotOptimize(rows.data());
            return rows.size();
        },
        kRecords);
}
BENCHMARK(readSubsetOurs)->Name("readBalanceColumns100k/ours")->Unit(benchmark::kMillisecond)->UseManualTime();

void readSubsetBaseline(benchmark::State& state)
{
    sqlite3* raw = openRaw();
    sqlite3_stmt* st = nullptr;
    // The order of this column list fixes the indexes 0 to 7 read below; change both together.
    sqlite3_prepare_v3(raw,
                       "SELECT type, money_minor, discount_minor, record_time, asset_id, from_asset_id, to_asset_id, "
                       "exclude_ex_in FROM record",
                       -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    zm::bench::timeBestOf(
        state,
        [&] {
            std::vector<BalanceEntry> rows;
            while (sqlite3_step(st) == SQLITE_ROW) {
                // The reference is good only until the next emplace_back, which may move the
                // elements, so it is not kept beyond one row.
                BalanceEntry& e = rows.emplace_back();
                e.type = sqlite3_column_int64(st, 0);
                e.moneyMinor = sqlite3_column_int64(st, 1);
                // sqlite3_column_int64 would turn NULL into 0, hence the helper for this column.
                e.discountMinor = zm::bench::rawOptionalInt(st, 2);
                e.recordTime = sqlite3_column_int64(st, 3);
                e.assetId = sqlite3_column_int64(st, 4);
                e.fromAssetId = sqlite3_column_int64(st, 5);
                e.toAssetId = sqlite3_column_int64(st, 6);
                e.excludeExIn = sqlite3_column_int64(st, 7) != 0;
            }
            // Rewinds the statement for the next pass and ends the read it held open.
            sqlite3_reset(st);
            benchmark::DoNotOptimize(rows.data());
            return rows.size();
        },
        kRecords);
    sqlite3_finalize(st);
    sqlite3_close_v2(raw);
}
BENCHMARK(readSubsetBaseline)->Name("readBalanceColumns100k/baseline")->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

ZM_BENCH_MAIN()
