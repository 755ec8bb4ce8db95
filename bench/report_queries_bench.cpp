// The inputs of the asset trend and the annual report over a generated
// ledger of 100,000 records over 5 years (each iteration reports the best of
// three passes, the machine being shared):
//  - trendInputs: what the trend's streams read (every dated record as a
//    LedgerEntry with its snapshot, the accounts, the rate table and the
//    books' start days) through one reader unit of the database object
//    (ours), against the same statements stepped on a raw handle in the
//    calling thread into plain structs of the stored values (baseline: the
//    bare SQL reading the same rows);
//  - annualRecords: the annual statement of the newest full year mapped to
//    AnnualRecordItem through a reader unit (ours) against the bare
//    statement on a raw handle (baseline);
//  - annualReport: the annual records and computeAnnualReport together,
//    as the annual report stream runs them (ours), against the bare
//    statement of the annual records (baseline);
//  - trendEndToEnd: the trend inputs read and computeAssetTrend over them
//    (ours), against the bare statements of the trend inputs (baseline);
//  - trendEntriesEndToEnd: the same through the trend state's compact
//    entries (readTrendEntries), against the same baseline;
//  - categoryStatsYear: the statistics entries of the newest full year and
//    the book's categories read, then aggregateCategoryStats (ours); through
//    the whole record rows and statEntryOf, as a screen holding only
//    watchRecords would (rows); against the bare statement reading the same
//    records (baseline).
// Targets: trend ≤ 150 ms, statistics of one year ≤ 60 ms, annual report
// ≤ 80 ms, each end to end from the file.
#include "bench_async.h"
#include "bench_support.h"
#include "raw_records.h"

#include "data/db/database.h"
#include "data/ledger/ledger_generator.h"
#include "data/ledger/ledger_records.h"
#include "data/report/annual_report_queries.h"
#include "data/report/asset_trend_queries.h"
#include "data/stats/category_stats_queries.h"
#include "data/ledger/ledger_queries.h"
#include "domain/ledger/billing_period.h"
#include "domain/stats/category_stats.h"

#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <chrono>

namespace {

using namespace zm;
using zm::bench::benchDirBase;
using zm::bench::block;

// Spread over the five years set in ledgerFile(), this averages 20,000 records a year, the order
// of size the one-year benchmarks read.
constexpr int kRecords = 100000;
constexpr int kPasses = 3;
// Shared by the year queries, by computeAnnualReport and by trendNowMs(). The ledger must cover
// this year, or the year statements match no rows; ledgerFile() passes the generator a record
// count and a span, but not this year.
constexpr int kReportYear = 2025;

// Generates the ledger on the first call and returns the same path afterwards, so the benchmarks
// here read one identical file. The callers ask for it before timeBestOf starts, which keeps the
// generation out of the measured time.
const QString& ledgerFile()
{
    // Declared before path because the initializer of path uses it. Statics are destroyed in
    // reverse order at exit, and QTemporaryDir then removes the directory with the ledger in it.
    static QTemporaryDir dir{benchDirBase()};
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("ledger.sqlite"));
        ledger::LedgerGeneratorOptions options;
        options.records = kRecords;
        options.years = 5;
        ledger::generateLedgerFile(p, options);
        return p;
    }();
    return path;
}

// Runs pass kPasses times per benchmark iteration and reports the fastest as the manual time, so
// the registrations need UseManualTime(). pass returns the number to show as "rows". Its locals
// are destroyed before the clock is read again, so freeing the rows read counts as part of the
// pass.
template <typename Pass>
void timeBestOf(benchmark::State& state, Pass&& pass)
{
    size_t rows = 0;
    for (auto _ : state) {
        double best = 0;
        for (int i = 0; i < kPasses; ++i) {
            const auto start = std::chrono::steady_clock::now();
            rows = pass();
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // The first pass seeds the minimum, as the initial 0 would otherwise win. Passes of
            // 42, 35 and 38 ms leave best at 42, 35 and 35, and 35 ms is reported.
            best = i == 0 ? seconds : std::min(best, seconds);
        }
        state.SetIterationTime(best);
    }
    // Holds the value of the last pass; the passes read the same unchanged file, so they agree.
    // Comparing it between ours and baseline shows whether both read the same rows, where both
    // return a row count.
    state.counters["rows"] = static_cast<double>(rows);
}

// ---- raw handle helpers -----------------------------------------------------------

