// The record lists on a generated ledger of 100,000 records over five years
// (a writable copy of the shared one), each against the bare SQL that reads
// the same rows on the calling thread:
// - homeAfterWrite: the home's watched snapshot of the fullest month of book
//   1 (rows labelled and grouped by day, summary, asset overview, lock set),
//   from a write to one of its records until the new snapshot is on the UI
//   loop; target ≤ 100 ms.
// - lockSet: the record lock set of the home month's list (the batch screen
//   reads the same set for its own list); target ≤ 30 ms.
// - searchKeystroke: what one keystroke in the search field starts, the
//   keyword page and the keyword summary, until both are on the UI loop;
//   target ≤ 100 ms.
// Each iteration reports the best of three passes (the machine is shared).
#include "bench_support.h"
#include "generated_ledger.h"
#include "raw_records.h"

#include "bench_async.h"
#include "data/db/database.h"
#include "data/ledger/ledger_queries.h"
#include "data/search/search_queries.h"
#include "features/home/home_data.h"
#include "data/ledger/record_facts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <functional>

namespace {

using namespace zm;

// A writable copy of the generated ledger, made once per process.
const QString& ledgerCopy()
{
    static QTemporaryDir dir{bench::benchDirBase()};
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("lists.sqlite"));
        QFile::copy(bench::generatedLedgerFile(), p);
        return p;
    }();
    return path;
}

std::shared_ptr<db::AppDatabase> openLedger()
{
    auto database = db::openDatabaseFile(ledgerCopy());
    bench::block(database->read([](db::Connection& c) { return c.select(QStringLiteral("SELECT 1")).size(); }));
    return database;
}

// A raw read-only handle of the copy.
struct RawHandle {
    sqlite3* raw = nullptr;
    RawHandle() { sqlite3_open_v2(QFile::encodeName(ledgerCopy()).constData(), &raw, SQLITE_OPEN_READONLY, nullptr); }
    ~RawHandle() { sqlite3_close_v2(raw); }
    // Steps `sql` (with `bind`) and returns how many rows it gave.
    size_t count(const char* sql, const std::function<void(sqlite3_stmt*)>& bind = {}) const
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(raw, sql, -1, &st, nullptr);
        if (bind)
            bind(st);
        size_t n = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            ++n;
        sqlite3_finalize(st);
        return n;
    }
};

// The calendar month of book 1 with the most records.
struct Month {
    qint64 startMs = 0;
    qint64 endMs = 0;
};
const Month& fullestMonth()
{
    static const Month month = [] {
        RawHandle h;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h.raw,
                           "SELECT strftime('%Y-%m-01', record_time / 1000, 'unixepoch', 'localtime') AS m "
                           "FROM record WHERE account_book_id = 1 GROUP BY m ORDER BY COUNT(*) DESC LIMIT 1",
                           -1, &st, nullptr);
        Month out;
        if (sqlite3_step(st) == SQLITE_ROW) {
            const QDate first = QDate::fromString(bench::rawText(st, 0), Qt::ISODate);
            out.startMs = first.startOfDay().toMSecsSinceEpoch();
            out.endMs = first.addMonths(1).startOfDay().toMSecsSinceEpoch() - 1;
        }
        sqlite3_finalize(st);
        return out;
    }();
    return month;
}

home::HomeQuery homeQuery()
{
    home::HomeQuery q;
    q.bookId = 1;
    q.fromMs = fullestMonth().startMs;
    q.toMs = fullestMonth().endMs;
    return q;
}

const char* const kMonthSql =
    "SELECT record_id, type, sub_type, money_minor, remark, record_time, record_cat_id, "
    "asset_id, from_asset_id, to_asset_id, account_book_id, exclude_budget, exclude_ex_in, "
    "platform_id, period_id, installment, images, rel_info, discount_minor, extra_info, "
    "create_date FROM record WHERE account_book_id = 1 AND record_time BETWEEN ?1 AND ?2 "
    "AND type <> 15 AND type <> 4 ORDER BY record_time DESC, create_date DESC, record_id DESC";

void bindMonth(sqlite3_stmt* st)
{
    sqlite3_bind_int64(st, 1, fullestMonth().startMs);
    sqlite3_bind_int64(st, 2, fullestMonth().endMs);
}

size_t monthBaselinePass(const RawHandle& h)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h.raw, kMonthSql, -1, &st, nullptr);
    bindMonth(st);
    const size_t n = bench::stepRawRecords(st).size();
    sqlite3_finalize(st);
    return n;
}

// ---- the home month after a write -----------------------------------------------------

