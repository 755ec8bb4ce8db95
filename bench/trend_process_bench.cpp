// The asset trend read as a whole process sees it, over the generated
// ledger of 100,000 records, each run in a fresh child process of this
// executable, on the two cores the benchmark runs on (pinned to the first
// two it may use when the caller did not hold it to two):
//  - trendFreshProcess: the child opens the file, reads the trend inputs and
//    runs computeAssetTrend in one reader unit, then exits (ours), against
//    the `sqlite3` shell reading the same record columns of the same file
//    (baseline). Target ≤ 1.5×. Skipped when no `sqlite3` is on the PATH.
//  - trendPeakMemory: the growth of the child's resident set while the trend
//    state's read (the compact entries) and computeAssetTrend run, from a
//    reset high-water mark, less the pages of the memory-mapped file it
//    brought in (ours), against the same growth for the bare statement
//    reading the same columns into plain structs (baseline). Target: ours
//    ≤ 16 MiB; printed after the run.
#include "bench_async.h"
#include "bench_process.h"
#include "bench_support.h"
#include "generated_ledger.h"

#include "core/failure.h"
#include "data/db/database.h"
#include "data/ledger/ledger_records.h"
#include "data/report/asset_trend_queries.h"
#include "domain/ledger/billing_period.h"
#include "domain/report/asset_trend.h"

#include <QFile>
#include <QStandardPaths>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace zm;

using bench::kMiB;
using bench::mappedFileBytes;
using bench::ProcessRun;
using bench::resetPeak;
using bench::runToEnd;
using bench::statusBytes;
using bench::timeProcess;
constexpr double kPeakLimitMiB = 16.0;

// ---- in the child ---------------------------------------------------------------------

report::AssetTrendResult trendOf(db::Connection& c)
{
    const report::AssetTrendQueries::Entries records = report::AssetTrendQueries::readTrendEntries(c);
    const report::AssetTrendQueries::Accounts accounts = report::AssetTrendQueries::readAccounts(c);
    const ledger::RateTable rates = ledger::loadRates(c);
    std::map<qint64, int> startDays;
    for (const db::AccountBook& b : c.selectRows(db::AccountBooksTable(), QStringLiteral("ORDER BY sort, id")))
        startDays[b.id] = static_cast<int>(b.startDay);
    return computeAssetTrend(accounts, 1, startDays, report::AssetTrendFilter::allEffective(),
                             report::AssetTrendPerspective::netWorth, rates,
                             std::span<const report::TrendEntry>(records), std::nullopt, false);
}

// The stored values of a trend record, as the bare SQL reads them.
struct BareTrendRow {
    qint64 type, subType, money;
    std::optional<qint64> discount;
    qint64 time, asset, from, to, book;
    std::optional<QString> extraInfo;
};

size_t bareTrendRows(const QString& file)
{
    sqlite3* raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw,
                       "SELECT type, sub_type, money_minor, discount_minor, record_time, asset_id, from_asset_id, "
                       "to_asset_id, account_book_id, extra_info FROM record WHERE record_time > 0 ORDER BY "
                       "record_time DESC, record_id DESC",
                       -1, &st, nullptr);
    std::vector<BareTrendRow> rows;
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::optional<QString> extra;
        if (sqlite3_column_type(st, 9) != SQLITE_NULL)
            extra = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 9)),
                                      sqlite3_column_bytes(st, 9));
        std::optional<qint64> discount;
        if (sqlite3_column_type(st, 3) != SQLITE_NULL)
            discount = sqlite3_column_int64(st, 3);
        rows.push_back(BareTrendRow{sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1),
                                    sqlite3_column_int64(st, 2), discount, sqlite3_column_int64(st, 4),
                                    sqlite3_column_int64(st, 5), sqlite3_column_int64(st, 6),
                                    sqlite3_column_int64(st, 7), sqlite3_column_int64(st, 8), std::move(extra)});
    }
    sqlite3_finalize(st);
    sqlite3_close_v2(raw);
    return rows.size();
}