struct RawDb {
    sqlite3* handle = nullptr;
    // ledgerFile() runs before the open, so the file exists by the time it is opened read-only.
    // The encoded name is a temporary that lives until the call ends, long enough for SQLite to
    // use it.
    RawDb() { sqlite3_open_v2(QFile::encodeName(ledgerFile()).constData(), &handle, SQLITE_OPEN_READONLY, nullptr); }
    ~RawDb() { sqlite3_close_v2(handle); }

    // Steps `sql` with the bound integers, calling onRow for each row.
    template <typename F>
    void each(const char* sql, std::initializer_list<qint64> args, F&& onRow)
    {
        // The statement is prepared anew on each call, so the baselines pay for parsing and
        // planning the SQL in each pass.
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v3(handle, sql, -1, 0, &st, nullptr);
        // SQLite numbers its parameters from 1, while the columns read in onRow count from 0.
        int i = 1;
        for (qint64 a : args)
            sqlite3_bind_int64(st, i++, a);
        // onRow must copy what it keeps: text pointers SQLite gives for a column are valid until
        // the next step or the finalize.
        while (sqlite3_step(st) == SQLITE_ROW)
            onRow(st);
        sqlite3_finalize(st);
    }
};

using zm::bench::rawOptionalInt;
using zm::bench::rawOptionalText;
using zm::bench::rawText;

// ---- trend inputs -----------------------------------------------------------------

struct TrendInputs {
    // Stays empty in trendEntriesEndToEndOurs, which fills the other three members and reads
    // compact entries in place of these.
    report::AssetTrendQueries::Records records;
    report::AssetTrendQueries::Accounts accounts;
    // Starts from an empty input and is replaced by the result of loadRates.
    ledger::RateTable rates = ledger::RateTable::usable({});
    // Keyed by book id, as computeAssetTrend takes it.
    std::map<qint64, int> startDays;
};

// Makes the four reads on the one connection it is given. trendInputsOurs and trendEndToEndOurs
// share it, so the difference between their times is the cost of computeAssetTrend.
TrendInputs readTrendInputs(db::Connection& c)
{
    TrendInputs out;
    out.records = report::AssetTrendQueries::readTrendRecords(c);
    out.accounts = report::AssetTrendQueries::readAccounts(c);
    out.rates = ledger::loadRates(c);
    // The map sorts by id, so the ORDER BY does not affect the result. trendInputsBaseline uses
    // the same order; change both together, or the two sides no longer do the same work.
    for (const db::AccountBook& b : c.selectRows(db::AccountBooksTable(), QStringLiteral("ORDER BY sort, id")))
        out.startDays[b.id] = static_cast<int>(b.startDay);
    return out;
}

void trendInputsOurs(benchmark::State& state)
{
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(ledgerFile());
    timeBestOf(state, [&] {
        // readTrendInputs fits the signature read() expects and is passed directly. block waits
        // for the result, so the time covers the way to the reader and back as well as the SQL.
        TrendInputs in = block(database->read(readTrendInputs));
        // Makes the data observable to the optimizer, so that the read cannot be dropped as
        // unused.
        benchmark::DoNotOptimize(in.records.data());
        return in.records.size();
    });
    // Runs after timeBestOf has returned, so closing is not measured and no read of this benchmark
    // is still pending.
    zm::bench::blockVoid(database->close());
}
BENCHMARK(trendInputsOurs)->Name("trendInputs/ours")->Unit(benchmark::kMillisecond)->UseManualTime();

// The current time of the trend: the end of the newest year of the ledger.
qint64 trendNowMs() { return ledger::BillingPeriod::year(kReportYear, 1).endMs(); }

// Reads and computes inside one read function, so the records are also freed there and the trend
// result alone is handed back. The trend is that of book 1 for all time, as no year is given.
void trendEndToEndOurs(benchmark::State& state)
{
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(ledgerFile());
    timeBestOf(state, [&] {
        report::AssetTrendResult trend = block(database->read([](db::Connection& c) {
            const TrendInputs in = readTrendInputs(c);
            // The trailing trendNowMs() fixes the end of the trend, so the amount of work does not
            // depend on the day the benchmark is run.
            return computeAssetTrend(in.accounts, 1, in.startDays, report::AssetTrendFilter::allEffective(),
                                     report::AssetTrendPerspective::netWorth, in.rates, in.records, std::nullopt, false,
                                     trendNowMs());
        }));
        benchmark::DoNotOptimize(trend);
        // One result is counted, not records, so "rows" shows 1 here while the baseline under the
        // same name shows its record count.
        return size_t(1);
    });
    zm::bench::blockVoid(database->close());
}
BENCHMARK(trendEndToEndOurs)->Name("trendEndToEnd/ours")->Unit(benchmark::kMillisecond)->UseManualTime();

