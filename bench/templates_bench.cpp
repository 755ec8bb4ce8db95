// The templates screens, in pairs measured in one run:
//
// - pageFirstFrame: in the running application at 1280 x 800 on the
//   generated ledger, from pushing "/templates" to the first frame that
//   shows its cards, with 500 templates of 3 books against the same with 10
//   (target 1.5x: only the cards on screen are built). The small set is
//   measured first; the rest is then written through the service's command.
//
// - drop: a drag of the first of 500 templates to the end on the templates
//   page's state, until its write is done (the table announced) and the
//   page is idle, against the
//   bare 500 UPDATEs of `sort` in one transaction (target 1.3x).
//
// - quickBarTap: a tap on an instant template of the record editor's quick
//   bar until the posted record's id is on the UI loop, against
//   applyTemplateInstant awaited bare plus the same record read (target
//   1.5x).
//
// Each iteration reports the best of three passes (the machine is shared).
#include "bench_app.h"
#include "bench_support.h"

#include "bench_async.h"
#include "data/catalog/catalog_service.h"
#include "data/command/command.h"
#include "data/ledger/account_commands.h"
#include "data/ledger/ledger_queries.h"
#include "data/template/template_remark_service.h"
#include "features/framework/screen_inputs.h"
#include "features/templates/templates_public.h"
#include "features/record_editor/screen/template_quick_bar_notifier.h"
#include "features/templates/templates_page_notifier.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUuid>

namespace {

using namespace zm;

constexpr int kTemplates = 500;

templates::TemplateDraft draftFor(int i, qint64 bookId, std::optional<qint64> category, qint64 account)
{
    templates::TemplateDraft d;
    d.type = 0;
    d.money = Money::minor(100 + i);
    d.bookId = bookId;
    d.name = QStringLiteral("模板 %1").arg(i);
    d.remark = QStringLiteral("备注 %1").arg(i);
    d.categoryId = category;
    d.assetId = account;
    d.autoSave = category.has_value();
    return d;
}

// A fresh file with one account, the default book's first category and
// `count` templates of that book.
struct TemplateFixture {
    QTemporaryDir dir{bench::benchDirBase()};
    std::shared_ptr<db::AppDatabase> database;
    qint64 account = 0, category = 0;
    QList<qint64> ids;

