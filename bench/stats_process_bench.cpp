// One year's category statistics and the annual report as a whole process
// sees them, over the generated ledger of 100,000 records (the newest full
// year, 2025), each run in a fresh child process of this executable, on the
// two cores the benchmark runs on (as bench_trend_process):
//  - statsFreshProcess: the child opens the file, reads book 1's statistics
//    entries of the year and its categories and runs aggregateCategoryStats
//    in one reader unit, then exits (ours), against the `sqlite3` shell
//    reading the record columns the statistics read over the same year
//    (baseline). Target ≤ 1.5×.
//  - annualFreshProcess: the child reads the year's compact annual entries
//    and runs computeAnnualReport (ours), against the shell running the
//    annual statement (baseline). Target ≤ 1.5×. annualItemsFreshProcess
//    does the same from the whole items (the record list's read), for
//    comparison.
//  - openCloseProcess: the child opens the database, runs one read and
//    closes it (ours; an untimed run lists the libraries it mapped), against the shell reading the schema version of the
//    same file (baseline). Target ≤ 1.5×.
//  - statsPeakMemory, annualPeakMemory (annualItemsPeakMemory): the growth of the child's resident
//    set while the read and the computation run, from a reset high-water
//    mark, less the pages of the memory-mapped file it brought in. Target
//    ≤ 16 MiB each; printed after the run with the shared libraries the
//    open-and-close child has mapped (and whether Qt Network is one).
// The shell baselines are skipped when no `sqlite3` is on the PATH.
#include "bench_async.h"
#include "bench_process.h"
#include "bench_support.h"
#include "generated_ledger.h"

#include "core/failure.h"
#include "data/db/database.h"
#include "data/db/tables/record_category_table.h"
#include "data/report/annual_report_queries.h"
#include "data/stats/category_stats_queries.h"
#include "domain/ledger/billing_period.h"
#include "domain/report/annual_report.h"
#include "domain/stats/category_stats.h"

#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

using namespace zm;
using bench::kMiB;

constexpr double kPeakLimitMiB = 16.0;
constexpr int kReportYear = 2025;

ledger::BillingPeriod reportYear() { return ledger::BillingPeriod::year(kReportYear, 1); }

// ---- in the child ---------------------------------------------------------------------

stats::AnalyzeFilter yearFilter()
{
    stats::AnalyzeFilter f;
    f.bookIds = {1};
    f.startMs = reportYear().startMs();
    f.endMs = reportYear().endMs();
    f.rangeKind = stats::StatRangeKind::year;
    return f;
}

// The number of rows of the year's statistics (bills plus rows), so the
// work cannot be left out.
size_t yearStatsOf(db::Connection& c)
{
    const stats::AnalyzeFilter f = yearFilter();
    std::map<qint64, stats::CategoryMeta> metas;
    for (const db::RecordCategory& row :
         c.selectRows(db::RecordCategoriesTable(), QStringLiteral("WHERE account_book_id = 1 ORDER BY sort, id")))
        metas.emplace(row.id, stats::categoryMetaOf(row));
    stats::CategoryStatsOptions options;
    options.nowMs = f.endMs;
    const stats::CategoryStatsResult r =
        aggregateCategoryStats(metas, f.dimension, stats::CategoryStatsQueries::readCompactStatEntries(c, f),
                               f.includeExcludeBudget, reportYear(), f.rangeKind, options);
    return r.bills.size() + r.rows.size();
}

// The number of records the annual report counted, computed from the
// compact entries (what the report's stream reads).
size_t annualReportOf(db::Connection& c)
{
    const report::AnnualReportQueries::Entries entries =
        report::AnnualReportQueries::readAnnualEntries(c, std::nullopt, reportYear().startMs(), reportYear().endMs());
    const report::AnnualReportResult r =
        computeAnnualReport(std::span<const report::AnnualEntry>(entries), 1, kReportYear);
    return static_cast<size_t>(r.incomeCount + r.expenseCount);
}

// The same from the whole items (the record list's read), for comparison.
size_t annualReportOfItems(db::Connection& c)
{
    const report::AnnualReportQueries::Items items =
        report::AnnualReportQueries::readAnnualRecords(c, std::nullopt, reportYear().startMs(), reportYear().endMs());
    const report::AnnualReportResult r = computeAnnualReport(items, 1, kReportYear);
    return static_cast<size_t>(r.incomeCount + r.expenseCount);
}

size_t schemaVersionOf(db::Connection& c) { return c.select(QStringLiteral("PRAGMA schema_version")).size(); }

