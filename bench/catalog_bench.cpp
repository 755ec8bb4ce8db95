// The categories page and the migration tab on a copy of the generated
// ledger where one top-level expense category of book 1 with two
// sub-categories holds 20,000 records, 50 budgets, 20 templates and 30
// remarks (the category tree, budgets, templates and remarks written through
// the services' command bodies; the records are existing expenses moved into
// the tree):
//
// - deleteWithTarget: the page's deletion with a target, from the call until
//   the page's view model shows the list without the category, against the
//   same UPDATE and DELETE statements run bare in one transaction followed
//   by the same list read (target ≤ 1.5×, ≤ 600 ms);
// - counts: the page's two counts before the dialog (from requestDelete
//   until the dialog is asked for), against the same tree read and count
//   statement run bare (≤ 1.3×, ≤ 120 ms);
// - migrate: the migration tab's run over the same category with its
//   sub-categories and the deletion of the source, until the result message
//   is shown, against the migration's own statements run bare the same way
//   (≤ 1.5×).
//
// The writing benchmarks work on a fresh copy of the fixture per pass; every
// iteration reports the best of three passes (the machine is shared).
#include "bench_support.h"
#include "ledger_copies.h"

#include "bench_async.h"
#include "data/budget/budget_service.h"
#include "data/catalog/catalog_service.h"
#include "data/command/command.h"
#include "data/template/template_remark_service.h"
#include "features/categories/categories_notifier.h"
#include "features/category_transfer/category_transfer_notifier.h"
#include "features/framework/provider_container.h"
#include "features/framework/screen_inputs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUuid>

#include <chrono>
#include <limits>

namespace {

using namespace zm;

constexpr int kRecords = 20000;
constexpr int kBudgets = 50;
constexpr int kTemplates = 20;
constexpr int kRemarks = 30;

struct Fixture {
    QString path;
    qint64 food = 0;
    qint64 subA = 0;
    qint64 subB = 0;
    qint64 target = 0;
    QString idList() const { return QStringLiteral("%1,%2,%3").arg(food).arg(subA).arg(subB); }
};

QString freshId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Built once: the category tree and its data in book 1.
const Fixture& fixture()
{
    static const Fixture f = [] {
        Fixture out;
        out.path = bench::generatedLedgerCopy(QStringLiteral("catalog.sqlite"));
        auto database = db::openDatabaseFile(out.path);
        const qint64 now = database->clock();
        const auto ids = bench::block(database->write([now](db::Connection& c) {
            auto category = [&](const QString& name, qint64 parent) {
                catalog::CategoryDraft d;
                d.name = name;
                d.parentId = parent;
                return runCommandIn(c, now, freshId(), catalog::CatalogService::createCategoryCommand(1, d))
                    .toLongLong();
            };
            Fixture ids;
            ids.food = category(QStringLiteral("基准餐饮"), catalog::kTopLevelCategory);
            ids.subA = category(QStringLiteral("基准早餐"), ids.food);
            ids.subB = category(QStringLiteral("基准午餐"), ids.food);
            ids.target = category(QStringLiteral("基准购物"), catalog::kTopLevelCategory);
            // 20,000 expenses of the book move into the tree, a third each.
            c.execute(QStringLiteral(
                          "UPDATE record SET record_cat_id = CASE rowid % 3 WHEN 0 THEN %1 WHEN 1 THEN %2 ELSE %3 END "
                          "WHERE rowid IN (SELECT rowid FROM record WHERE type = 0 AND account_book_id = 1 "
                          "ORDER BY rowid LIMIT %4)")
                          .arg(ids.food)
                          .arg(ids.subA)
                          .arg(ids.subB)
                          .arg(kRecords));
            for (int i = 0; i < kBudgets; ++i) {
                const QString section = QStringLiteral("%1-%2").arg(2020 + i / 12).arg(i % 12 + 1);
                runCommandIn(c, now, freshId(),
                             budget::BudgetService::upsertCategoryBudgetCommand(1, section, i % 2 ? ids.subA : ids.food,
                                                                                budget::BudgetType::expenseCategory,
                                                                                BigInt(10000 + i), false, false));
            }
            for (int i = 0; i < kTemplates; ++i) {
                templates::TemplateDraft d;
                d.type = 0;
                d.money = Money::minor(100 + i);
                d.bookId = 1;
                d.name = QStringLiteral("模板%1").arg(i);
                d.categoryId = i % 2 ? ids.subB : ids.food;
                runCommandIn(c, now, freshId(), templates::TemplateRemarkService::saveTemplateCommand(std::nullopt, d));
            }
            for (int i = 0; i < kRemarks; ++i)
                runCommandIn(c, now, freshId(),
                             templates::TemplateRemarkService::createRemarkCommand(QStringLiteral("备注%1").arg(i),
                                                                                   i % 3 ? ids.food : ids.subA, i));
            return ids;
        }));
        out.food = ids.food;
        out.subA = ids.subA;
        out.subB = ids.subB;
        out.target = ids.target;
        bench::closeAndFoldWal(database, out.path);
        return out;
    }();
    return f;
}

// The copy's database with both connections open, as in the running
// application: the reader read once, the writer through one unit.
std::shared_ptr<db::AppDatabase> openWarmBoth(const QString& path)
{
    auto database = bench::openWarm(path);
    bench::block(database->write([](db::Connection& c) { return c.select(QStringLiteral("SELECT 1")).size(); }));
    return database;
}

// Runs the event loop, sleeping between events, until `done` holds.
void spinUntil(const std::function<bool()>& done) { bench::waitUntil(done, std::numeric_limits<int>::max()); }

bool listHas(const categories::CategoriesNotifier& page, qint64 id)
{
    for (const categories::CategoryBlock& b : page.expenseBlocks()) {
        if (b.top.id == id)
            return true;
    }
    return false;
}

// The categories page over a copy, loaded.
struct Page {
    bench::LedgerCopy copy{fixture().path, QStringLiteral("page.sqlite")};
    std::shared_ptr<db::AppDatabase> database = openWarmBoth(copy.path);
    fw::ProviderContainer container;
    std::unique_ptr<categories::CategoriesNotifier> vm = std::make_unique<categories::CategoriesNotifier>();

