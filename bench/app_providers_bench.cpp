// The app-wide providers after a record write on the generated 100,000-record
// ledger: the time from saving one record until periodRecordsProvider,
// periodSummaryProvider and assetOverviewProvider have all emitted their new
// values, against the same save followed by the same three reads run bare on
// the reader (the period's records, their totals, the book's accounts with
// bindings and currencies and their overview). Both sides wait for the write;
// after it the reader's page cache is cold on both.
//
// Each iteration reports the best of three passes (the machine is shared).
#include "bench_support.h"
#include "generated_ledger.h"

#include "bench_async.h"
#include "data/catalog/catalog_queries.h"
#include "data/ledger/ledger_queries.h"
#include "data/ledger/ledger_service.h"
#include "features/framework/screen_inputs.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace zm;

// Both benchmarks work on this one copy, so records saved by the first are still there when the
// second opens it. The copy is made on the first call; later calls only return the path.
const QString& ledgerCopy()
{
    // Must stay declared before `path`, whose initializer uses it. As a static it lives until the
    // process exits, and the directory is removed then.
    static QTemporaryDir dir{bench::benchDirBase()};
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("providers.sqlite"));
        QFile::copy(bench::generatedLedgerFile(), p);
        return p;
    }();
    return path;
}

// What a pass saves: an expense of book 1 on a day of its fullest month.
struct Target {
    // A query that finds no row leaves its field at the default: a null day, start day 1, ids 0.
    QDate day;
    int startDay = 1; // book 1's
    qint64 accountId = 0;
    qint64 categoryId = 0;
};

// Runs before any timing. Saves from earlier runs may already be counted here, but they all fall
// in the chosen month, so the fullest month stays the same one.
Target targetOf(const std::shared_ptr<db::AppDatabase>& database)
{
    return bench::block(database->read([](db::Connection& c) {
        Target t;
        // Formatting the day as a fixed 15 gives all records of a local month the same string, so
        // grouping by it counts per month and the winner is already an ISO date: 2 March and 28
        // March both become 2025-03-15. The division turns milliseconds into the seconds SQLite
        // expects.
        c.forEachRow(QStringLiteral("SELECT strftime('%Y-%m-15', record_time / 1000, 'unixepoch', 'localtime') AS m, "
                                    "COUNT(*) AS n FROM record WHERE account_book_id = 1 GROUP BY m "
                                    "ORDER BY n DESC LIMIT 1"),
                     {}, [&t](const db::RowCursor& row) { t.day = QDate::fromString(row.text(0), Qt::ISODate); });
        c.forEachRow(QStringLiteral("SELECT start_day FROM account_book WHERE id = 1"), {},
                     [&t](const db::RowCursor& row) { t.startDay = int(row.integer(0)); });
        c.forEachRow(QStringLiteral("SELECT id FROM asset WHERE status = 0 AND type = 0 ORDER BY id LIMIT 1"), {},
                     [&t](const db::RowCursor& row) { t.accountId = row.integer(0); });
        // The id breaks ties in `sort`, so the same data yields the same category.
        c.forEachRow(QStringLiteral("SELECT id FROM record_category WHERE account_book_id = 1 AND type = 0 "
                                    "AND parent_cat_id = -1 ORDER BY sort, id LIMIT 1"),
                     {}, [&t](const db::RowCursor& row) { t.categoryId = row.integer(0); });
        return t;
    }));
}

// Saves one new expense and waits for the save.
void saveOne(const std::shared_ptr<db::AppDatabase>& database, const Target& t, int serial)
{
    ledger::RecordDraft d;
    d.type = ledger::RecordType::expense;
    d.money = Money::minor(100 + serial);
    d.bookId = 1;
    // Noon plus the serial in milliseconds gives each record its own time well inside the day:
    // serial 1 is 12:00:00.001.
    d.recordTime = QDateTime(t.day, QTime(12, 0)).toMSecsSinceEpoch() + serial;
    d.categoryId = t.categoryId;
    d.assetId = t.accountId;
    ledger::LedgerService service(database);
    bench::block(service.createRecord(QStringLiteral("bench-providers-%1").arg(serial), d));
}

// Waiting for a trivial read here keeps the cost of the first access out of the timed passes.
std::shared_ptr<db::AppDatabase> openLedger()
{
    auto database = db::openDatabaseFile(ledgerCopy());
    bench::block(database->read([](db::Connection& c) { return c.select(QStringLiteral("SELECT 1")).size(); }));
    return database;
}

// Shared by both benchmarks and never reset, because they write to the same file: each save gets a
// new command id, amount and time.
int g_serial = 0;

