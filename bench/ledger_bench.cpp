// The record engine on a generated ledger of 100,000 records:
// createRecord, updateRecord and deleteRecord end to end through the database
// worker (ours) against the raw SQL statements the same operation executes,
// prepared once on a raw handle in the calling thread (baseline). Each run
// reports the median and p99 latency per operation as counters; the target
// is a median of at most 5 ms.
#include "bench_async.h"
#include "bench_support.h"
#include "generated_ledger.h"

#include "data/db/database.h"
#include "data/ledger/ledger_generator.h"
#include "data/ledger/ledger_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <optional>

namespace {

using zm::bench::benchDirBase;
using zm::bench::block;
using zm::bench::blockVoid;

using namespace zm;
using Clock = std::chrono::steady_clock;

// A fixed time instead of the clock, so both sides book every record with the same record_time;
// the baseline also binds it as the journal's committed_at.
constexpr qint64 kNow = 1767225600000;

// A private copy of the generated ledger.
struct Ledger {
    // Must stay above path, whose initialiser calls it. The directory is deleted with this object,
    // so a Ledger has to outlive every database handle opened on its file.
    QTemporaryDir dir{benchDirBase()};
    QString path = dir.filePath(QStringLiteral("ledger.sqlite"));
    Ledger() { QFile::copy(zm::bench::generatedLedgerFile(), path); }
};

// What the operations work on. Account and category come from one row of the query, so they are a
// pair that occurs together in the ledger.
struct Target {
    qint64 account = 0;
    qint64 category = 0;
    std::vector<QString> expenses; // plain CNY expenses without links, oldest first
};

// Reads through a handle of its own and closes it before the caller opens the file for the
// measurement. `wanted` is only an upper limit: a ledger with fewer matching rows gives a shorter
// list.
Target readTarget(const QString& path, int wanted)
{
    sqlite3* raw = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &raw);
    Target t;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(
        raw,
        "SELECT r.record_id, r.asset_id, r.record_cat_id FROM record r JOIN asset a ON a.id = r.asset_id "
        "WHERE r.type = 0 AND r.rel_info IS NULL AND r.installment IS NULL AND a.currency IS NULL "
        "AND r.account_book_id = 1 ORDER BY r.record_time LIMIT ?1",
        -1, &st, nullptr);
    sqlite3_bind_int(st, 1, wanted);
    while (sqlite3_step(st) == SQLITE_ROW) {
        t.expenses.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
        // Overwritten by each row, so the values that remain are those of the last row, the newest
        // expense picked. Without a row both stay 0.
        t.account = sqlite3_column_int64(st, 1);
        t.category = sqlite3_column_int64(st, 2);
    }
    sqlite3_finalize(st);
    sqlite3_close(raw);
    return t;
}

// The amount is the only thing that varies between drafts. Callers pass 100 + i, so expense 3,
// edited at i = 3 and again at i = 13, goes from 103 to 113 and each edit is a real change.
ledger::RecordDraft draftFor(const Target& t, qint64 minor)
{
    ledger::RecordDraft d;
    d.money = Money::minor(minor);
    d.bookId = 1;
    d.recordTime = kNow;
    d.categoryId = t.category;
    d.assetId = t.account;
    d.remark = QStringLiteral("基准");
    return d;
}

// Median and p99 of the measured latencies, as counters in milliseconds.
void reportLatencies(benchmark::State& state, std::vector<double>& ms)
{
    // An empty list has no element to index, and size() - 1 below would wrap around.
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    // With 1000 samples this is index 990 and the median is index 500, the upper of the two middle
    // values. The min keeps the index inside the list.
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.99))];
}