// The child's work for `mode` over `file`; prints one line and returns the
// exit code (0 when the work gave rows).
int runChild(const QString& mode, const QString& file)
{
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(file);
    if (mode.startsWith(QLatin1String("--open-close"))) {
        const size_t rows = bench::block(database->read(schemaVersionOf));
        // The listing reads /proc/self/maps: only the untimed run does it.
        if (mode == QLatin1String("--open-close-libraries")) {
            const QSet<QString> libraries = bench::loadedLibraries();
            const bool network = std::any_of(libraries.begin(), libraries.end(), [](const QString& l) {
                return l.startsWith(QLatin1String("libQt6Network"));
            });
            std::printf("%lld %d\n", static_cast<long long>(libraries.size()), network ? 1 : 0);
        }
        bench::blockVoid(database->close());
        return rows > 0 ? 0 : 1;
    }
    const bool stats = mode.startsWith(QLatin1String("--stats"));
    const bool items = mode.startsWith(QLatin1String("--annual-items"));
    const bool memory = mode.endsWith(QLatin1String("-memory"));
    if (memory) // the reader connection opened and warm before the mark
        bench::block(database->read(schemaVersionOf));
    const qint64 before = bench::statusBytes("VmRSS");
    const qint64 fileBefore = bench::mappedFileBytes();
    bench::resetPeak();
    const size_t rows = stats ? bench::block(database->read(yearStatsOf))
        : items               ? bench::block(database->read(annualReportOfItems))
                              : bench::block(database->read(annualReportOf));
    // Pages of the memory-mapped file stay resident once read: what they
    // grew by is the file, not memory the work allocated.
    const qint64 peak = bench::statusBytes("VmHWM") - before - (bench::mappedFileBytes() - fileBefore);
    std::printf("%lld %zu\n", static_cast<long long>(memory ? peak : 0), rows);
    bench::blockVoid(database->close());
    return rows > 0 ? 0 : 1;
}

// ---- in the benchmark process -----------------------------------------------------------

QString selfPath;

const QString kStatsColumns = QStringLiteral(
    "record_id, type, sub_type, money_minor, discount_minor, record_cat_id, record_time, create_date, asset_id, "
    "from_asset_id, to_asset_id, remark, extra_info, rel_info, installment");

// The shell command reading `sql` over the generated ledger, output dropped.
void timeShell(benchmark::State& state, const QString& sql)
{
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty()) {
        state.SkipWithError("no sqlite3 shell on the PATH");
        for (auto _ : state) {}
        return;
    }
    bench::timeProcess(state, QStringLiteral("/bin/sh"),
                       {QStringLiteral("-c"), QStringLiteral("\"$0\" -readonly \"$1\" \"$2\" >/dev/null"), shell,
                        bench::generatedLedgerFile(), sql});
}

void statsOurs(benchmark::State& state)
{
    bench::timeProcess(state, selfPath, {QStringLiteral("--stats-once"), bench::generatedLedgerFile()});
}
BENCHMARK(statsOurs)->Name("statsFreshProcess/ours")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void statsBaseline(benchmark::State& state)
{
    timeShell(state,
              QStringLiteral("SELECT %1 FROM record WHERE account_book_id IN (1) AND record_time BETWEEN %2 AND "
                             "%3 AND exclude_ex_in = 0 AND exclude_budget = 0 ORDER BY record_time DESC, "
                             "create_date DESC, record_id DESC")
                  .arg(kStatsColumns)
                  .arg(reportYear().startMs())
                  .arg(reportYear().endMs()));
}
BENCHMARK(statsBaseline)
    ->Name("statsFreshProcess/baseline")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

void annualOurs(benchmark::State& state)
{
    bench::timeProcess(state, selfPath, {QStringLiteral("--annual-once"), bench::generatedLedgerFile()});
}
BENCHMARK(annualOurs)->Name("annualFreshProcess/ours")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void annualBaseline(benchmark::State& state)
{
    timeShell(
        state,
        QStringLiteral(
            "SELECT r.record_id, r.type, r.sub_type, r.money_minor, r.discount_minor, r.extra_info, r.rel_info, "
            "r.installment, r.exclude_ex_in, r.exclude_budget, r.record_time, r.account_book_id, CASE WHEN "
            "c.parent_cat_id IS NOT NULL AND c.parent_cat_id != -1 AND pc.id IS NOT NULL THEN pc.id ELSE "
            "r.record_cat_id END, r.asset_id, r.from_asset_id, r.to_asset_id, COALESCE(pc.name, c.name), "
            "COALESCE(pc.icon, c.icon), CASE WHEN r.type = 3 THEN COALESCE(fa.name, a.name, ta.name) ELSE "
            "COALESCE(a.name, fa.name, ta.name) END FROM record r LEFT JOIN record_category c ON r.record_cat_id = "
            "c.id LEFT JOIN record_category pc ON c.parent_cat_id = pc.id AND c.parent_cat_id != -1 LEFT JOIN asset a "
            "ON r.asset_id = a.id AND a.type != 4 LEFT JOIN asset fa ON r.from_asset_id = fa.id AND fa.type != 4 LEFT "
            "JOIN asset ta ON r.to_asset_id = ta.id AND ta.type != 4 WHERE r.record_time BETWEEN %1 AND %2 AND r.type "
            "!= 15 ORDER BY r.record_time DESC, r.record_id DESC")
            .arg(reportYear().startMs())
            .arg(reportYear().endMs()));
}
BENCHMARK(annualBaseline)
    ->Name("annualFreshProcess/baseline")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

