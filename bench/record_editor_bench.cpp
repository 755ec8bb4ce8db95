// The record editor model: opening it over a catalog of 500 categories, 100
// accounts and 200 tags (target 150 ms) against the one read unit it runs,
// and one keypad key on a foreign-currency bill with automatic conversion
// (target 2 ms) against the bare calculator and conversion calls.
#include "bench_async.h"
#include "bench_support.h"

#include "data/db/database.h"
#include "data/db/tables/asset_table.h"
#include "data/db/tables/currency_table.h"
#include "data/db/tables/record_category_table.h"
#include "data/db/tables/tag_table.h"
#include "domain/entry/keypad.h"
#include "domain/ledger/rate_table.h"
#include "features/record_editor/record_editor_notifier.h"

#include <QTemporaryDir>

#include <memory>

namespace {

using namespace zm;

// One filled database shared by the three benchmarks that need one. The fill runs as a single
// write that the constructor waits for, so a caller of catalog() finds every row in place.
struct Catalog {
    QTemporaryDir dir{bench::benchDirBase()};
    std::shared_ptr<db::AppDatabase> database;
    qint64 account = 0;

    Catalog()
    {
        database = db::openDatabaseFile(dir.filePath(QStringLiteral("bench.sqlite")));
        auto fill = [](db::Connection& c) {
            qint64 first = 0;
            for (int i = 0; i < 100; ++i) {
                const qint64 id =
                    c.insert(db::AssetsTable(),
                             db::AssetsCompanion{.name = QStringLiteral("账户%1").arg(i),
                                                 .balanceMinor = BigInt(100000),
                                                 .type = 0,
                                                 .createDate = 0,
                                                 .sort = i,
                                                 .initMoneyMinor = BigInt(100000),
                                                 .currency = std::optional<QString>(QStringLiteral("CNY"))});
                // Only the first account's id is kept; it goes back through the write into
                // `account`, which the keypad benchmark selects.
                if (i == 0)
                    first = id;
            }
            // 500 categories in book 1 (the seed's sixteen included): tops and children.
            for (int i = 0; i < 484; ++i) {
                // The two moduli mix types and levels independently: i = 3 gives type 1 under
                // category 1, i = 4 gives type 0 at the top, i = 12 gives type 1 at the top. Of
                // the 484 rows, 162 have type 1 and 121 are tops.
                c.insert(db::RecordCategoriesTable(),
                         db::RecordCategoriesCompanion{.name = QStringLiteral("分类%1").arg(i),
                                                       .type = i % 3 == 0 ? 1 : 0,
                                                       .sort = i,
                                                       .parentCatId = i % 4 == 0 ? qint64(-1) : qint64(1),
                                                       .accountBookId = 1});
            }
            for (int i = 0; i < 200; ++i) {
                c.insert(db::TagsTable(),
                         db::TagsCompanion{.tagId = QStringLiteral("tag-%1").arg(i),
                                           .name = QStringLiteral("标签%1").arg(i),
                                           .sort = i});
            }
            // An upsert works whether or not a USD row is already there. The keypad baseline
            // repeats the rate 0.1389 in its own table, so the two must change together to keep
            // the comparison equal.
            c.upsert(db::CurrenciesTable(),
                     db::CurrenciesCompanion{.code = QStringLiteral("USD"),
                                             .name = QStringLiteral("美元"),
                                             .symbol = QStringLiteral("$"),
                                             .rateToAnchor = QStringLiteral("0.1389"),
                                             .anchorCode = QStringLiteral("CNY")});
            return first;
        };
        account = bench::block(database->write(fill));
        // The callback captures `this`, so the object must stay at its address until it has run;
        // the static in catalog() provides that. The database is closed before the reference is
        // dropped.
        bench::atClose([this] {
            bench::blockVoid(database->close());
            database.reset();
        });
    }
};

Catalog& catalog()
{
    // Built on the first call. The benchmarks call this ahead of their loops, so the fill is not
    // timed.
    static Catalog c;
    return c;
}

void BM_EditorOpen_Ours(benchmark::State& state)
{
    Catalog& c = catalog();
    // A new model per iteration, so its construction, start, load and destruction are all timed.
    // Waiting for loaded() makes each iteration cover a whole opening.
    for (auto _ : state) {
        auto model = std::make_unique<editor::RecordEditorNotifier>();
        model->start(c.database, editor::RecordEditorParams{});
        bench::blockVoid(model->loaded());
        benchmark::DoNotOptimize(model->categoryId());
    }
}
BENCHMARK(BM_EditorOpen_Ours)->Name("editor_open/ours")->Unit(benchmark::kMillisecond);

void BM_EditorOpen_Baseline(benchmark::State& state)
{
    Catalog& c = catalog();
    for (auto _ : state) {
        // The catalog is read and converted inside one read unit, without a model. What the editor
        // adds on top of this is the difference between the two results.
        auto body = [](db::Connection& conn) {
            return editor::editorCatalogOf(ledger::readFormCatalog(conn, ledger::FormCatalogQuery{}));
        };
        editor::EditorCatalog out = bench::block(c.database->read(body));
        benchmark::DoNotOptimize(out.categories.size());
    }
}
BENCHMARK(BM_EditorOpen_Baseline)->Name("editor_open/baseline")->Unit(benchmark::kMillisecond);

// Two keys per iteration (a digit, then backspace), so the expression stays
// the same length.
void BM_KeypadConversion_Ours(benchmark::State& state)
{
    Catalog& c = catalog();
    // One model serves all iterations; loading and the choices below stay outside the timing. The
    // CNY account with USD as source currency is what makes each key need a conversion.
    auto model = std::make_unique<editor::RecordEditorNotifier>();
    model->start(c.database, editor::RecordEditorParams{});
    bench::blockVoid(model->loaded());
    model->selectAccount(c.account);
    model->selectSourceCurrency(QStringLiteral("USD"));
    // Leaves the expression at 1234+56, the text the baseline starts from.
    for (const QString& k : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                             QStringLiteral("+"), QStringLiteral("5"), QStringLiteral("6")})
        model->pressKey(k);
    // The digit makes it 1234+567 (1801) and the backspace restores 1234+56 (1290), so both keys
    // change the amount and no iteration meets a longer expression than the last.
    for (auto _ : state) {
        model->pressKey(QStringLiteral("7"));
        model->pressKey(QStringLiteral("⌫"));
        benchmark::DoNotOptimize(model->targetAmountText());
    }
    // Items are keys, two per iteration. The reported time covers both, so halve it to compare
    // with a target for one key.
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_KeypadConversion_Ours)->Name("keypad_conversion/ours")->Unit(benchmark::kMicrosecond);

void BM_KeypadConversion_Baseline(benchmark::State& state)
{
    // An in-memory table built once, so the baseline touches neither the database nor a model.
    const ledger::RateTable rates = ledger::RateTable::usable(
        {{QStringLiteral("CNY"), QStringLiteral("1")}, {QStringLiteral("USD"), QStringLiteral("0.1389")}});
    // Carried across iterations; each pair of keys returns it to this value.
    QString text = QStringLiteral("1234+56");
    for (auto _ : state) {
        // The keypad function is given the name BACKSPACE here, while the model above is given the
        // symbol ⌫.
        for (const QString& k : {QStringLiteral("7"), QStringLiteral("BACKSPACE")}) {
            text = entry::applyKeypadKey(text, k);
            // Evaluated and converted after each key, not once per pair, to match the two key
            // presses timed above.
            const BigInt minor = entry::evaluateKeypadExpression(text).clampedMinor;
            benchmark::DoNotOptimize(rates.convert(minor, QStringLiteral("USD"), QStringLiteral("CNY")));
        }
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_KeypadConversion_Baseline)->Name("keypad_conversion/baseline")->Unit(benchmark::kMicrosecond);

} // namespace

ZM_BENCH_MAIN()