// The same through the trend state's read: the compact entries.
void trendEntriesEndToEndOurs(benchmark::State& state)
{
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(ledgerFile());
    timeBestOf(state, [&] {
        report::AssetTrendResult trend = block(database->read([](db::Connection& c) {
            const report::AssetTrendQueries::Entries entries = report::AssetTrendQueries::readTrendEntries(c);
            // Fills accounts, rates and start days like readTrendInputs but leaves records empty;
            // calling that function instead would read the records a second time.
            const TrendInputs in = [&c] {
                TrendInputs out;
                out.accounts = report::AssetTrendQueries::readAccounts(c);
                out.rates = ledger::loadRates(c);
                for (const db::AccountBook& b :
                     c.selectRows(db::AccountBooksTable(), QStringLiteral("ORDER BY sort, id")))
                    out.startDays[b.id] = static_cast<int>(b.startDay);
                return out;
            }();
            // The span is a view into entries, which must stay alive until the computation has
            // finished; both are locals of this function, so it does.
            return computeAssetTrend(in.accounts, 1, in.startDays, report::AssetTrendFilter::allEffective(),
                                     report::AssetTrendPerspective::netWorth, in.rates,
                                     std::span<const report::TrendEntry>(entries), std::nullopt, false, trendNowMs());
        }));
        benchmark::DoNotOptimize(trend);
        return size_t(1);
    });
    zm::bench::blockVoid(database->close());
}
BENCHMARK(trendEntriesEndToEndOurs)->Name("trendEntriesEndToEnd/ours")->Unit(benchmark::kMillisecond)->UseManualTime();

// The stored values of a trend record, as the bare SQL reads them.
struct BareTrendRow {
    // The baseline fills this struct by position, so the members must stay in the column order of
    // its SELECT. Most neighbours share a type, and a swap would compile without notice.
    qint64 type, subType, money;
    // Optional, so that a stored NULL can be told from a discount of 0. The plain integers here
    // cannot: sqlite3_column_int64 gives 0 for NULL.
    std::optional<qint64> discount;
    qint64 time, asset, from, to, book;
    std::optional<QString> extraInfo;
};

// Filled by position from the twelve columns of the asset statement, so the order of the members
// matters here too.
struct BareAccountRow {
    qint64 id;
    QString name;
    qint64 type, subType, balance, effective, status;
    std::optional<QString> currency, group, credit, deposit, loan;
};

// Runs the four statements behind the trend inputs and keeps the stored values, with no mapping to
// domain types and no trend computed. The handle is opened before the timing, as the database
// object is in the other benchmarks.
void trendInputsBaseline(benchmark::State& state)
{
    RawDb raw;
    timeBestOf(state, [&] {
        std::vector<BareTrendRow> records;
        // The condition leaves out records with a time of 0, and those with NULL too, since a
        // comparison with NULL is not true in SQL.
        raw.each("SELECT type, sub_type, money_minor, discount_minor, record_time, asset_id, from_asset_id, "
                 "to_asset_id, account_book_id, extra_info FROM record WHERE record_time > 0 ORDER BY record_time "
                 "DESC, record_id DESC",
                 {}, [&](sqlite3_stmt* st) {
                     records.push_back(BareTrendRow{sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1),
                                                    sqlite3_column_int64(st, 2), rawOptionalInt(st, 3),
                                                    sqlite3_column_int64(st, 4), sqlite3_column_int64(st, 5),
                                                    sqlite3_column_int64(st, 6), sqlite3_column_int64(st, 7),
                                                    sqlite3_column_int64(st, 8), rawOptionalText(st, 9)});
                 });
        std::vector<BareAccountRow> accounts;
        raw.each("SELECT id, name, type, sub_type, balance_minor, is_effective_asset, status, currency, group_name, "
                 "credit_info, fixed_deposit_info, loan_info FROM asset ORDER BY sort, id",
                 {}, [&](sqlite3_stmt* st) {
                     accounts.push_back(BareAccountRow{
                         sqlite3_column_int64(st, 0), rawText(st, 1), sqlite3_column_int64(st, 2),
                         sqlite3_column_int64(st, 3), sqlite3_column_int64(st, 4), sqlite3_column_int64(st, 5),
                         sqlite3_column_int64(st, 6), rawOptionalText(st, 7), rawOptionalText(st, 8),
                         rawOptionalText(st, 9), rawOptionalText(st, 10), rawOptionalText(st, 11)});
                 });
        // The rates stay the text that is stored; turning them into a RateTable is work counted on
        // the side of ours.
        std::vector<std::pair<QString, QString>> rates;
        raw.each("SELECT code, rate_to_anchor FROM currency", {},
                 [&](sqlite3_stmt* st) { rates.emplace_back(rawText(st, 0), rawText(st, 1)); });
        std::map<qint64, qint64> days;
        raw.each("SELECT id, start_day FROM account_book ORDER BY sort, id", {},
                 [&](sqlite3_stmt* st) { days[sqlite3_column_int64(st, 0)] = sqlite3_column_int64(st, 1); });
        benchmark::DoNotOptimize(records.data());
        return records.size();
    });
}
// One function is registered under three names, so that each "ours" has a baseline with the same
// prefix before the slash. For the two end-to-end pairs the ratio therefore includes the
// computation as well as the mapping.
BENCHMARK(trendInputsBaseline)->Name("trendInputs/baseline")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(trendInputsBaseline)->Name("trendEndToEnd/baseline")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(trendInputsBaseline)->Name("trendEntriesEndToEnd/baseline")->Unit(benchmark::kMillisecond)->UseManualTime();

