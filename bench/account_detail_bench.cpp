// The account detail after a write, on a copy of the generated 100,000-record
// ledger plus one credit card with 20,000 records over 20 years: the time
// from saving one expense on the card until the detail's view model
// (AccountDetailNotifier) has the new record in its state, against the same
// save followed by the bare record query of the account on the reader. Both
// wait for the write; after it the reader's page cache is cold on both.
// The "after50" variant first opens and closes the detail of 50 other
// accounts: their per-account providers must be gone, so it costs the same.
#include "bench_support.h"
#include "generated_ledger.h"

#include "bench_async.h"
#include "data/ledger/account_commands.h"
#include "data/ledger/ledger_service.h"
#include "data/command/command.h"
#include "features/account/account_detail_notifier.h"
#include "features/framework/screen_inputs.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace zm;

// Times how quickly one saved expense shows up in an open account detail, next to the same save
// followed by a plain query. The first call to fixture() prepares one database file, which all the
// benchmarks then open in turn and keep adding records to. In each timed step saveOne blocks until
// the write is done; detailAfterWrite then runs the event loop until the view model counts one
// record more, while detailBaseline reads the account's rows itself. Each run closes its own
// database handle at the end.
constexpr int kCardRecords = 20000;

struct Fixture {
    QString path;
    qint64 cardId = 0;
    qint64 categoryId = -1; // an expense category of book 1, for the saves
    // At most 50 account ids, opened and closed one after another by the after50 variant.
    std::vector<qint64> others;
};

// The generated ledger with the busy card, made once per process.
const Fixture& fixture()
{
    // Static and declared before the fixture, whose initialiser builds its path from it; the
    // directory and the ledger copy last until the process ends.
    static QTemporaryDir dir{bench::benchDirBase()};
    // Runs on the first call only. Both benchmark bodies call fixture() before their timed step,
    // so the setup is never part of a sample.
    static const Fixture f = [] {
        Fixture out;
        out.path = dir.filePath(QStringLiteral("account_detail.sqlite"));
        QFile::copy(bench::generatedLedgerFile(), out.path);
        auto database = db::openDatabaseFile(out.path);
        out.cardId = bench::block(database->write([](db::Connection& c) {
            ledger::NewAsset card;
            card.fields.name = QStringLiteral("基准信用卡");
            ledger::CreditInfo info;
            info.setBillDay(5);
            info.setRepaymentDay(25);
            card.fields.creditInfo = info.encode();
            card.fields.limit = Money::minor(5000000);
            card.kind = ledger::kCreditAccountType;
            const qint64 id = runCommandIn(c, QDateTime::currentMSecsSinceEpoch(), QStringLiteral("bench-card"),
                                           ledger::createAssetCommand(card))
                                  .toLongLong();
            const qint64 end = QDateTime::currentMSecsSinceEpoch() - 86400000;
            // The qint64 makes the whole product 64-bit; 20 * 365 * 86400000 would overflow an
            // int.
            const qint64 start = end - qint64(20) * 365 * 86400000;
            qint64 total = 0;
            for (int i = 0; i < kCardRecords; ++i) {
                // Spreads the amounts over 500 to 20499 without a random generator, so they are
                // the same in every run: i = 3 gives 500 + 23757 % 20000 = 4257.
                const qint64 money = 500 + (i * 7919) % 20000;
                total += money;
                // The step between records is 630720000000 / 20000 = 31536000 ms, or 8.76 hours,
                // and the last one lies more than a day back, so the benchmark's saves are newer
                // than all of these.
                c.execute(
                    QStringLiteral("INSERT INTO record (record_id, type, money_minor, record_time, asset_id, "
                                   "account_book_id, create_date) VALUES (?1, 0, ?2, ?3, ?4, 1, ?3)"),
                    {QStringLiteral("bench-card-%1").arg(i), money, start + (end - start) / kCardRecords * i, id});
            }
            // The rows above were inserted directly, so the card's balance is set here to minus
            // their sum.
            c.execute(QStringLiteral("UPDATE asset SET balance_minor = ?1 WHERE id = ?2"), {-total, id});
            return id;
        }));
        // Stays -1 when book 1 has no category of type 0.
        out.categoryId = bench::block(database->read([](db::Connection& c) {
            qint64 id = -1;
            c.forEachRow(QStringLiteral("SELECT id FROM record_category WHERE type = 0 AND account_book_id = 1 "
                                        "ORDER BY id LIMIT 1"),
                         {}, [&id](const db::RowCursor& row) { id = row.integer(0); });
            return id;
        }));
        out.others = bench::block(database->read([](db::Connection& c) {
            std::vector<qint64> ids;
            c.forEachRow(QStringLiteral("SELECT id FROM asset WHERE type <> 4 ORDER BY id LIMIT 50"), {},
                         [&ids](const db::RowCursor& row) { ids.push_back(row.integer(0)); });
            return ids;
        }));
        // The benchmarks open the same path again with handles of their own.
        bench::blockVoid(database->close());
        return out;
    }();
    return f;
}

