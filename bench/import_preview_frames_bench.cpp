// The import tab's preview card in the running application at 1280 × 800
// on the generated ledger: a CSV of 10,000 failed rows against the same
// file with 50. Two pairs, each against the file of 50 rows in the same
// process (target 1.2x for both):
// - preview: from the pick to the first frame that shows the card with its
//   failed rows (the file decoded, analysed, the card built and drawn);
// - frame: one frame that paints the shown card again (bench_app.h's
//   uncoveredFrameNs), the cost of the card on screen alone.
// The card lists the first 50 failed rows and one line for the rest, so
// neither may grow with the file's failures.
#include "bench_app.h"
#include "bench_async.h"

#include "data/files/file_access.h"
#include "domain/import/sheet_recognition.h"
#include "features/import/csv_import_notifier.h"
#include "features/import/import_rows_model.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace zm;

constexpr int kManyFailed = 10000;
constexpr int kFewFailed = 50;

bench::BenchApp* g_app = nullptr;

// Answers every open panel with one path.
class OnePathChooser final : public files::FileChooser {
public:
    explicit OnePathChooser(QString path) : m_path(std::move(path)) {}
    QCoro::Task<std::optional<QString>> chooseSaveLocation(QString, std::optional<files::FileTypeGroup>) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> chooseDirectory(std::optional<QString>) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> chooseOpenFile(std::optional<files::FileTypeGroup>) override
    {
        std::optional<QString> out = m_path;
        co_return out;
    }

private:
    QString m_path;
};

// The template's header and `failed` rows whose date no layout reads.
QString failedRowsFile(int failed)
{
    static QTemporaryDir dir{bench::benchDirBase()};
    const QString path = dir.filePath(QStringLiteral("failed%1.csv").arg(failed));
    if (QFile::exists(path))
        return path;
    const QByteArray bytes = imports::generateOfficialTemplateV3Bytes();
    QByteArray csv = bytes.left(bytes.indexOf('\n') + 1);
    for (int i = 0; i < failed; ++i)
        csv += "不是日期,支出,餐饮," + QByteArray::number(i + 1) + ".00,,,,,,,,\r\n";
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(csv) != csv.size())
        return {};
    return path;
}

imports::CsvImportNotifier* importViewModel()
{
    QQuickItem* page = g_app->item(QStringLiteral("csv_import_page"));
    return page ? page->findChild<imports::CsvImportNotifier*>(QStringLiteral("csv_import_vm")) : nullptr;
}

// Whether the card shows the preview of `failed` rows with its list.
bool cardShows(imports::CsvImportNotifier* vm, int failed)
{
    return vm->preview().failedCount == failed && !vm->busy()
        && g_app->item(QStringLiteral("import_preview_card")) != nullptr
        && g_app->item(QStringLiteral("import_fail_row_0")) != nullptr;
}

// Picks the file of `failed` rows on a freshly opened import tab and
// returns the nanoseconds from the pick to the frame that drew the card;
// -1 when it did not show. The page stays open.
qint64 pickAndShow(int failed)
{
    if (!g_app->push(QStringLiteral("/import/csv"), QStringLiteral("csv_import_page")))
        return -1;
    imports::CsvImportNotifier* vm = importViewModel();
    if (!vm)
        return -1;
    bench::spinUntil([] { return g_app->container().isIdle(); });
    bench::settle(200);
    vm->setFileAccess(std::make_shared<files::FileAccess>(std::make_shared<OnePathChooser>(failedRowsFile(failed))));
    g_app->armFrameProbe([vm, failed] { return cardShows(vm, failed); });
    const qint64 start = g_app->nowNs();
    vm->pickFile();
    const qint64 swap = g_app->waitForArmedFrame(20000);
    return swap < 0 ? -1 : swap - start;
}

void preview(benchmark::State& state, int failed)
{
    for (auto _ : state) {
        const qint64 ns = pickAndShow(failed);
        if (ns < 0) {
            state.SkipWithError("the preview card did not show");
            return;
        }
        state.SetIterationTime(double(ns) / 1e9);
        if (!g_app->pop(QStringLiteral("csv_import_page"))) {
            state.SkipWithError("the page did not close");
            return;
        }
        bench::settle(200);
    }
}

void frame(benchmark::State& state, int failed)
{
    if (pickAndShow(failed) < 0) {
        state.SkipWithError("the preview card did not show");
        return;
    }
    bench::settle(300);
    for (auto _ : state) {
        const qint64 ns = g_app->uncoveredFrameNs();
        if (ns < 0) {
            state.SkipWithError("no frame came");
            break;
        }
        state.SetIterationTime(double(ns) / 1e9);
    }
    if (imports::CsvImportNotifier* vm = importViewModel())
        state.counters["lines"] = double(vm->failedRows()->count());
    g_app->pop(QStringLiteral("csv_import_page"));
    bench::settle(200);
}

void previewMany(benchmark::State& state) { preview(state, kManyFailed); }
void previewFew(benchmark::State& state) { preview(state, kFewFailed); }
void frameMany(benchmark::State& state) { frame(state, kManyFailed); }
void frameFew(benchmark::State& state) { frame(state, kFewFailed); }

} // namespace

BENCHMARK(previewFew)->Name("preview/baseline")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(previewMany)->Name("preview/ours")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(frameFew)->Name("frame/baseline")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);
BENCHMARK(frameMany)->Name("frame/ours")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);

int main(int argc, char** argv)
{
    return zm::bench::runInApplication(argc, argv, g_app, []() -> std::optional<const char*> {
        if (failedRowsFile(kManyFailed).isEmpty() || failedRowsFile(kFewFailed).isEmpty())
            return "the CSV files could not be written";
        return std::nullopt;
    });
}
