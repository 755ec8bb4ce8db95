// The asset trend screen and the annual report's bills tab over the
// generated ledger of 100,000 records, in the running application at
// 1280 × 800 (offscreen), each to the frame that draws its chart:
//  - trendOpen: from pushing "/stats/trend" (the trend state's inputs
//    disposed before, as nothing else holds them) to the frame after the
//    month-end chart has its points (ours), against the trend computed end
//    to end in one reader unit (the AssetTrendQueries reads and
//    computeAssetTrend) plus one frame of the same scene (baseline);
//  - trendWrite: from a write to one record to the frame after the chart's
//    points changed (ours), against the same write, the same end-to-end
//    computation after it and one frame (baseline);
//  - annualOpen: from pushing "/stats/annual?year=" the newest full year of
//    the ledger (its report disposed before) to the frame after the bar
//    chart has its months (ours), against the annual records read and
//    computeAnnualReport in one reader unit plus one frame (baseline);
//  - annualWrite: from a write to one record of that year to the frame
//    after the bar chart changed, against the same write, the report end to
//    end and one frame (baseline).
// The trend is shown for all time ("asset_trend_mode" 1), so that a write
// to any record moves the chart. Target: every ratio ≤ 1.25; absolute
// (median of 5, Release, two cores) trend ≤ 200 ms, report ≤ 120 ms.
#include "bench_app.h"
#include "bench_async.h"

#include "data/db/preferences.h"
#include "data/ledger/ledger_records.h"
#include "data/report/annual_report_queries.h"
#include "data/report/asset_trend_queries.h"
#include "domain/ledger/billing_period.h"
#include "features/framework/provider_container.h"
#include "features/report/annual_report_providers.h"
#include "features/report/asset_trend_providers.h"

#include <QElapsedTimer>