double sinceMs(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Both the iteration count and the number of expenses a remove run uses up, which is why
// readTarget is asked for kOps + 10.
constexpr int kOps = 1000;

// ---- ours: through LedgerService and the worker ------------------------------

enum class Op { create, edit, remove };

// Every call works on a new copy of the ledger, so the deletes or edits of one benchmark don't
// reach the next, and command ids can start again at 0.
void ours(benchmark::State& state, Op op)
{
    Ledger ledger;
    const Target t = readTarget(ledger.path, kOps + 10);
    auto database = db::openDatabaseFile(ledger.path);
    ledger::LedgerService service(database);
    std::vector<double> ms;
    int i = 0;
    for (auto _ : state) {
        // Built before the clock starts and different in each iteration, so no iteration repeats a
        // command id already used in this ledger copy.
        const QString command = QStringLiteral("bench-%1").arg(i);
        const auto start = Clock::now();
        switch (op) {
        case Op::create: block(service.createRecord(command, draftFor(t, 100 + i))); break;
        // Edits cycle through the ten oldest expenses, 100 times each over 1000 iterations; an
        // edited record still exists and can be edited again.
        case Op::edit: block(service.updateRecord(command, t.expenses[size_t(i % 10)], draftFor(t, 100 + i))); break;
        // A deleted record is gone, so the index can't wrap as it does for edits: iteration i
        // needs its own expense, and the list must hold at least kOps of them.
        case Op::remove: blockVoid(service.deleteRecord(command, t.expenses[size_t(i)])); break;
        }
        const double elapsed = sinceMs(start);
        ms.push_back(elapsed);
        // Manual time is given in seconds, while the samples are kept in milliseconds.
        state.SetIterationTime(elapsed / 1000.0);
        ++i;
    }
    // Waits for the database to close while the ledger's temporary directory still exists; it is
    // removed when this function returns.
    blockVoid(database->close());
    reportLatencies(state, ms);
}

// ---- baseline: the statements of the same operation on a raw handle ---------

struct RawStatements {
    sqlite3* raw = nullptr;
    std::vector<sqlite3_stmt*> all;

    explicit RawStatements(const QString& path)
    {
        // NOMUTEX drops SQLite's locking on the connection, which requires that no two threads use
        // the handle at once. Here it stays in the calling thread.
        sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr);
        sqlite3_exec(raw, "PRAGMA busy_timeout = 5000; PRAGMA journal_mode = WAL;", nullptr, nullptr, nullptr);
    }
    ~RawStatements()
    {
        // Statements go first: sqlite3_close refuses to close a connection that still has
        // unfinalized ones. Finalizing a null entry does nothing.
        for (auto* st : all)
            sqlite3_finalize(st);
        sqlite3_close(raw);
    }
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* st = nullptr;
        // The persistent flag tells SQLite that the statement will be kept and reused many times,
        // as each one is here.
        if (sqlite3_prepare_v3(raw, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "prepare failed: %s\n", sqlite3_errmsg(raw));
        all.push_back(st);
        return st;
    }
    // Binds the arguments (integers or texts), steps to the end, resets.
    template <typename... A>
    void run(sqlite3_stmt* st, const A&... args)
    {
        // The comma fold runs left to right, so arguments take ?1, ?2 and so on in order:
        // run(balance, 1000, account) binds 1000 to ?1 and the account to ?2. With no arguments it
        // binds nothing.
        int n = 0;
        (bind(st, ++n, args), ...);
        // Rows are dropped, but stepping through them all puts the cost of the full read into the
        // measurement.
        while (sqlite3_step(st) == SQLITE_ROW) {}
        // A statement must be reset before it can be bound again. Reset keeps the old bindings,
        // which the next run overwrites.
        sqlite3_reset(st);
    }
    static void bind(sqlite3_stmt* st, int i, qint64 v) { sqlite3_bind_int64(st, i, v); }
    static void bind(sqlite3_stmt* st, int i, const QString& s)
    {
        // The length is in bytes, two per UTF-16 unit. SQLITE_TRANSIENT makes SQLite copy the
        // text, so the binding left on the statement doesn't point into a string that has since
        // been destroyed.
        sqlite3_bind_text16(st, i, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
    }
};

// Preparation happens before the loop, so only binding, stepping and resetting are timed, along
// with building the id for a create.
void baseline(benchmark::State& state, Op op)
{
    Ledger ledger;
    const Target t = readTarget(ledger.path, kOps + 10);
    RawStatements s(ledger.path);
    // IMMEDIATE takes the write lock at the start, so the reads and the writes of an operation run
    // under one lock.
    auto* begin = s.prepare("BEGIN IMMEDIATE");
    auto* commit = s.prepare("COMMIT");
    auto* journal = s.prepare("SELECT * FROM zm_write_command WHERE command_id = ?1");
    auto* book = s.prepare("SELECT 1 FROM account_book WHERE id = ?1");
    auto* category = s.prepare("SELECT type, account_book_id FROM record_category WHERE id = ?1");
    auto* asset = s.prepare("SELECT * FROM asset WHERE id = ?1");
    auto* assetBook = s.prepare("SELECT book_id FROM asset_book WHERE asset_id = ?1");
    auto* record = s.prepare("SELECT * FROM record WHERE record_id = ?1");
    auto* currency = s.prepare("SELECT currency FROM asset WHERE id = ?1");
    // The CASE keeps json_extract away from text that isn't valid JSON, which would fail the whole
    // statement. Such rows, and those with a null rel_info, yield NULL and never match.
    auto* feeChild = s.prepare("SELECT record_id FROM record WHERE type = 12 AND CASE WHEN json_valid(rel_info) THEN "
                               "json_extract(rel_info, '$.ltfeei.tfobid') END = ?1 LIMIT 1");
    auto* savings = s.prepare("SELECT plan_id FROM money_save_plan_record WHERE record_id = ?1 LIMIT 1");
    auto* deposits = s.prepare("SELECT id, name, fixed_deposit_info FROM asset WHERE fixed_deposit_info IS NOT NULL "
                               "AND TRIM(fixed_deposit_info) != ''");
    auto* balance = s.prepare("UPDATE asset SET balance_minor = ?1 WHERE id = ?2");
    auto* used = s.prepare("UPDATE asset SET used_times = used_times + 1 WHERE id = ?1");
    // One statement serves create and edit. ?3 fills both record_time and create_date, but on a
    // conflict an existing create_date is kept and only a null one is filled in.
    auto* upsert = s.prepare(
        "INSERT INTO record (record_id, type, sub_type, money_minor, remark, record_time, record_cat_id, asset_id, "
        "from_asset_id, to_asset_id, account_book_id, exclude_budget, exclude_ex_in, platform_id, period_id, "
        "installment, images, rel_info, discount_minor, extra_info, create_date) VALUES (?1, 0, -1, ?2, '基准', ?3, ?4, "
        "?5, -1, -1, 1, 0, 0, -1, -1, NULL, NULL, NULL, NULL, NULL, ?3) ON CONFLICT (record_id) DO UPDATE SET "
        "type = excluded.type, sub_type = excluded.sub_type, money_minor = excluded.money_minor, remark = "
        "excluded.remark, record_time = excluded.record_time, record_cat_id = excluded.record_cat_id, asset_id = "
        "excluded.asset_id, from_asset_id = excluded.from_asset_id, to_asset_id = excluded.to_asset_id, "
        "account_book_id = excluded.account_book_id, exclude_budget = excluded.exclude_budget, exclude_ex_in = "
        "excluded.exclude_ex_in, platform_id = excluded.platform_id, period_id = excluded.period_id, installment = "
        "excluded.installment, images = excluded.images, rel_info = excluded.rel_info, discount_minor = "
        "excluded.discount_minor, extra_info = excluded.extra_info, create_date = COALESCE(record.create_date, "
        "excluded.create_date)");
    auto* dropTags = s.prepare("DELETE FROM tag_record WHERE record_id = ?1");
    auto* dropRecord = s.prepare("DELETE FROM record WHERE record_id = ?1");
    auto* addJournal = s.prepare("INSERT INTO zm_write_command (command_id, payload_hash, result_id, committed_at) "
                                 "VALUES (?1, ?2, ?3, ?4)");
    std::vector<double> ms;
    int i = 0;
    const QString hash(64, QLatin1Char('0'));
    for (auto _ : state) {
        const QString command = QStringLiteral("raw-%1").arg(i);
        const auto start = Clock::now();
        s.run(begin);
        s.run(journal, command);
        QString id;
        if (op == Op::remove) {
            id = t.expenses[size_t(i)];
            s.run(record, id);
            s.run(savings, id);
            s.run(deposits);
            s.run(feeChild, id);
            s.run(asset, t.account);
            // A constant instead of a computed balance: the write is measured, the arithmetic is
            // not.
            s.run(balance, qint64(1000), t.account);
            s.run(dropTags, id);
            s.run(dropRecord, id);
        } else {
            // A create gets an unused id, so the upsert inserts; an edit reuses one of the ten
            // oldest expenses and takes the conflict branch.
            id = op == Op::edit ? t.expenses[size_t(i % 10)] : QStringLiteral("raw-record-%1").arg(i);
            if (op == Op::edit)
                s.run(record, id);
            s.run(book, qint64(1));
            s.run(category, t.category);
            s.run(asset, t.account);
            s.run(assetBook, t.account);
            if (op == Op::create) {
                s.run(record, id);
            } else {
                s.run(savings, id);
                s.run(deposits);
                s.run(feeChild, id);
            }
            s.run(currency, t.account);
            s.run(asset, t.account);
            s.run(balance, qint64(1000), t.account);
            s.run(used, t.account);
            s.run(upsert, id, qint64(100 + i), kNow, t.category, t.account);
            s.run(dropTags, id);
        }
        // Written before the commit, so the journal row and the record change are stored together
        // or not at all.
        s.run(addJournal, command, hash, id, kNow);
        s.run(commit);
        const double elapsed = sinceMs(start);
        ms.push_back(elapsed);
        state.SetIterationTime(elapsed / 1000.0);
        ++i;
    }
    reportLatencies(state, ms);
}

} // namespace

// The fixed iteration count gives both sides equally many samples and keeps a remove run from
// going past the expenses that were read.
BENCHMARK_CAPTURE(ours, create, Op::create)->Name("saveRecordCreate/ours")->Iterations(kOps)->UseManualTime();
BENCHMARK_CAPTURE(baseline, create, Op::create)->Name("saveRecordCreate/baseline")->Iterations(kOps)->UseManualTime();
BENCHMARK_CAPTURE(ours, edit, Op::edit)->Name("saveRecordEdit/ours")->Iterations(kOps)->UseManualTime();
BENCHMARK_CAPTURE(baseline, edit, Op::edit)->Name("saveRecordEdit/baseline")->Iterations(kOps)->UseManualTime();
BENCHMARK_CAPTURE(ours, remove, Op::remove)->Name("deleteRecord/ours")->Iterations(kOps)->UseManualTime();
BENCHMARK_CAPTURE(baseline, remove, Op::remove)->Name("deleteRecord/baseline")->Iterations(kOps)->UseManualTime();

ZM_BENCH_MAIN()