// The child's work for `mode` over `file`; prints one line and returns the
// exit code (0 when the trend or the rows came out).
int runChild(const QString& mode, const QString& file)
{
    if (mode == QLatin1String("--bare-memory")) {
        const qint64 before = statusBytes("VmRSS");
        const qint64 fileBefore = mappedFileBytes();
        resetPeak();
        const size_t rows = bareTrendRows(file);
        const qint64 fileGrowth = mappedFileBytes() - fileBefore;
        std::printf("%lld %zu\n", static_cast<long long>(statusBytes("VmHWM") - before - fileGrowth), rows);
        return rows > 0 ? 0 : 1;
    }
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(file);
    // The reader connection opened and warm before the mark.
    bench::blockVoid([](std::shared_ptr<db::AppDatabase> d) -> QCoro::Task<> {
        co_await d->read([](db::Connection& c) { return report::AssetTrendQueries::readAccounts(c).size(); });
    }(database));
    const qint64 before = statusBytes("VmRSS");
    const qint64 fileBefore = mappedFileBytes();
    resetPeak();
    const report::AssetTrendResult trend = bench::block(database->read(trendOf));
    // Pages of the memory-mapped file stay resident once read: what they
    // grew by is the file, not memory the read allocated.
    const qint64 peak = statusBytes("VmHWM") - before - (mappedFileBytes() - fileBefore);
    std::printf("%lld %zu\n", static_cast<long long>(peak), trend.points.size());
    bench::blockVoid(database->close());
    return trend.points.empty() ? 1 : 0;
}

// ---- in the benchmark process -----------------------------------------------------------

QString selfPath;

void freshProcessOurs(benchmark::State& state)
{
    timeProcess(state, selfPath, {QStringLiteral("--trend-once"), bench::generatedLedgerFile()});
}
BENCHMARK(freshProcessOurs)
    ->Name("trendFreshProcess/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

void freshProcessBaseline(benchmark::State& state)
{
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty()) {
        state.SkipWithError("no sqlite3 shell on the PATH");
        for (auto _ : state) {}
        return;
    }
    timeProcess(state, QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("\"$0\" -readonly \"$1\" \"SELECT type, sub_type, money_minor, discount_minor, "
                                "record_time, asset_id, from_asset_id, to_asset_id, account_book_id, extra_info FROM "
                                "record WHERE record_time > 0 ORDER BY record_time DESC, record_id DESC\" >/dev/null"),
                 shell, bench::generatedLedgerFile()});
}
BENCHMARK(freshProcessBaseline)
    ->Name("trendFreshProcess/baseline")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

std::map<std::string, double> peakMiB;

// The smallest growth of five children run with `mode`, in MiB.
void peakOf(benchmark::State& state, const char* mode, const std::string& name)
{
    double smallest = -1;
    for (auto _ : state) {
        const ProcessRun run = runToEnd(selfPath, {QLatin1String(mode), bench::generatedLedgerFile()});
        const std::optional<QByteArray>& out = run.output;
        if (!out) {
            state.SkipWithError(("the child failed: " + run.failure).c_str());
            return;
        }
        const double mib = static_cast<double>(out->trimmed().split(' ').value(0).toLongLong()) / kMiB;
        smallest = smallest < 0 ? mib : std::min(smallest, mib);
        // The time stands for the memory, so the ratio line compares it.
        state.SetIterationTime(mib / 1000.0);
    }
    state.counters["peakMiB"] = smallest;
    peakMiB[name] = smallest;
}

void peakMemoryOurs(benchmark::State& state) { peakOf(state, "--trend-memory", "ours"); }
BENCHMARK(peakMemoryOurs)->Name("trendPeakMemory/ours")->UseManualTime()->Iterations(5);

void peakMemoryBaseline(benchmark::State& state) { peakOf(state, "--bare-memory", "baseline"); }
BENCHMARK(peakMemoryBaseline)->Name("trendPeakMemory/baseline")->UseManualTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strncmp(argv[1], "--", 2) == 0 && std::strcmp(argv[1], "--benchmark_filter") != 0) {
        const QString mode = QString::fromLocal8Bit(argv[1]);
        if (mode == QLatin1String("--trend-once") || mode == QLatin1String("--trend-memory")
            || mode == QLatin1String("--bare-memory")) {
            return bench::runChildStep([&] { return runChild(mode, QString::fromLocal8Bit(argv[2])); });
        }
    }
    bench::pinToTwoCores();
    selfPath = QCoreApplication::applicationFilePath();
    ::benchmark::Initialize(&argc, argv);
    zm::bench::RatioReporter reporter;
    ::benchmark::RunSpecifiedBenchmarks(&reporter);
    ::benchmark::Shutdown();
    for (const auto& [name, mib] : peakMiB)
        std::printf("peak trendRead %-8s = %.1f MiB%s\n", name.c_str(), mib,
                    name == "ours" ? (mib <= kPeakLimitMiB ? " (within 16 MiB)" : " (ABOVE 16 MiB)") : "");
    zm::bench::runClosingSteps();
    return 0;
}