// ---- annual report ----------------------------------------------------------------

ledger::BillingPeriod reportYear() { return ledger::BillingPeriod::year(kReportYear, 1); }

// Passes no book, which matches the baseline statement, whose WHERE names none. Giving a book here
// would need the same condition there.
void annualRecordsOurs(benchmark::State& state)
{
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(ledgerFile());
    const ledger::BillingPeriod year = reportYear();
    timeBestOf(state, [&] {
        report::AnnualReportQueries::Items items =
            block(database->read([from = year.startMs(), to = year.endMs()](db::Connection& c) {
                return report::AnnualReportQueries::readAnnualRecords(c, std::nullopt, from, to);
            }));
        benchmark::DoNotOptimize(items.data());
        return items.size();
    });
    zm::bench::blockVoid(database->close());
}
BENCHMARK(annualRecordsOurs)->Name("annualRecords/ours")->Unit(benchmark::kMillisecond)->UseManualTime();

// Adds computeAnnualReport to the read of annualRecordsOurs within the same read function, so the
// items do not leave it.
void annualReportOurs(benchmark::State& state)
{
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(ledgerFile());
    const ledger::BillingPeriod year = reportYear();
    timeBestOf(state, [&] {
        report::AnnualReportResult report =
            block(database->read([from = year.startMs(), to = year.endMs()](db::Connection& c) {
                const report::AnnualReportQueries::Items items =
                    report::AnnualReportQueries::readAnnualRecords(c, std::nullopt, from, to);
                // The start day 1 and the year must be those of reportYear(), which gave the
                // bounds of the records read above.
                return computeAnnualReport(items, 1, kReportYear);
            }));
        benchmark::DoNotOptimize(report.totalExpenseMinor);
        // Counts what the report took as income or expense, so it need not equal the number of
        // rows the baseline reads.
        return static_cast<size_t>(report.incomeCount + report.expenseCount);
    });
    zm::bench::blockVoid(database->close());
}
BENCHMARK(annualReportOurs)->Name("annualReport/ours")->Unit(benchmark::kMillisecond)->UseManualTime();

// The stored values of an annual row, as the bare SQL reads them.
struct BareAnnualRow {
    // The members follow the twenty columns of the baseline statement, 0 to 19, and are filled by
    // position.
    std::optional<QString> recordId;
    qint64 type, subType, money;
    std::optional<qint64> discount;
    std::optional<QString> extraInfo, relInfo, installment;
    qint64 excludeExIn, excludeBudget, time, book, category, asset, from, to;
    std::optional<QString> categoryName, categoryIcon;
    // Becomes 0 when none of the three asset joins matches, since COALESCE then yields NULL and
    // SQLite reads that as 0; assetName can hold the absence itself.
    qint64 fundingId;
    std::optional<QString> assetName;
};