// ---- the providers ------------------------------------------------------------------

void providersAfterWriteOurs(benchmark::State& state)
{
    auto database = openLedger();
    const Target target = targetOf(database);
    fw::ProviderContainer container;
    fw::ScreenInputs::injectDatabase(&container, database);
    // Set before the listeners are attached, so the providers start on the day the saved records
    // will fall on.
    container.setState(localDateProvider, target.day);

    // Emissions of a new value per provider.
    int records = 0, summary = 0, overview = 0;
    // Counts only notifications that find the provider holding data, so loading and error states
    // do not pass for a new value. The callback keeps a reference to the counter, which must
    // outlive the subscription.
    auto counter = [&container](const auto& provider, int& count) {
        return container.listen(provider.def, [&container, &count, def = provider.def] {
            if (container.snapshotOf(def, false).status == fw::ProviderStatus::data)
                ++count;
        });
    };
    const quint64 h1 = counter(periodRecordsProvider, records);
    const quint64 h2 = counter(periodSummaryProvider, summary);
    const quint64 h3 = counter(assetOverviewProvider, overview);
    // The comparison is strict: with 4, 4 and 4 noted, each counter must reach at least 5. The
    // first wait, against zeros, gets the initial values out of the way before the clock starts.
    auto settled = [&](int r, int s, int o) { return records > r && summary > s && overview > o; };
    while (!settled(0, 0, 0))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    bench::timeBestOf(
        state,
        [&] {
            // Noted before the save, so an emission that arrives while the save is still being
            // awaited counts too.
            const int r = records, s = summary, o = overview;
            saveOne(database, target, ++g_serial);
            while (!settled(r, s, o))
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            return size_t(3);
        },
        3);
    container.unlisten(h1);
    container.unlisten(h2);
    container.unlisten(h3);
    // Lets outstanding provider work finish before the database closes. It polls instead of
    // waiting for events, since a waiting call could block if no further event came.
    while (!container.isIdle())
        QCoreApplication::processEvents();
    bench::blockVoid(database->close());
}

// ---- the same reads, bare -------------------------------------------------------------

struct AccountsRead {
    // Carries the three tables out of a single read; the overview is then computed on the calling
    // thread.
    std::vector<db::Asset> accounts;
    std::vector<db::AssetBook> bindings;
    std::vector<db::Currency> currencies;
};

void providersAfterWriteBaseline(benchmark::State& state)
{
    auto database = openLedger();
    const Target target = targetOf(database);
    // Worked out once, outside the timed passes, from the same day the provider side sets as its
    // local date.
    const ledger::BillingPeriod period =
        ledger::BillingPeriod::containing(QDateTime(target.day, QTime(12, 0)).toMSecsSinceEpoch(), target.startDay);
    bench::timeBestOf(
        state,
        [&] {
            saveOne(database, target, ++g_serial);
            const qint64 from = period.startMs();
            const qint64 to = period.endMs();
            const auto records = bench::block(database->read(
                [from, to](db::Connection& c) { return ledger::bookRecordWindow(c, 1, from, to, false); }));
            std::vector<ledger::LedgerEntry> entries;
            entries.reserve(records.size());
            for (const auto& r : records)
                entries.push_back(ledger::statEntryOf(r));
            const ledger::IncomeExpense totals = ledger::aggregateIncomeExpense(entries);
            // Nothing else uses the totals, so without this the compiler could drop the work being
            // measured.
            benchmark::DoNotOptimize(totals);
            const AccountsRead read = bench::block(database->read([](db::Connection& c) {
                AccountsRead out;
                out.accounts = c.selectRows(db::AssetsTable(), QStringLiteral("ORDER BY sort ASC, id ASC"));
                out.bindings = c.selectRows(db::AssetBooksTable());
                out.currencies = c.selectRows(db::CurrenciesTable());
                return out;
            }));
            std::vector<account::OverviewAccount> shown;
            for (const db::Asset& a : bookAssetsOf(read.accounts, read.bindings, 1))
                shown.push_back(overviewAccountOf(a));
            const account::AssetOverview overview =
                account::computeAssetOverview(shown, usableRateTable(read.currencies));
            benchmark::DoNotOptimize(overview);
            return size_t(3);
        },
        3);
    bench::blockVoid(database->close());
}

} // namespace

// Registered first, so by default it runs before the baseline, which then reads a ledger already
// holding the records saved here.
BENCHMARK(providersAfterWriteOurs)->Name("providersAfterWrite/ours")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(providersAfterWriteBaseline)
    ->Name("providersAfterWrite/baseline")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

ZM_BENCH_MAIN()