    Page()
    {
        fw::ScreenInputs::injectDatabase(&container, database);
        vm->setContainer(&container);
        spinUntil([&] { return !vm->loading() && listHas(*vm, fixture().food); });
    }
    ~Page()
    {
        vm.reset();
        spinUntil([&] { return container.isIdle(); });
        bench::blockVoid(database->close());
    }
};

void deleteWithTargetOurs(benchmark::State& state)
{
    bench::timeBestOfFresh(state, [&] {
        Page page;
        const auto start = std::chrono::steady_clock::now();
        page.vm->deleteCategory(int(fixture().food), int(fixture().target));
        spinUntil([&] { return !page.vm->busy() && !listHas(*page.vm, fixture().food); });
        const double seconds = bench::secondsSince(start);
        if (bench::block(page.database->read([](db::Connection& c) {
                return c
                    .select(QStringLiteral("SELECT count(*) AS n FROM record WHERE record_cat_id = %1")
                                .arg(fixture().target))
                    .front()
                    .intValue(u"n")
                    .value_or(0);
            }))
            != kRecords)
            state.SkipWithError("the records did not move");
        return seconds;
    });
}

// `statements` run bare in one transaction on a fresh copy, then the book's
// category list read back; returns the seconds of both.
double bareStatementsThenList(const QStringList& statements)
{
    bench::LedgerCopy copy{fixture().path, QStringLiteral("bare.sqlite")};
    {
        // Warm like the page's database: opened and read once.
        bench::RawHandle warm(copy.path, true);
        sqlite3_exec(warm.raw, "SELECT 1", nullptr, nullptr, nullptr);
    }
    bench::RawHandle raw(copy.path, false);
    bench::RawHandle reader(copy.path, true);
    sqlite3_stmt* list = reader.prepare("SELECT * FROM record_category WHERE account_book_id = 1 ORDER BY sort, id");
    const auto start = std::chrono::steady_clock::now();
    for (const QString& s : statements)
        sqlite3_exec(raw.raw, s.toUtf8().constData(), nullptr, nullptr, nullptr);
    while (sqlite3_step(list) == SQLITE_ROW) {
        for (int col = 0, n = sqlite3_column_count(list); col < n; ++col)
            benchmark::DoNotOptimize(sqlite3_column_text(list, col));
    }
    sqlite3_reset(list);
    return bench::secondsSince(start);
}

// The statements of the deletion with a target, bare, in one transaction,
// then the book's category list read back.
double bareDeletion()
{
    const Fixture& f = fixture();
    const QString ids = f.idList();
    const QString target = QString::number(f.target);
    QStringList statements{QStringLiteral("BEGIN IMMEDIATE")};
    for (const char* moved : {"record|record_cat_id", "installment|cat_id", "record_period|cat_id",
                              "record_template|record_cat_id", "remark|record_cat_id", "budget|record_cat_id"}) {
        const QStringList parts = QString::fromLatin1(moved).split(u'|');
        statements << QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %2 IN (%4)").arg(parts[0], parts[1], target, ids);
    }
    statements << QStringLiteral("DELETE FROM record_category WHERE id IN (%1)").arg(ids) << QStringLiteral("COMMIT");
    return bareStatementsThenList(statements);
}

// The migration's own statements (each UPDATE filtered by the book as the
// migration writes it, so both run the same plans), bare, in one
// transaction, then the list read back.
double bareMigration()
{
    const Fixture& f = fixture();
    const QString ids = f.idList();
    const QString target = QString::number(f.target);
    QStringList statements{QStringLiteral("BEGIN IMMEDIATE")};
    statements << QStringLiteral("UPDATE record SET record_cat_id = %1 WHERE +account_book_id = 1 AND record_cat_id IN "
                                 "(%2)")
                      .arg(target, ids);
    for (const char* moved : {"record_period|cat_id", "record_template|record_cat_id", "installment|cat_id"}) {
        const QStringList parts = QString::fromLatin1(moved).split(u'|');
        statements << QStringLiteral("UPDATE %1 SET %2 = %3 WHERE book_id = 1 AND %2 IN (%4)")
                          .arg(parts[0], parts[1], target, ids);
    }
    for (const char* moved : {"remark", "budget"})
        statements << QStringLiteral("UPDATE %1 SET record_cat_id = %2 WHERE record_cat_id IN (%3)")
                          .arg(QLatin1String(moved), target, ids);
    statements << QStringLiteral("DELETE FROM record_category WHERE id IN (%1)").arg(ids) << QStringLiteral("COMMIT");
    return bareStatementsThenList(statements);
}

void deleteWithTargetBaseline(benchmark::State& state) { bench::timeBestOfFresh(state, bareDeletion); }

void countsOurs(benchmark::State& state)
{
    Page page;
    int asked = 0;
    QObject::connect(page.vm.get(), &categories::CategoriesNotifier::migrationNeeded,
                     [&](const categories::DeleteMigration&) { ++asked; });
    bench::timeBestOf(
        state,
        [&] {
            const int before = asked;
            page.vm->requestDelete(int(fixture().food));
            spinUntil([&] { return asked > before && !page.vm->busy(); });
            return size_t(1);
        },
        1);
}

void countsBaseline(benchmark::State& state)
{
    bench::LedgerCopy copy{fixture().path, QStringLiteral("counts.sqlite")};
    bench::RawHandle raw(copy.path, true);
    const QString food = QString::number(fixture().food);
    sqlite3_stmt* tree =
        raw.prepare(QStringLiteral("SELECT id FROM record_category WHERE id = %1 OR parent_cat_id = %1")
                        .arg(food)
                        .toUtf8()
                        .constData());
    bench::timeBestOf(
        state,
        [&] {
            QStringList ids;
            while (sqlite3_step(tree) == SQLITE_ROW)
                ids << QString::number(sqlite3_column_int64(tree, 0));
            sqlite3_reset(tree);
            const QString list = ids.join(u',');
            qint64 records = 0;
            qint64 references = 0;
            // The page's statement: the records counted once, beside the
            // other tables' references.
            const QByteArray counts =
                QStringLiteral("SELECT (SELECT COUNT(*) FROM record WHERE record_cat_id IN (%1)), "
                               "(SELECT COUNT(*) FROM installment WHERE cat_id IN (%1)) + "
                               "(SELECT COUNT(*) FROM record_period WHERE cat_id IN (%1)) + "
                               "(SELECT COUNT(*) FROM record_template WHERE record_cat_id IN (%1)) + "
                               "(SELECT COUNT(*) FROM budget WHERE record_cat_id IN (%1)) + "
                               "(SELECT COUNT(*) FROM remark WHERE record_cat_id IN (%1))")
                    .arg(list)
                    .toUtf8();
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(raw.raw, counts.constData(), -1, &st, nullptr);
            if (sqlite3_step(st) == SQLITE_ROW) {
                records = sqlite3_column_int64(st, 0);
                references = records + sqlite3_column_int64(st, 1);
            }
            sqlite3_finalize(st);
            return size_t(records == kRecords && references > kRecords);
        },
        1);
}

void migrateOurs(benchmark::State& state)
{
    bench::timeBestOfFresh(state, [&] {
        bench::LedgerCopy copy{fixture().path, QStringLiteral("migrate.sqlite")};
        auto database = openWarmBoth(copy.path);
        double seconds = 0;
        {
            fw::ProviderContainer container;
            fw::ScreenInputs::injectDatabase(&container, database);
            auto vm = std::make_unique<category_transfer::CategoryTransferNotifier>();
            vm->setContainer(&container);
            vm->openWith(QStringLiteral("1"), QStringLiteral("2"));
            spinUntil([&] { return !vm->booksLoading() && !vm->migrate().loading; });
            vm->setMigrateBook(1);
            vm->setMigrateType(0);
            vm->setMigrateSource(int(fixture().food));
            vm->setMigrateTarget(int(fixture().target));
            vm->setMigrateIncludeChildren(true);
            vm->setMigrateDeleteSource(true);
            spinUntil([&] { return vm->migrate().canSubmit; });
            const auto start = std::chrono::steady_clock::now();
            vm->submitMigration();
            spinUntil([&] { return !vm->busy() && vm->statusMessage().startsWith(QStringLiteral("迁移完成")); });
            seconds = bench::secondsSince(start);
            vm.reset();
            spinUntil([&] { return container.isIdle(); });
        }
        bench::blockVoid(database->close());
        return seconds;
    });
}

void migrateBaseline(benchmark::State& state) { bench::timeBestOfFresh(state, bareMigration); }

} // namespace

BENCHMARK(deleteWithTargetOurs)
    ->Name("deleteWithTarget/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);
BENCHMARK(deleteWithTargetBaseline)
    ->Name("deleteWithTarget/baseline")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);
BENCHMARK(countsOurs)->Name("counts/ours")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(countsBaseline)->Name("counts/baseline")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(migrateOurs)->Name("migrate/ours")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(migrateBaseline)->Name("migrate/baseline")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

ZM_BENCH_MAIN()