void annualRecordsBaseline(benchmark::State& state)
{
    RawDb raw;
    const ledger::BillingPeriod year = reportYear();
    timeBestOf(state, [&] {
        std::vector<BareAnnualRow> rows;
        // A record counts under the parent of its category when that parent exists: category 12
        // with parent 5 gives 5 and the parent's name and icon, while a parent of -1 or a missing
        // one leaves 12 and its own. The funding asset is the first match, from_asset_id coming
        // first for type 3 and asset_id otherwise. The type != 4 tests stand in the ON clauses
        // because in WHERE they would drop records without a matching asset; here such a record
        // stays and falls through to the next asset.
        raw.each(
            "SELECT   r.record_id, r.type, r.sub_type, r.money_minor, r.discount_minor,   r.extra_info, r.rel_info, "
            "r.installment, r.exclude_ex_in, r.exclude_budget,   r.record_time, r.account_book_id,   CASE WHEN "
            "c.parent_cat_id IS NOT NULL AND c.parent_cat_id != -1 AND pc.id IS NOT NULL        THEN pc.id ELSE "
            "r.record_cat_id END AS effective_cat_id,   r.asset_id, r.from_asset_id, r.to_asset_id,   "
            "COALESCE(pc.name, c.name) AS category_name,   COALESCE(pc.icon, c.icon) AS category_icon,   CASE WHEN "
            "r.type = 3 THEN COALESCE(fa.id, a.id, ta.id)        ELSE COALESCE(a.id, fa.id, ta.id) END AS "
            "funding_asset_id,   CASE WHEN r.type = 3 THEN COALESCE(fa.name, a.name, ta.name)        ELSE "
            "COALESCE(a.name, fa.name, ta.name) END AS asset_name FROM record r LEFT JOIN record_category c ON "
            "r.record_cat_id = c.id LEFT JOIN record_category pc ON c.parent_cat_id = pc.id AND c.parent_cat_id != -1 "
            "LEFT JOIN asset a ON r.asset_id = a.id AND a.type != 4 LEFT JOIN asset fa ON r.from_asset_id = fa.id AND "
            "fa.type != 4 LEFT JOIN asset ta ON r.to_asset_id = ta.id AND ta.type != 4 WHERE r.record_time BETWEEN ? "
            "AND ?   AND r.type != 15   ORDER BY r.record_time DESC, r.record_id DESC",
            {year.startMs(), year.endMs()}, [&](sqlite3_stmt* st) {
                rows.push_back(BareAnnualRow{
                    rawOptionalText(st, 0),       sqlite3_column_int64(st, 1),  sqlite3_column_int64(st, 2),
                    sqlite3_column_int64(st, 3),  rawOptionalInt(st, 4),        rawOptionalText(st, 5),
                    rawOptionalText(st, 6),       rawOptionalText(st, 7),       sqlite3_column_int64(st, 8),
                    sqlite3_column_int64(st, 9),  sqlite3_column_int64(st, 10), sqlite3_column_int64(st, 11),
                    sqlite3_column_int64(st, 12), sqlite3_column_int64(st, 13), sqlite3_column_int64(st, 14),
                    sqlite3_column_int64(st, 15), rawOptionalText(st, 16),      rawOptionalText(st, 17),
                    sqlite3_column_int64(st, 18), rawOptionalText(st, 19)});
            });
        benchmark::DoNotOptimize(rows.data());
        return rows.size();
    });
}
// Registered for both annual benchmarks. Under annualReport it still reads rows alone, so that
// ratio includes the cost of computeAnnualReport.
BENCHMARK(annualRecordsBaseline)->Name("annualRecords/baseline")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(annualRecordsBaseline)->Name("annualReport/baseline")->Unit(benchmark::kMillisecond)->UseManualTime();

// ---- category statistics of one year ----------------------------------------------

stats::AnalyzeFilter statsFilter()
{
    // Sets the book and the year, leaving dimension and includeExcludeBudget at their defaults for
    // runStats to read. The SQL in statEntriesThroughRows and categoryStatsBaseline spells out
    // book 1 and the exclusion flags itself, so a change to this filter must be carried over to
    // both.
    const ledger::BillingPeriod year = reportYear();
    stats::AnalyzeFilter f;
    f.bookIds = {1};
    f.startMs = year.startMs();
    f.endMs = year.endMs();
    f.rangeKind = stats::StatRangeKind::year;
    return f;
}

// Takes the categories of book 1, the book named in statsFilter().
std::map<qint64, stats::CategoryMeta> categoryMetasOf(db::Connection& c)
{
    std::map<qint64, stats::CategoryMeta> metas;
    for (const db::RecordCategory& row :
         c.selectRows(db::RecordCategoriesTable(), QStringLiteral("WHERE account_book_id = 1 ORDER BY sort, id")))
        metas.emplace(row.id, stats::categoryMetaOf(row));
    return metas;
}

