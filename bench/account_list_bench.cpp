// The account list after a write, on a copy of the generated 100,000-record
// ledger topped up to 200 accounts (the extras through the account command,
// one in four a credit card with billing days): the time from saving one
// expense on a fund account until the list's view model (AssetListNotifier)
// shows the new balance and every value it follows has settled, against the
// same save followed by the bare queries of the same rows on the reader
// (accounts, book bindings, currencies and the records of every active
// card, which the card rows summarise). After the write the reader's page
// cache is cold on both.
#include "bench_support.h"
#include "generated_ledger.h"

#include "bench_async.h"
#include "data/command/command.h"
#include "data/ledger/account_commands.h"
#include "data/ledger/ledger_service.h"
#include "domain/ledger/asset_extra.h"
#include "features/account/asset_list_notifier.h"
#include "features/framework/screen_inputs.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace zm;

constexpr int kAccounts = 200;

struct ListFixture {
    QString path;
    qint64 target = 0;
    qint64 categoryId = -1; // an expense category of book 1, for the saves
    std::vector<qint64> cards;
};

// Runs `task`; a failure stops the run with its message (the failure's own
// text carries only its code).
template <typename T>
T orStop(const char* what, QCoro::Task<T> task)
{
    try {
        return bench::block(std::move(task));
    } catch (const Failure& f) {
        qFatal("account list bench: %s failed: %s", what, qPrintable(f.message()));
    }
}

qint64 countOf(db::Connection& c, const QString& sql)
{
    qint64 n = 0;
    c.forEachRow(sql, {}, [&n](const db::RowCursor& row) { n = row.integer(0); });
    return n;
}

// The generated ledger with 200 accounts, made once per process.
const ListFixture& listFixture()
{
    static QTemporaryDir dir{bench::benchDirBase()};
    static const ListFixture f = [] {
        ListFixture out;
        out.path = dir.filePath(QStringLiteral("account_list.sqlite"));
        QFile::copy(bench::generatedLedgerFile(), out.path);
        auto database = db::openDatabaseFile(out.path);
        out.target = orStop("the fixture", database->write([](db::Connection& c) {
            ledger::NewAsset fund;
            fund.fields.name = QStringLiteral("基准目标账户");
            fund.openingBalance = Money::minor(500000);
            // An unbound fund account: shown in every book.
            const qint64 target = runCommandIn(c, QDateTime::currentMSecsSinceEpoch(), QStringLiteral("bench-target"),
                                               ledger::createAssetCommand(fund))
                                      .toLongLong();
            const qint64 have = countOf(c, QStringLiteral("SELECT COUNT(*) FROM asset"));
            for (qint64 i = have; i < kAccounts; ++i) {
                ledger::NewAsset a;
                a.fields.name = QStringLiteral("基准账户%1").arg(i);
                if (i % 4 == 0) {
                    ledger::CreditInfo info;
                    info.setBillDay(int(1 + i % 28));
                    info.setRepaymentDay(int(1 + (i + 18) % 28));
                    a.fields.creditInfo = info.encode();
                    a.fields.limit = Money::minor(1000000);
                    a.kind = ledger::kCreditAccountType;
                }
                a.openingBalance = Money::minor(i % 3 == 0 ? 0 : 10000 + i);
                runCommandIn(c, QDateTime::currentMSecsSinceEpoch(), QStringLiteral("bench-list-%1").arg(i),
                             ledger::createAssetCommand(a));
            }
            return target;
        }));
        bench::block(database->read([&out](db::Connection& c) {
            c.forEachRow(QStringLiteral("SELECT id, type FROM asset WHERE status = 0 ORDER BY sort, id"), {},
                         [&out](const db::RowCursor& row) {
                             if (row.integer(1) == ledger::kCreditAccountType)
                                 out.cards.push_back(row.integer(0));
                         });
            c.forEachRow(QStringLiteral("SELECT id FROM record_category WHERE type = 0 AND account_book_id = 1 "
                                        "ORDER BY id LIMIT 1"),
                         {}, [&out](const db::RowCursor& row) { out.categoryId = row.integer(0); });
            return true;
        }));
        bench::blockVoid(database->close());
        return out;
    }();
    return f;
}

int g_serial = 0;

void saveExpense(const std::shared_ptr<db::AppDatabase>& database, qint64 assetId)
{
    ledger::RecordDraft d;
    d.type = ledger::RecordType::expense;
    d.money = Money::minor(100 + ++g_serial);
    d.bookId = 1;
    d.categoryId = listFixture().categoryId;
    d.recordTime = QDateTime::currentMSecsSinceEpoch() - 60000 + g_serial;
    d.assetId = assetId;
    ledger::LedgerService service(database);
    orStop("the record save", service.createRecord(QStringLiteral("bench-list-record-%1").arg(g_serial), d));
}

void waitUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

QString amountOf(const account::AssetListNotifier& vm, qint64 id)
{
    for (const account::AssetsSection& section : vm.sections()) {
        for (const account::AssetsRow& row : section.rows) {
            if (row.id == id)
                return row.amount;
        }
    }
    return QString();
}

void listOurs(benchmark::State& state)
{
    const ListFixture& f = listFixture();
    auto database = db::openDatabaseFile(f.path);
    fw::ProviderContainer container;
    fw::ScreenInputs::injectDatabase(&container, database);
    account::AssetListNotifier vm;
    vm.setContainer(&container);
    waitUntil([&] { return !vm.loading() && !amountOf(vm, f.target).isEmpty() && container.isIdle(); });
    bench::timeBestOf(
        state,
        [&] {
            const QString before = amountOf(vm, f.target);
            saveExpense(database, f.target);
            // The re-runs of every watch the write touched were queued on the
            // reader before this read, so once it is back their results are on
            // the UI loop: the list has settled when no provider is busy then.
            bench::block(database->read([](db::Connection&) { return true; }));
            waitUntil([&] { return amountOf(vm, f.target) != before && container.isIdle(); });
            // A rebuild the last of them asked for.
            QCoreApplication::sendPostedEvents(&vm, QEvent::MetaCall);
            return size_t(1);
        },
        1);
    waitUntil([&] { return container.isIdle(); });
    bench::blockVoid(database->close());
}

void listBaseline(benchmark::State& state)
{
    const ListFixture& f = listFixture();
    auto database = db::openDatabaseFile(f.path);
    const std::vector<qint64> cards = f.cards;
    bench::timeBestOf(
        state,
        [&] {
            saveExpense(database, f.target);
            const size_t rows = bench::block(database->read([cards](db::Connection& c) {
                size_t n = c.selectRows(db::AssetsTable(), QStringLiteral("ORDER BY sort, id"), {}).size();
                n += c.selectRows(db::AssetBooksTable(), QString(), {}).size();
                n += c.selectRows(db::CurrenciesTable(), QString(), {}).size();
                for (qint64 id : cards)
                    n += c.selectRows(db::RecordsTable(),
                                      QStringLiteral("WHERE asset_id = ?1 OR from_asset_id = ?1 OR to_asset_id = ?1 "
                                                     "ORDER BY record_time DESC, record_id DESC"),
                                      {id})
                             .size();
                return n;
            }));
            benchmark::DoNotOptimize(rows);
            return size_t(1);
        },
        1);
    bench::blockVoid(database->close());
}

} // namespace

BENCHMARK(listOurs)->Name("assetListAfterWrite/ours")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(listBaseline)
    ->Name("assetListAfterWrite/baseline")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

ZM_BENCH_MAIN()
