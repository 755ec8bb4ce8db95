// The record read repositories on a generated ledger of 100,000 records over
// five years, each measured from subscribing to a live read until its first
// result is back on the UI loop (ours) against the bare SQL that reads the
// same rows into the same LedgerRecord struct on the calling thread
// (baseline). Each iteration reports the best of three passes (the machine
// is shared). Targets: one month of the home record list ≤ 20 ms, a search
// page without amount bounds ≤ 50 ms, with amount bounds ≤ 300 ms.
#include "bench_support.h"
#include "generated_ledger.h"
#include "raw_records.h"

#include "bench_async.h"
#include "data/db/database.h"
#include "data/ledger/ledger_queries.h"
#include "data/search/search_queries.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <functional>

namespace {

using namespace zm;
using Records = std::vector<db::LedgerRecord>;

const QString& ledgerFile() { return bench::generatedLedgerFile(); }

std::shared_ptr<db::AppDatabase> openLedger()
{
    auto database = db::openDatabaseFile(ledgerFile());
    bench::block(database->read([](db::Connection& c) { return c.select(QStringLiteral("SELECT 1")).size(); }));
    return database;
}

// Subscribes, waits for the first result on the UI loop, unsubscribes.
template <typename Subscribe>
size_t firstEmission(Subscribe subscribe)
{
    std::optional<size_t> rows;
    auto sub = subscribe([&](Records r) { rows = r.size(); });
    while (!rows)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return *rows;
}

// The bare statement on a raw handle of the same file.
struct RawQuery {
    sqlite3* raw = nullptr;
    sqlite3_stmt* st = nullptr;

    RawQuery(const QByteArray& tail, const std::function<void(sqlite3_stmt*)>& bind)
    {
        sqlite3_open_v2(QFile::encodeName(ledgerFile()).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
        const QByteArray sql = QByteArray("SELECT ") + bench::kRawRecordColumns + " FROM record " + tail;
        sqlite3_prepare_v3(raw, sql.constData(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
        bind(st);
    }
    ~RawQuery()
    {
        sqlite3_finalize(st);
        sqlite3_close_v2(raw);
    }
    size_t run() { return bench::stepRawRecords(st).size(); }
};

// The last calendar month of the ledger (December 2025, local time).
qint64 monthStart() { return QDate(2025, 12, 1).startOfDay().toMSecsSinceEpoch(); }
qint64 monthEnd() { return QDate(2026, 1, 1).startOfDay().toMSecsSinceEpoch() - 1; }

size_t baselineCount(const QByteArray& tail, const std::function<void(sqlite3_stmt*)>& bind)
{
    RawQuery q(tail, bind);
    return q.run();
}

// ---- one month of the home record list ----------------------------------------------

const QByteArray kMonthTail = "WHERE account_book_id = 1 AND record_time BETWEEN ?1 AND ?2 AND type <> 15 AND "
                              "type <> 4 ORDER BY record_time DESC, create_date DESC, record_id DESC";
void bindMonth(sqlite3_stmt* st)
{
    sqlite3_bind_int64(st, 1, monthStart());
    sqlite3_bind_int64(st, 2, monthEnd());
}

void monthOurs(benchmark::State& state)
{
    auto database = openLedger();
    ledger::LedgerQueries queries(database);
    const size_t expected = baselineCount(kMonthTail, bindMonth);
    bench::timeBestOf(
        state,
        [&] {
            return firstEmission(
                [&](auto onResult) { return queries.watchRecords(1, monthStart(), monthEnd(), false, onResult); });
        },
        expected);
    bench::blockVoid(database->close());
}
BENCHMARK(monthOurs)->Name("watchRecordsMonth/ours")->Unit(benchmark::kMillisecond)->UseManualTime();

void monthBaseline(benchmark::State& state)
{
    RawQuery q(kMonthTail, bindMonth);
    const size_t expected = baselineCount(kMonthTail, bindMonth);
    bench::timeBestOf(
        state, [&] { return q.run(); }, expected);
}
BENCHMARK(monthBaseline)->Name("watchRecordsMonth/baseline")->Unit(benchmark::kMillisecond)->UseManualTime();

// ---- search pages -------------------------------------------------------------------

void searchOurs(benchmark::State& state, const search::SearchFilter& filter, size_t expected)
{
    auto database = openLedger();
    search::SearchQueries queries(database);
    bench::timeBestOf(
        state, [&] { return firstEmission([&](auto onResult) { return queries.watchRecords(filter, onResult); }); },
        expected);
    bench::blockVoid(database->close());
}

// The first page of the book: the newest 50 records through the index.
const QByteArray kNewestTail = "WHERE account_book_id = 1 AND type <> 15 "
                               "ORDER BY record_time DESC, create_date DESC, record_id DESC LIMIT 50";
void bindNothing(sqlite3_stmt*) {}

void newestOurs(benchmark::State& state) { searchOurs(state, search::SearchFilter{}, 50); }
BENCHMARK(newestOurs)->Name("searchPageNewest/ours")->Unit(benchmark::kMillisecond)->UseManualTime();

void newestBaseline(benchmark::State& state)
{
    RawQuery q(kNewestTail, bindNothing);
    bench::timeBestOf(
        state, [&] { return q.run(); }, 50);
}
BENCHMARK(newestBaseline)->Name("searchPageNewest/baseline")->Unit(benchmark::kMillisecond)->UseManualTime();

// A keyword page: the remark scan stops after 50 matches.
const QByteArray kKeywordTail = "WHERE account_book_id = 1 AND type <> 15 AND remark LIKE ?1 ESCAPE '\\' "
                                "ORDER BY record_time DESC, create_date DESC, record_id DESC LIMIT 50";
void bindKeyword(sqlite3_stmt* st) { sqlite3_bind_text(st, 1, "%备注 12%", -1, SQLITE_TRANSIENT); }

search::SearchFilter keywordFilter()
{
    search::SearchFilter f;
    f.keyword = QStringLiteral("备注 12");
    return f;
}

void keywordOurs(benchmark::State& state) { searchOurs(state, keywordFilter(), 50); }
BENCHMARK(keywordOurs)->Name("searchPageKeyword/ours")->Unit(benchmark::kMillisecond)->UseManualTime();

void keywordBaseline(benchmark::State& state)
{
    RawQuery q(kKeywordTail, bindKeyword);
    bench::timeBestOf(
        state, [&] { return q.run(); }, 50);
}
BENCHMARK(keywordBaseline)->Name("searchPageKeyword/baseline")->Unit(benchmark::kMillisecond)->UseManualTime();

// A page with an amount bound: every record of the book is read and measured
// in CNY; the baseline reads the same rows (the whole book, newest first).
const QByteArray kBookTail = "WHERE account_book_id = 1 AND type <> 15 "
                             "ORDER BY record_time DESC, create_date DESC, record_id DESC";

search::SearchFilter amountFilter()
{
    search::SearchFilter f;
    f.minBaseMinor = 100000; // 1,000.00 yuan
    return f;
}

void amountOurs(benchmark::State& state) { searchOurs(state, amountFilter(), 50); }
BENCHMARK(amountOurs)->Name("searchPageAmount/ours")->Unit(benchmark::kMillisecond)->UseManualTime();

void amountBaseline(benchmark::State& state)
{
    RawQuery q(kBookTail, bindNothing);
    const size_t expected = baselineCount(kBookTail, bindNothing);
    bench::timeBestOf(
        state, [&] { return q.run(); }, expected);
}
BENCHMARK(amountBaseline)->Name("searchPageAmount/baseline")->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

ZM_BENCH_MAIN()