// Times the categories, the entries and the aggregation in one read, with the way of reading the
// entries passed in. It is a template because the two readers return different types. Returns the
// number of bills, which the callers publish as a counter.
template <typename Entries>
size_t runStats(benchmark::State& state, Entries (*entriesOf)(db::Connection&, const stats::AnalyzeFilter&))
{
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(ledgerFile());
    size_t bills = 0;
    timeBestOf(state, [&] {
        stats::CategoryStatsResult stats = block(database->read([entriesOf](db::Connection& c) {
            const stats::AnalyzeFilter f = statsFilter();
            stats::CategoryStatsOptions options;
            options.nowMs = trendNowMs();
            // The order in which the arguments are evaluated is unspecified, so categories and
            // entries may be read in either order; neither may come to depend on the other.
            return aggregateCategoryStats(categoryMetasOf(c), f.dimension, entriesOf(c, f), f.includeExcludeBudget,
                                          reportYear(), f.rangeKind, options);
        }));
        benchmark::DoNotOptimize(stats.totalMinor);
        // Copied out because stats ends with the pass; the value of the last pass is what runStats
        // returns.
        bills = stats.bills.size();
        return stats.entries->size();
    });
    zm::bench::blockVoid(database->close());
    return bills;
}

void categoryStatsOurs(benchmark::State& state)
{
    // runStats has finished its timing loop before the counter is set, so this adds nothing to the
    // measured time.
    state.counters["bills"] =
        static_cast<double>(runStats(state, &stats::CategoryStatsQueries::readCompactStatEntries));
}
BENCHMARK(categoryStatsOurs)->Name("categoryStatsYear/ours")->Unit(benchmark::kMillisecond)->UseManualTime();

// The records of the filter through the whole rows (watchRecords' read),
// then statEntryOf of each.
stats::SharedLedgerEntries statEntriesThroughRows(db::Connection& c, const stats::AnalyzeFilter& f)
{
    std::vector<ledger::LedgerEntry> entries;
    // Selects whole record rows although the statistics need less; that extra cost, against the
    // compact entries, is what this variant shows. The bounds come from the filter, and BETWEEN
    // includes both.
    for (const db::LedgerRecord& row : c.selectRows(db::RecordsTable(),
                                                    QStringLiteral("WHERE account_book_id = 1 AND record_time BETWEEN "
                                                                   "?1 AND ?2 AND exclude_ex_in = 0 AND exclude_budget "
                                                                   "= 0 ORDER BY record_time DESC, create_date DESC, "
                                                                   "record_id DESC"),
                                                    {f.startMs, f.endMs}))
        entries.push_back(ledger::statEntryOf(row));
    return stats::SharedLedgerEntries(std::move(entries));
}

void categoryStatsRows(benchmark::State& state)
{
    state.counters["bills"] = static_cast<double>(runStats(state, &statEntriesThroughRows));
}
BENCHMARK(categoryStatsRows)->Name("categoryStatsYear/rows")->Unit(benchmark::kMillisecond)->UseManualTime();

// Reads the records alone: neither the categories nor the aggregation has a counterpart here, so
// both count towards the ratio of the other two variants.
void categoryStatsBaseline(benchmark::State& state)
{
    RawDb raw;
    const ledger::BillingPeriod year = reportYear();
    timeBestOf(state, [&] {
        std::vector<db::LedgerRecord> rows;
        // Static, so the text is put together in the first pass and reused. The column list comes
        // from the same header as readRawRecord, which reads the columns back.
        static const std::string sql = std::string("SELECT ") + zm::bench::kRawRecordColumns
            + " FROM record WHERE account_book_id = 1 AND record_time BETWEEN ?1 AND ?2 AND exclude_ex_in = 0 "
              "AND exclude_budget = 0 ORDER BY record_time DESC, create_date DESC, record_id DESC";
        // The record is created in the vector and filled in place, which saves a copy. The
        // reference is used up before the next row can make the vector reallocate.
        raw.each(sql.c_str(), {year.startMs(), year.endMs()},
                 [&](sqlite3_stmt* st) { zm::bench::readRawRecord(st, rows.emplace_back()); });
        benchmark::DoNotOptimize(rows.data());
        return rows.size();
    });
}
BENCHMARK(categoryStatsBaseline)->Name("categoryStatsYear/baseline")->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

ZM_BENCH_MAIN()
