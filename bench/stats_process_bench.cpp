// One year's category statistics and the annual report as a whole process
// sees them, over the generated ledger of 100,000 records (the newest full
// year, 2025), each run in a fresh process of zm_stats_process_child (which
// links the data layer alone and opens the file read-only, as the shell's
// -readonly does), on the two cores the benchmark runs on (as
// bench_trend_process):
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
//    closes it (ours; an untimed run lists the libraries it mapped), against
//    the shell reading the schema version of the same file (baseline).
//    Target ≤ 1.5×. Beside them, for the floor of this stack, programs that
//    do the shell's read of the schema version through the SQLite C API
//    and nothing of ours (bench/process_floor.cpp): `floorC` a C program,
//    `floorQtCore` the same linking Qt Core with a QCoreApplication (every
//    program of ours has both), and `writable` our child through the
//    application's own open (writer and reader, WAL, schema check,
//    checkpoint). Each prints as "ratio openCloseProcess <role>/baseline".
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

#include "domain/ledger/billing_period.h"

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

const QString kChild = QStringLiteral(ZM_STATS_PROCESS_CHILD);
const QString kFloorC = QStringLiteral(ZM_PROCESS_FLOOR_C);
const QString kFloorQtCore = QStringLiteral(ZM_PROCESS_FLOOR_QT);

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
    bench::timeProcess(state, kChild, {QStringLiteral("--stats-once"), bench::generatedLedgerFile()});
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
    bench::timeProcess(state, kChild, {QStringLiteral("--annual-once"), bench::generatedLedgerFile()});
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
    bench::timeProcess(state, kChild, {QStringLiteral("--annual-items-once"), bench::generatedLedgerFile()});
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
    bench::timeProcess(state, kChild, {QStringLiteral("--open-close"), bench::generatedLedgerFile()});
    const bench::ProcessRun run =
        bench::runToEnd(kChild, {QStringLiteral("--open-close-libraries"), bench::generatedLedgerFile()});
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

void openCloseWritable(benchmark::State& state)
{
    bench::timeProcess(state, kChild, {QStringLiteral("--open-close-writable"), bench::generatedLedgerFile()});
}
BENCHMARK(openCloseWritable)
    ->Name("openCloseProcess/writable")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

void openCloseFloorC(benchmark::State& state) { bench::timeProcess(state, kFloorC, {bench::generatedLedgerFile()}); }
BENCHMARK(openCloseFloorC)
    ->Name("openCloseProcess/floorC")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

void openCloseFloorQtCore(benchmark::State& state)
{
    bench::timeProcess(state, kFloorQtCore, {bench::generatedLedgerFile()});
}
BENCHMARK(openCloseFloorQtCore)
    ->Name("openCloseProcess/floorQtCore")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

// The smallest growth of five children run with `mode`, in MiB.
void peakOf(benchmark::State& state, const char* mode, const std::string& name)
{
    double smallest = -1;
    for (auto _ : state) {
        const bench::ProcessRun run = bench::runToEnd(kChild, {QLatin1String(mode), bench::generatedLedgerFile()});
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
    bench::pinToTwoCores();
    ::benchmark::Initialize(&argc, argv);
    zm::bench::RatioReporter reporter;
    ::benchmark::RunSpecifiedBenchmarks(&reporter);
    ::benchmark::Shutdown();
    for (const auto& [key, line] : closingLines)
        std::printf("%s\n", line.c_str());
    zm::bench::runClosingSteps();
    return 0;
}
