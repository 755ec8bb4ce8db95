// Quitting the whole application (the lifecycle's exit: open pages closed,
// the lifecycle pass awaited, the scheduler's exit work, the exit steps, the
// database closed with its write-ahead log folded into the main file), from
// the request to the end of the exit, over a ledger of 10,000 records:
//
//   quit/after_export_import_undo  the running application first exported
//                                  the ledger as CSV, imported that file
//                                  and undid the import (a walk that once
//                                  quit in 1.8-2.0 s)
//   quit/baseline                  the same ledger, opened and quit
//
// Target: after_export_import_undo under 0.5 s in the Release build; the
// ratio to the baseline is printed beside it. The median of 5 starts each.
#include "bench_app.h"

#include "data/import/csv_excel_service.h"
#include "data/ledger/ledger_generator.h"
#include "features/framework/app_providers.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QUuid>

#include <sqlite3.h>

namespace {

using namespace zm;

constexpr int kRecords = 10000;

// The 10,000-record ledger, written once, its write-ahead log folded in.
const QString& ledgerFile()
{
    static QTemporaryDir dir{bench::benchDirBase()};
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("quit.sqlite"));
        ledger::LedgerGeneratorOptions options;
        options.records = kRecords;
        options.years = 1;
        options.endMs = ledger::generatorEndOf(QDate::currentDate(), QDateTime::currentMSecsSinceEpoch());
        ledger::generateLedgerFile(p, options);
        sqlite3* raw = nullptr;
        sqlite3_open(QFile::encodeName(p).constData(), &raw);
        sqlite3_exec(raw, "PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
        return p;
    }();
    return path;
}

// In the running application: the ledger exported as CSV, the file
// imported into the current book and the import undone, as a user does
// them on the import and export page. False when a step failed.
bool exportImportUndo(bench::BenchApp& app)
{
    try {
        DatabasePtr database = bench::block(app.container().read(databaseProvider));
        imports::CsvExcelService service(database);
        const QByteArray bytes = bench::block(service.exportCsv({})).bytes;
        const imports::CsvImportPreview preview =
            bench::block(service.previewImport(true, bytes, QStringLiteral("export.csv"), std::nullopt));
        const imports::CsvImportCommitResult committed =
            bench::block(service.commitImport(true, QUuid::createUuid().toString(), preview, true, 1));
        bench::block(service.undoBatch(committed.batchId, QUuid::createUuid().toString()));
        bench::spinUntil([&] { return app.container().isIdle(); });
        return committed.importedBillCount > 0;
    } catch (const Failure& failure) {
        std::fprintf(stderr, "the export, import or undo failed: %s\n", qPrintable(failure.message()));
        return false;
    }
}

// One start, the steps when asked, and the timed quit; seconds.
double oneQuit(bool throughSteps, bool* ok)
{
    bench::BenchApp app;
    if (const std::optional<const char*> failed = app.start(ledgerFile())) {
        std::fprintf(stderr, "%s\n", *failed);
        *ok = false;
        return 0;
    }
    bench::spinUntil([&] { return app.container().isIdle(); });
    if (throughSteps && !exportImportUndo(app)) {
        *ok = false;
        app.stop();
        return 0;
    }
    bench::settle(300);
    QElapsedTimer quit;
    quit.start();
    app.stop();
    return double(quit.nsecsElapsed()) / 1e9;
}

void quitCase(benchmark::State& state, bool throughSteps)
{
    for (auto _ : state) {
        std::vector<double> runs;
        for (int i = 0; i < 5; ++i) {
            bool ok = true;
            const double seconds = oneQuit(throughSteps, &ok);
            if (!ok) {
                state.SkipWithError("a start or a step failed");
                return;
            }
            runs.push_back(seconds);
        }
        std::sort(runs.begin(), runs.end());
        state.SetIterationTime(runs[runs.size() / 2]);
    }
}

void quitAfterSteps(benchmark::State& state) { quitCase(state, true); }
void quitFresh(benchmark::State& state) { quitCase(state, false); }

} // namespace

BENCHMARK(quitFresh)->Name("quit/baseline")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(quitAfterSteps)
    ->Name("quit/after_export_import_undo")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    ::benchmark::Initialize(&argc, argv);
    zm::bench::RatioReporter reporter;
    ::benchmark::RunSpecifiedBenchmarks(&reporter);
    ::benchmark::Shutdown();
    zm::bench::runClosingSteps();
    return 0;
}