    explicit TemplateFixture(int count)
    {
        database = db::openDatabaseFile(dir.filePath(QStringLiteral("templates.sqlite")));
        const auto seeded = bench::block(database->write([count](db::Connection& c) {
            ledger::NewAsset asset;
            asset.fields.name = QStringLiteral("现金");
            asset.openingBalance = Money::minor(0);
            const qint64 account =
                runCommandIn(c, 1767225600000, QStringLiteral("acc"), ledger::createAssetCommand(asset)).toLongLong();
            const qint64 category =
                c.select(QStringLiteral("SELECT id FROM record_category WHERE account_book_id = 1 AND type = 0 "
                                        "AND parent_cat_id = -1 ORDER BY sort, id LIMIT 1"),
                         {})
                    .front()
                    .intValue(u"id")
                    .value_or(-1);
            QList<qint64> ids;
            for (int i = 0; i < count; ++i)
                ids << runCommandIn(c, 1767225600000 + i, QStringLiteral("tpl-%1").arg(i),
                                    templates::TemplateRemarkService::saveTemplateCommand(
                                        std::nullopt, draftFor(i, 1, category, account)))
                           .toLongLong();
            return std::tuple{account, category, ids};
        }));
        std::tie(account, category, ids) = seeded;
    }
    ~TemplateFixture() { bench::blockVoid(database->close()); }
};

void dropOurs(benchmark::State& state)
{
    TemplateFixture fixture(kTemplates);
    fw::ProviderContainer container;
    fw::ScreenInputs::injectDatabase(&container, fixture.database);
    templates::TemplatesPageNotifier vm;
    vm.setContainer(&container);
    bench::spinUntil([&] { return vm.cards().size() == kTemplates && container.isIdle(); });
    // The reorder runs beside the page's actions (no busy flag): its write
    // is done when the database announces the table.
    bool written = false;
    QObject::connect(fixture.database.get(), &db::AppDatabase::tablesUpdated, [&](const QSet<QString>& tables) {
        if (tables.contains(QStringLiteral("record_template")))
            written = true;
    });
    bench::timeBestOf(
        state,
        [&] {
            written = false;
            vm.moveCard(0, kTemplates - 1);
            bench::waitUntil([&] { return written && container.isIdle() && !vm.busy(); });
            return size_t(kTemplates);
        },
        size_t(kTemplates));
}

void dropBaseline(benchmark::State& state)
{
    TemplateFixture fixture(kTemplates);
    QList<qint64> order = fixture.ids;
    bench::timeBestOf(
        state,
        [&] {
            order.append(order.takeFirst());
            const QList<qint64> ids = order;
            bench::block(fixture.database->write([ids](db::Connection& c) {
                for (qsizetype i = 0; i < ids.size(); ++i)
                    c.execute(QStringLiteral("UPDATE record_template SET sort = ?1 WHERE id = ?2"),
                              {qint64(i + 1), ids.at(i)});
                return 0;
            }));
            return size_t(kTemplates);
        },
        size_t(kTemplates));
}

void quickBarTapOurs(benchmark::State& state)
{
    TemplateFixture fixture(1);
    fw::ProviderContainer container;
    fw::ScreenInputs::injectDatabase(&container, fixture.database);
    editor::TemplateQuickBarNotifier bar;
    bar.setBookId(1);
    bar.setRecordType(0);
    bar.setRecordTime(QDateTime::fromMSecsSinceEpoch(1767225600000));
    bar.setContainer(&container);
    bench::spinUntil([&] { return bar.chips().size() == 1 && container.isIdle(); });
    QString posted;
    QObject::connect(&bar, &editor::TemplateQuickBarNotifier::applied, [&](const QString& id) { posted = id; });
    const qint64 id = fixture.ids.front();
    bench::timeBestOf(
        state,
        [&] {
            posted.clear();
            bar.tap(id, false);
            bench::spinUntil([&] { return !posted.isEmpty(); });
            bench::spinUntil([&] { return !bar.busy(); });
            return size_t(1);
        },
        size_t(1));
    bench::spinUntil([&] { return container.isIdle(); });
}

void quickBarTapBaseline(benchmark::State& state)
{
    TemplateFixture fixture(1);
    templates::TemplateRemarkService service(fixture.database);
    ledger::LedgerQueries queries(fixture.database);
    const qint64 id = fixture.ids.front();
    bench::timeBestOf(
        state,
        [&] {
            const QString recordId = bench::block(service.applyTemplateInstant(
                QUuid::createUuid().toString(QUuid::WithoutBraces), id, qint64(1767225600000)));
            const std::optional<db::LedgerRecord> row = bench::block(queries.getRecord(recordId));
            benchmark::DoNotOptimize(row);
            return size_t(1);
        },
        size_t(1));
}

// ---- the page's first frame ----------------------------------------------------------

bench::BenchApp* g_app = nullptr;
int g_seeded = 0;
QList<qint64> g_books;

// Writes templates into the running application's database until it holds
// `count`, spread over three books.
void seedTo(int count)
{
    const DatabasePtr database = bench::block(g_app->container().read(databaseProvider));
    if (g_books.isEmpty()) {
        g_books = bench::block(database->write([](db::Connection& c) {
            QList<qint64> books{1};
            for (int i = 0; i < 2; ++i)
                books << runCommandIn(c, 1767225600000 + i, QStringLiteral("tpl-book-%1").arg(i),
                                      catalog::CatalogService::createBookCommand(QStringLiteral("账本 %1").arg(i), 1))
                             .toLongLong();
            return books;
        }));
    }
    const int from = g_seeded;
    const QList<qint64> books = g_books;
    bench::block(database->write([from, count, books](db::Connection& c) {
        for (int i = from; i < count; ++i)
            runCommandIn(c, 1767225600000 + i, QStringLiteral("tpl-page-%1").arg(i),
                         templates::TemplateRemarkService::saveTemplateCommand(
                             std::nullopt, draftFor(i, books.at(i % books.size()), std::nullopt, -1)));
        return count;
    }));
    g_seeded = count;
}

void pageFirstFrame(benchmark::State& state, int count)
{
    seedTo(count);
    bench::spinUntil([] { return g_app->container().isIdle(); });
    for (auto _ : state) {
        double best = -1;
        for (int pass = 0; pass < 3; ++pass) {
            auto shown = [] {
                QQuickItem* list = g_app->item(QStringLiteral("templates-reorder-list-all-all"));
                return list && list->isVisible() && list->property("count").toInt() > 0;
            };
            g_app->armFrameProbe(shown);
            const qint64 start = g_app->nowNs();
            g_app->router().push(QStringLiteral("/templates"));
            const qint64 swapped = g_app->waitForArmedFrame();
            if (swapped < 0) {
                state.SkipWithError("the page drew no frame with its cards");
                return;
            }
            const double seconds = double(swapped - start) / 1e9;
            best = best < 0 ? seconds : std::min(best, seconds);
            g_app->pop(QStringLiteral("templates_page"));
            bench::spinUntil([] { return g_app->container().isIdle(); });
        }
        state.SetIterationTime(best);
    }
}

void pageFirstFrameSmall(benchmark::State& state) { pageFirstFrame(state, 10); }
void pageFirstFrameLarge(benchmark::State& state) { pageFirstFrame(state, kTemplates); }

} // namespace

BENCHMARK(dropOurs)->Name("drop/ours")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(dropBaseline)->Name("drop/baseline")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(quickBarTapOurs)->Name("quickBarTap/ours")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(quickBarTapBaseline)->Name("quickBarTap/baseline")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(pageFirstFrameSmall)
    ->Name("pageFirstFrame/baseline")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(pageFirstFrameLarge)
    ->Name("pageFirstFrame/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

int main(int argc, char** argv)
{
    return zm::bench::runInApplication(argc, argv, g_app, []() -> std::optional<const char*> { return std::nullopt; });
}