// Shared by all benchmarks because they write to one file: a restarted count would repeat command
// ids.
int g_serial = 0;

// The save's failure message, empty when it was saved (a task that throws
// would leave bench::block waiting for ever).
QCoro::Task<QString> savedOrFailure(std::shared_ptr<db::AppDatabase> database, QString commandId,
                                    ledger::RecordDraft draft)
{
    // Only Failure becomes a message; another exception type would still leave the task.
    try {
        ledger::LedgerService service(database);
        co_await service.createRecord(std::move(commandId), std::move(draft));
        co_return QString();
    } catch (const Failure& f) {
        co_return f.message();
    }
}

void saveOne(const std::shared_ptr<db::AppDatabase>& database, qint64 cardId)
{
    ledger::RecordDraft d;
    d.type = ledger::RecordType::expense;
    // The increment must come before the time and the command id are built from the serial. The
    // first save gets 101, a time 59999 ms ago and the id bench-detail-1.
    d.money = Money::minor(100 + ++g_serial);
    d.bookId = 1;
    d.categoryId = fixture().categoryId;
    d.recordTime = QDateTime::currentMSecsSinceEpoch() - 60000 + g_serial;
    d.assetId = cardId;
    const QString failure = bench::block(savedOrFailure(database, QStringLiteral("bench-detail-%1").arg(g_serial), d));
    // Stops the process, since a record that was not saved would leave the caller waiting for a
    // count that never rises.
    if (!failure.isEmpty())
        qFatal("account detail bench: the save failed: %s", qPrintable(failure));
}

// Checks the condition first, then sleeps until events arrive and checks again after handling
// them. There is no timeout, so the condition has to become true through work delivered to this
// thread's event loop.
void waitFor(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void detailAfterWrite(benchmark::State& state, bool openOthersFirst)
{
    const Fixture& f = fixture();
    auto database = db::openDatabaseFile(f.path);
    fw::ProviderContainer container;
    // The view model's providers get the same database handle that saveOne writes through.
    fw::ScreenInputs::injectDatabase(&container, database);
    if (openOthersFirst) {
        for (qint64 id : f.others) {
            // Destroyed at the end of each pass, so one detail is closed before the next opens.
            auto other = std::make_unique<account::AccountDetailNotifier>();
            other->setAccountId(int(id));
            other->setContainer(&container);
            waitFor([&] { return !other->loading() && !other->section().kind.isEmpty(); });
        }
        // Lets the work left by the closed details finish before the card is opened and timed.
        waitFor([&] { return container.isIdle(); });
    }
    account::AccountDetailNotifier vm;
    vm.setAccountId(int(f.cardId));
    vm.setContainer(&container);
    // The card must be loaded before timing; otherwise the initial load could raise the count and
    // end the first sample.
    waitFor([&] { return vm.recordCount() > 0 && !vm.section().loading; });
    bench::timeBestOf(
        state,
        [&] {
            // Read before the save, as the state may already have changed when saveOne returns.
            // With 20000 before, the sample ends at 20001.
            const int before = vm.recordCount();
            saveOne(database, f.cardId);
            waitFor([&] { return vm.recordCount() > before; });
            return size_t(1);
        },
        1);
    // No provider may still be using the database when it is closed.
    waitFor([&] { return container.isIdle(); });
    bench::blockVoid(database->close());
}

void detailOurs(benchmark::State& state) { detailAfterWrite(state, false); }
void detailAfter50(benchmark::State& state) { detailAfterWrite(state, true); }

void detailBaseline(benchmark::State& state)
{
    const Fixture& f = fixture();
    auto database = db::openDatabaseFile(f.path);
    const qint64 id = f.cardId;
    bench::timeBestOf(
        state,
        [&] {
            saveOne(database, id);
            // Starts after the save has finished, so the new record is among the rows. An account
            // can stand in any of the three columns.
            const auto rows = bench::block(database->read([id](db::Connection& c) {
                return c.selectRows(db::RecordsTable(),
                                    QStringLiteral("WHERE asset_id = ?1 OR from_asset_id = ?1 OR to_asset_id = ?1 "
                                                   "ORDER BY record_time DESC, record_id DESC"),
                                    {id});
            }));
            benchmark::DoNotOptimize(rows);
            return size_t(1);
        },
        1);
    bench::blockVoid(database->close());
}

} // namespace

// Manual time replaces the library's own clock, and the fixed iteration count keeps it from
// choosing a number of runs itself, each of which would add records to the shared file.
BENCHMARK(detailOurs)
    ->Name("accountDetailAfterWrite/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(detailBaseline)
    ->Name("accountDetailAfterWrite/baseline")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(detailAfter50)
    ->Name("accountDetailAfterWriteAfter50/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
// The baseline is measured again next to the after50 variant, because the card has gained records
// since the first pair.
BENCHMARK(detailBaseline)
    ->Name("accountDetailAfterWriteAfter50/baseline")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

ZM_BENCH_MAIN()
