// The data health page's first frame in the running application at 1280 ×
// 800 on the generated ledger, with a report of 20,000 findings (records
// naming a category that does not exist) against the same page with 20:
// timed from the push of "/settings/data-health", the report already checked
// and held by the container, until the first frame that shows the first
// card. Target: ≤ 1.2× the page with 20 findings; the list builds only the
// cards on screen.
#include "bench_app.h"
#include "bench_async.h"

#include "features/settings/settings_providers.h"

#include <QElapsedTimer>
#include <QFile>

#include <sqlite3.h>

namespace {

using namespace zm;

constexpr int kManyFindings = 20000;
constexpr int kFewFindings = 20;

bench::BenchApp* g_app = nullptr;
quint64 g_reportListener = 0;

// The categories of the first 20,000 records as the ledger holds them.
QList<QPair<qint64, qint64>>& originalCategories()
{
    static QList<QPair<qint64, qint64>> rows;
    return rows;
}

bool readOriginals()
{
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(bench::appDatabaseFile()).constData(), &raw, SQLITE_OPEN_READONLY, nullptr)
        != SQLITE_OK)
        return false;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw, "SELECT rowid, record_cat_id FROM record ORDER BY rowid LIMIT 20000", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        originalCategories().append({sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1)});
    sqlite3_finalize(st);
    sqlite3_close(raw);
    return originalCategories().size() == kManyFindings;
}

// The first `findings` kept rows broken, the rest as they were.
bool breakRecords(int findings)
{
    sqlite3* raw = nullptr;
    if (sqlite3_open(QFile::encodeName(bench::appDatabaseFile()).constData(), &raw) != SQLITE_OK)
        return false;
    sqlite3_exec(raw, "PRAGMA busy_timeout = 5000;", nullptr, nullptr, nullptr);
    sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw, "UPDATE record SET record_cat_id = ?1 WHERE rowid = ?2", -1, &st, nullptr);
    bool ok = true;
    for (int i = 0; i < originalCategories().size(); ++i) {
        const auto& [rowid, category] = originalCategories().at(i);
        sqlite3_bind_int64(st, 1, i < findings ? 987654321 : category);
        sqlite3_bind_int64(st, 2, rowid);
        ok = sqlite3_step(st) == SQLITE_DONE && ok;
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    ok = sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
    sqlite3_close(raw);
    return ok;
}

// Checks again with `findings` broken records and waits until the container
// holds the report.
bool prepareReport(int findings)
{
    if (!breakRecords(findings))
        return false;
    fw::ProviderContainer& c = g_app->container();
    if (g_reportListener == 0)
        g_reportListener = c.listen(settings::dataHealthReportProvider.def, [] {});
    c.invalidate(settings::dataHealthReportProvider);
    return bench::spinUntil(
        [&] {
            const fw::ProviderSnapshot s = c.snapshot(settings::dataHealthReportProvider, false);
            return s.status == fw::ProviderStatus::data
                && s.value.value<health::DataHealthReport>().issues.size() >= size_t(findings);
        },
        120000);
}

void firstFrame(benchmark::State& state, int findings)
{
    if (!prepareReport(findings)) {
        state.SkipWithError("the report did not arrive");
        return;
    }
    size_t shown = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const qint64 startNs = g_app->nowNs();
        g_app->router().push(QStringLiteral("/settings/data-health"));
        if (!g_app->waitForFrameAfter([] { return g_app->item(QStringLiteral("data_health_issue_0")) != nullptr; })) {
            state.SkipWithError("the first card did not show");
            return;
        }
        state.SetIterationTime(double(g_app->lastFrameNs() - startNs) / 1e9);
        if (QQuickItem* list = g_app->item(QStringLiteral("data_health_list")))
            shown = size_t(list->property("count").toInt());
        if (!g_app->pop(QStringLiteral("data_health_page"))) {
            state.SkipWithError("the page did not close");
            return;
        }
        bench::settle(200);
    }
    state.counters["cards"] = double(shown);
}

void manyFindings(benchmark::State& state) { firstFrame(state, kManyFindings); }
void fewFindings(benchmark::State& state) { firstFrame(state, kFewFindings); }

} // namespace

BENCHMARK(fewFindings)->Name("firstFrame/baseline")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(manyFindings)->Name("firstFrame/ours")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char** argv)
{
    return zm::bench::runInApplication(argc, argv, g_app, []() -> std::optional<const char*> {
        if (!readOriginals())
            return "the records could not be read";
        return std::nullopt;
    });
}