namespace {

using namespace zm;

constexpr int kIterations = 5;

bench::BenchApp* g_app = nullptr;
DatabasePtr g_database;

// The newest year with records all through it, and the book's start day.
int g_year = 0;
int g_startDay = 1;
qint64 g_bookId = 1;

template <typename T>
T await(QCoro::Task<T> task)
{
    return bench::block(std::move(task));
}

// ---- the computations of the baselines ----------------------------------------------

// The trend as its state computes it, all in one reader unit.
size_t trendEndToEnd()
{
    const report::AssetTrendResult trend = await(g_database->read([](db::Connection& c) {
        const report::AssetTrendQueries::Entries entries = report::AssetTrendQueries::readTrendEntries(c);
        const report::AssetTrendQueries::Accounts accounts = report::AssetTrendQueries::readAccounts(c);
        const ledger::RateTable rates = ledger::loadRates(c);
        std::map<qint64, int> startDays;
        for (const db::AccountBook& b : c.selectRows(db::AccountBooksTable(), QStringLiteral("ORDER BY sort, id")))
            startDays[b.id] = static_cast<int>(b.startDay);
        const QString mode = db::readPreference(c, db::prefs::assetTrendMode).value_or(report::kAssetTrendModeYear);
        return computeAssetTrend(
            accounts, g_bookId, startDays, report::AssetTrendFilter::allEffective(),
            report::AssetTrendPerspective::netWorth, rates, std::span<const report::TrendEntry>(entries),
            mode == report::kAssetTrendModeAllTime ? std::nullopt : std::optional<int>(g_year), false);
    }));
    return trend.points.size();
}

// The annual report of the year as its stream computes it.
size_t annualEndToEnd()
{
    const ledger::BillingPeriod period = ledger::BillingPeriod::year(g_year, g_startDay);
    const report::AnnualReportResult report =
        await(g_database->read([from = period.startMs(), to = period.endMs()](db::Connection& c) {
            const report::AnnualReportQueries::Items items =
                report::AnnualReportQueries::readAnnualRecords(c, g_bookId, from, to);
            return computeAnnualReport(items, g_startDay, g_year);
        }));
    return static_cast<size_t>(report.incomeCount + report.expenseCount);
}

// Moves one record's amount by ±1.00 in turn: the newest expense of the
// report year (so that both the trend and the report change).
void writeOneRecord()
{
    static bool upLast = false;
    upLast = !upLast;
    const bool up = upLast;
    const ledger::BillingPeriod period = ledger::BillingPeriod::year(g_year, g_startDay);
    await(g_database->write([up, from = period.startMs(), to = period.endMs()](db::Connection& c) {
        return c.execute(QStringLiteral("UPDATE record SET money_minor = money_minor + ?1 WHERE rowid = (SELECT rowid "
                                        "FROM record WHERE type = ?2 AND account_book_id = ?3 AND record_time BETWEEN "
                                        "?4 AND ?5 ORDER BY record_time DESC LIMIT 1)"),
                         {up ? 100 : -100, ledger::recordTypeCode(ledger::RecordType::expense), g_bookId, from, to});
    }));
}

// ---- the screens ----------------------------------------------------------------------

const QString kTrendPage = QStringLiteral("asset-trend-page");
const QString kAnnualPage = QStringLiteral("annual-report-page");

QVariantList chartValues(const char* item, const char* property)
{
    QQuickItem* chart = g_app->item(QString::fromLatin1(item));
    return chart && chart->isVisible() ? chart->property(property).toList() : QVariantList();
}
QVariantList trendPoints() { return chartValues("trend-line-chart", "points"); }
QVariantList annualMonths() { return chartValues("annual-bar-chart", "months"); }

QString annualLocation() { return QStringLiteral("/stats/annual?year=%1").arg(g_year); }

void disposeTrendState() { report::AssetTrendState::invalidateInputs(g_app->container()); }

void disposeAnnualReport()
{
    for (const std::optional<qint64> book : {std::optional<qint64>(g_bookId), std::optional<qint64>()})
        g_app->container().invalidate(
            report::annualReportDataProvider(report::AnnualReportKey{book, g_startDay, g_year}));
}

// Times the opening of `location` until the frame after `ready()`; the page
// closed and `dispose` run before each iteration.
void timeOpening(benchmark::State& state, const QString& location, const QString& page,
                 const std::function<void()>& dispose, const std::function<bool()>& ready)
{
    double pageMs = 0;
    for (auto _ : state) {
        if (g_app->item(page))
            g_app->pop(page);
        dispose();
        bench::settle(100);
        const qint64 start = g_app->nowNs();
        g_app->router().push(location);
        // How much of the opening passes before the page exists (the page is
        // made within the push).
        pageMs += double(g_app->nowNs() - start) / 1e6;
        if (!g_app->waitForFrameAfter(ready)) {
            state.SkipWithError("the chart did not show");
            return;
        }
        state.SetIterationTime(double(g_app->lastFrameNs() - start) / 1e9);
    }
    state.counters["pageMs"] = pageMs / double(std::max<int64_t>(1, state.iterations()));
}

// Opens `location` once and waits for its chart.
bool openOnce(const QString& location, const QString& page, const std::function<bool()>& ready)
{
    if (g_app->item(page) && ready())
        return true; // drawn already: a scene without change draws no frame
    if (!g_app->item(page) && !g_app->push(location, page))
        return false;
    return g_app->waitForFrameAfter(ready);
}

// Times a write until the frame after `values()` changed.
void timeWrite(benchmark::State& state, const QString& location, const QString& page,
               const std::function<QVariantList()>& values)
{
    if (!openOnce(location, page, [&] { return !values().isEmpty(); })) {
        state.SkipWithError("the chart did not show");
        return;
    }
    for (auto _ : state) {
        bench::settle(100);
        const QVariantList before = values();
        const qint64 start = g_app->nowNs();
        writeOneRecord();
        if (!g_app->waitForFrameAfter([&] { return values() != before && !values().isEmpty(); })) {
            state.SkipWithError("the chart did not change");
            return;
        }
        state.SetIterationTime(double(g_app->lastFrameNs() - start) / 1e9);
    }
}

// Times `compute` (after the write, when `write`) plus one frame of the
// page's scene.
void timeBaseline(benchmark::State& state, const QString& location, const QString& page,
                  const std::function<bool()>& ready, const std::function<size_t()>& compute, bool write)
{
    if (!openOnce(location, page, ready)) {
        state.SkipWithError("the chart did not show");
        return;
    }
    for (auto _ : state) {
        bench::settle(100);
        QElapsedTimer t;
        t.start();
        if (write)
            writeOneRecord();
        if (compute() == 0) {
            state.SkipWithError("the computation gave nothing");
            return;
        }
        const qint64 computed = t.nsecsElapsed();
        // The page follows the write too: its frame is not part of the
        // baseline, so it is drawn before the one frame is timed.
        if (write)
            bench::settle(400);
        state.SetIterationTime(double(computed + g_app->oneFrameNs()) / 1e9);
    }
}

void trendOpenOurs(benchmark::State& state)
{
    timeOpening(state, QStringLiteral("/stats/trend"), kTrendPage, disposeTrendState,
                [] { return !trendPoints().isEmpty(); });
}
void trendOpenBaseline(benchmark::State& state)
{
    timeBaseline(
        state, QStringLiteral("/stats/trend"), kTrendPage, [] { return !trendPoints().isEmpty(); }, trendEndToEnd,
        false);
}
void trendWriteOurs(benchmark::State& state)
{
    timeWrite(state, QStringLiteral("/stats/trend"), kTrendPage, trendPoints);
}
void trendWriteBaseline(benchmark::State& state)
{
    timeBaseline(
        state, QStringLiteral("/stats/trend"), kTrendPage, [] { return !trendPoints().isEmpty(); }, trendEndToEnd,
        true);
}

void annualOpenOurs(benchmark::State& state)
{
    if (g_app->item(kTrendPage))
        g_app->pop(kTrendPage);
    timeOpening(state, annualLocation(), kAnnualPage, disposeAnnualReport, [] { return !annualMonths().isEmpty(); });
}
void annualOpenBaseline(benchmark::State& state)
{
    timeBaseline(
        state, annualLocation(), kAnnualPage, [] { return !annualMonths().isEmpty(); }, annualEndToEnd, false);
}
void annualWriteOurs(benchmark::State& state) { timeWrite(state, annualLocation(), kAnnualPage, annualMonths); }
void annualWriteBaseline(benchmark::State& state)
{
    timeBaseline(
        state, annualLocation(), kAnnualPage, [] { return !annualMonths().isEmpty(); }, annualEndToEnd, true);
}

// Reads the report year and the book's start day, and stores the all-time
// trend mode; false when the ledger has no full year.
bool prepareLedger()
{
    g_database = await(g_app->container().read(databaseProvider));
    g_bookId = await(g_app->container().read(currentBookIdProvider));
    const auto [newest, startDay] = await(g_database->read([](db::Connection& c) {
        const db::ResultRows rows = c.select(QStringLiteral("SELECT MAX(record_time) AS newest FROM record"));
        const qint64 newestMs = rows.empty() ? 0 : rows.front().intValue(u"newest").value_or(0);
        qint64 day = 1;
        for (const db::AccountBook& b : c.selectRows(db::AccountBooksTable(), QStringLiteral("ORDER BY sort, id")))
            if (b.id == g_bookId)
                day = b.startDay;
        return std::pair<qint64, int>(newestMs, static_cast<int>(day));
    }));
    if (newest <= 0)
        return false;
    // The year before the newest record's: complete in the generated ledger.
    g_year = QDateTime::fromMSecsSinceEpoch(newest).date().year() - 1;
    g_startDay = std::clamp(startDay, 1, 28);
    await(g_database->write([](db::Connection& c) {
        db::writePreference(c, db::prefs::assetTrendMode, report::kAssetTrendModeAllTime);
        return 0;
    }));
    return true;
}

} // namespace

BENCHMARK(trendOpenOurs)
    ->Name("trendOpen/ours")
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(trendOpenBaseline)
    ->Name("trendOpen/baseline")
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(trendWriteOurs)
    ->Name("trendWrite/ours")
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(trendWriteBaseline)
    ->Name("trendWrite/baseline")
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(annualOpenOurs)
    ->Name("annualOpen/ours")
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(annualOpenBaseline)
    ->Name("annualOpen/baseline")
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(annualWriteOurs)
    ->Name("annualWrite/ours")
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(annualWriteBaseline)
    ->Name("annualWrite/baseline")
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return zm::bench::runInApplication(argc, argv, g_app, []() -> std::optional<const char*> {
        if (!prepareLedger())
            return "the generated ledger has no records";
        zm::bench::atClose([] { g_database.reset(); });
        return std::nullopt;
    });
}