void homeAfterWriteOurs(benchmark::State& state)
{
    auto database = openLedger();
    const home::HomeQuery q = homeQuery();
    std::optional<size_t> rows;
    int emissions = 0;
    auto watch = ledger::LedgerQueries(database).watchRecordListPage<home::HomeSnapshot>(q, &home::homeSnapshotOf,
                                                                                         [&](home::HomeSnapshot s) {
                                                                                             rows = s.records.size();
                                                                                             ++emissions;
                                                                                         });
    while (emissions == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const size_t expected = *rows;
    // The newest record of the month gets a new remark on every pass.
    const QString target = bench::block(database->read([q](db::Connection& c) {
        QString id;
        c.forEachRow(QStringLiteral("SELECT record_id FROM record WHERE account_book_id = ?1 AND record_time "
                                    "BETWEEN ?2 AND ?3 AND type = 0 ORDER BY record_time DESC LIMIT 1"),
                     {db::SqlValue(q.bookId), db::SqlValue(q.fromMs), db::SqlValue(q.toMs)},
                     [&id](const db::RowCursor& row) { id = row.text(0); });
        return id;
    }));
    int counter = 0;
    bench::timeBestOf(
        state,
        [&] {
            const int before = emissions;
            const QString remark = QStringLiteral("bench %1").arg(++counter);
            bench::block(database->write([target, remark](db::Connection& c) {
                return c.execute(QStringLiteral("UPDATE record SET remark = ?1 WHERE record_id = ?2"),
                                 {db::SqlValue(remark), db::SqlValue(target)});
            }));
            while (emissions == before)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            return *rows;
        },
        expected);
    watch.reset();
    bench::blockVoid(database->close());
}

void homeAfterWriteBaseline(benchmark::State& state)
{
    RawHandle h;
    const size_t expected = monthBaselinePass(h);
    bench::timeBestOf(
        state, [&] { return monthBaselinePass(h); }, expected);
}

// ---- the lock set ---------------------------------------------------------------------

size_t lockSetSize(const ledger::RecordLockSet& s)
{
    return size_t(s.advanceOriginsWithChildren.size() + s.settledAdvanceIds.size() + s.earlySettledInstallments.size()
                  + s.savingsRecordIds.size() + s.fixedDepositRecordIds.size() + s.siblingInstallmentKeys.size());
}

void lockSetOurs(benchmark::State& state)
{
    auto database = openLedger();
    // The lock set of the home month, as the home reads it after its rows.
    const home::HomeQuery q = homeQuery();
    const auto listed = bench::block(database->read(
        [q](db::Connection& c) { return ledger::bookRecordWindow(c, q.bookId, q.fromMs, q.toMs, q.keepAdjustments); }));
    auto pass = [&] {
        return lockSetSize(bench::block(
            database->read([&listed](db::Connection& c) { return ledger::readRecordLockSet(c, listed); })));
    };
    const size_t expected = pass();
    bench::timeBestOf(state, pass, expected);
    bench::blockVoid(database->close());
}

// The same statements, stepped without decoding anything: the instalment
// count for the month's keys, the advance origins over their index, and the
// small tables whole (the settled advances come from the listed rows).
size_t lockSetBaselinePass(const RawHandle& h)
{
    return h.count("SELECT record_id FROM money_save_plan_record WHERE record_id IS NOT NULL AND TRIM(record_id) != ''")
        + h.count("SELECT DISTINCT CASE WHEN json_valid(extra_info) THEN json_extract(extra_info, '$.adbi_origin_id') "
                  "END AS oid FROM record WHERE CASE WHEN json_valid(extra_info) THEN "
                  "json_extract(extra_info, '$.adbi_origin_id') END >= -9e999")
        + h.count("SELECT installment FROM record WHERE installment IN (SELECT installment FROM record WHERE "
                  "account_book_id = 1 AND record_time BETWEEN ?1 AND ?2 AND installment IS NOT NULL AND "
                  "TRIM(installment) != '') GROUP BY installment HAVING COUNT(*) > 1",
                  bindMonth)
        + h.count("SELECT id, exi FROM installment")
        + h.count("SELECT fixed_deposit_info FROM asset WHERE fixed_deposit_info IS NOT NULL "
                  "AND TRIM(fixed_deposit_info) != ''");
}

void lockSetBaseline(benchmark::State& state)
{
    RawHandle h;
    const size_t expected = lockSetBaselinePass(h);
    bench::timeBestOf(
        state, [&] { return lockSetBaselinePass(h); }, expected);
}

// ---- a search keystroke ---------------------------------------------------------------

search::SearchFilter keystrokeFilter()
{
    search::SearchFilter f;
    f.bookId = 1;
    f.keyword = QStringLiteral("备注 12");
    f.limit = 50;
    return f;
}

void searchKeystrokeOurs(benchmark::State& state)
{
    auto database = openLedger();
    search::SearchQueries queries(database);
    const search::SearchFilter f = keystrokeFilter();
    auto pass = [&] {
        std::optional<size_t> rows;
        bool summed = false;
        auto records = queries.watchRecords(f, [&](std::vector<db::LedgerRecord> r) { rows = r.size(); });
        auto summary = queries.watchSummary(f, [&](ledger::IncomeExpense) { summed = true; });
        while (!rows || !summed)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return *rows;
    };
    const size_t expected = pass();
    bench::timeBestOf(state, pass, expected);
    bench::blockVoid(database->close());
}

void searchKeystrokeBaseline(benchmark::State& state)
{
    RawHandle h;
    const char* sql = "SELECT record_id, type, sub_type, money_minor, remark, record_time, record_cat_id, asset_id, "
                      "from_asset_id, to_asset_id, account_book_id, exclude_budget, exclude_ex_in, platform_id, "
                      "period_id, installment, images, rel_info, discount_minor, extra_info, create_date FROM record "
                      "WHERE account_book_id = 1 AND type <> 15 AND remark LIKE '%备注 12%' ESCAPE '\\' "
                      "ORDER BY record_time DESC, create_date DESC, record_id DESC LIMIT 50";
    auto pass = [&] {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h.raw, sql, -1, &st, nullptr);
        const size_t n = bench::stepRawRecords(st).size();
        sqlite3_finalize(st);
        return n;
    };
    const size_t expected = pass();
    bench::timeBestOf(state, pass, expected);
}

} // namespace

BENCHMARK(homeAfterWriteOurs)->Name("homeAfterWrite/ours")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(homeAfterWriteBaseline)->Name("homeAfterWrite/baseline")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(lockSetOurs)->Name("lockSet/ours")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(lockSetBaseline)->Name("lockSet/baseline")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(searchKeystrokeOurs)->Name("searchKeystroke/ours")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(searchKeystrokeBaseline)->Name("searchKeystroke/baseline")->Unit(benchmark::kMillisecond)->UseManualTime();

ZM_BENCH_MAIN()