// The annual report from whole items, as it was computed before the
// compact entries, against the same shell run.
void annualItemsOurs(benchmark::State& state)
{
    bench::timeProcess(state, selfPath, {QStringLiteral("--annual-items-once"), bench::generatedLedgerFile()});
}
BENCHMARK(annualItemsOurs)
    ->Name("annualItemsFreshProcess/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(annualBaseline)
    ->Name("annualItemsFreshProcess/baseline")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

std::map<std::string, std::string> closingLines;

void openCloseOurs(benchmark::State& state)
{
    bench::timeProcess(state, selfPath, {QStringLiteral("--open-close"), bench::generatedLedgerFile()});
    const bench::ProcessRun run =
        bench::runToEnd(selfPath, {QStringLiteral("--open-close-libraries"), bench::generatedLedgerFile()});
    if (run.output) {
        const QList<QByteArray> fields = run.output->trimmed().split(' ');
        closingLines["libraries"] =
            "libraries mapped by a process that opens the data layer = " + fields.value(0).toStdString()
            + (fields.value(1) == "1" ? " (Qt Network among them)" : " (no Qt Network)");
    }
}
BENCHMARK(openCloseOurs)->Name("openCloseProcess/ours")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void openCloseBaseline(benchmark::State& state) { timeShell(state, QStringLiteral("PRAGMA schema_version")); }
BENCHMARK(openCloseBaseline)
    ->Name("openCloseProcess/baseline")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

// The smallest growth of five children run with `mode`, in MiB.
void peakOf(benchmark::State& state, const char* mode, const std::string& name)
{
    double smallest = -1;
    for (auto _ : state) {
        const bench::ProcessRun run = bench::runToEnd(selfPath, {QLatin1String(mode), bench::generatedLedgerFile()});
        if (!run.output) {
            state.SkipWithError(("the child failed: " + run.failure).c_str());
            return;
        }
        const double mib = static_cast<double>(run.output->trimmed().split(' ').value(0).toLongLong()) / kMiB;
        smallest = smallest < 0 ? mib : std::min(smallest, mib);
        state.SetIterationTime(mib / 1000.0);
    }
    state.counters["peakMiB"] = smallest;
    char line[160];
    std::snprintf(line, sizeof line, "peak %-12s = %.1f MiB%s", name.c_str(), smallest,
                  smallest <= kPeakLimitMiB ? " (within 16 MiB)" : " (ABOVE 16 MiB)");
    closingLines["peak " + name] = line;
}

void statsPeak(benchmark::State& state) { peakOf(state, "--stats-memory", "stats"); }
BENCHMARK(statsPeak)->Name("statsPeakMemory")->UseManualTime()->Iterations(5);

void annualPeak(benchmark::State& state) { peakOf(state, "--annual-memory", "annual"); }
BENCHMARK(annualPeak)->Name("annualPeakMemory")->UseManualTime()->Iterations(5);

void annualItemsPeak(benchmark::State& state) { peakOf(state, "--annual-items-memory", "annual items"); }
BENCHMARK(annualItemsPeak)->Name("annualItemsPeakMemory")->UseManualTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strncmp(argv[1], "--", 2) == 0 && std::strcmp(argv[1], "--benchmark_filter") != 0) {
        const QString mode = QString::fromLocal8Bit(argv[1]);
        static const QStringList kModes{
            QStringLiteral("--stats-once"),        QStringLiteral("--stats-memory"),
            QStringLiteral("--annual-once"),       QStringLiteral("--annual-memory"),
            QStringLiteral("--annual-items-once"), QStringLiteral("--annual-items-memory"),
            QStringLiteral("--open-close"),        QStringLiteral("--open-close-libraries")};
        if (kModes.contains(mode)) {
            return bench::runChildStep([&] { return runChild(mode, QString::fromLocal8Bit(argv[2])); });
        }
    }
    bench::pinToTwoCores();
    selfPath = QCoreApplication::applicationFilePath();
    ::benchmark::Initialize(&argc, argv);
    zm::bench::RatioReporter reporter;
    ::benchmark::RunSpecifiedBenchmarks(&reporter);
    ::benchmark::Shutdown();
    for (const auto& [key, line] : closingLines)
        std::printf("%s\n", line.c_str());
    zm::bench::runClosingSteps();
    return 0;
}
