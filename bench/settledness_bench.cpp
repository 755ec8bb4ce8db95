// What the settledness probe costs the running application: the home at
// 1280 × 800 (offscreen) over the generated 100,000-record ledger takes
// 1,000 record writes, one unit after another, each followed by the
// home's re-reads as they come; the time runs from the first write until
// the period's summary holds the last one and no provider is running (the
// home's own snapshot included). After each pass its records are removed
// again through the ledger (untimed) and the home catches up, so every pass
// of both roles starts from the same ledger and the same home: today's card
// does not grow from one pass to the next.
//  - thousandWrites/ours: every source counts its pending work and the
//    probe follows the counts, as in the application;
//  - thousandWrites/baseline: the same with the counters' reports switched
//    off (PendingCount::setReporting(false)): each count still moves, but
//    nothing is told, so the probe does no work, which is what compiling it
//    out leaves.
// Both run in one process over the same ledger; each iteration reports the
// best of three passes. Target: the ratio ≤ 1.05.
#include "bench_app.h"
#include "bench_async.h"

#include "core/pending_count.h"
#include "data/command/command.h"
#include "data/db/database.h"
#include "data/ledger/ledger_records.h"
#include "data/ledger/ledger_service.h"
#include "data/ledger/record_posting.h"
#include "features/framework/app_providers.h"

#include <QDateTime>

#include <chrono>

#include <optional>
#include <stdexcept>

namespace {

using namespace zm;

constexpr int kWrites = 1000;

bench::BenchApp* g_app = nullptr;

bench::ExpenseSource g_source;
int g_serial = 0;

// The expenses of the current period's summary; -1 while it has no value.
qint64 shownExpenses()
{
    const fw::ProviderSnapshot s = g_app->container().snapshot(periodSummaryProvider, false);
    if (!s.hasValue)
        return -1;
    return s.value.value<ledger::IncomeExpense>().expenseRecordCount;
}

QString recordIdOf(int serial) { return QStringLiteral("bench-settledness-%1").arg(serial); }

// Writes one expense of today as its own unit and waits for it.
void writeOne(const DatabasePtr& database)
{
    ledger::RecordDraft draft;
    draft.type = ledger::RecordType::expense;
    draft.money = Money::minor(100 + g_serial % 900);
    draft.bookId = g_source.bookId;
    draft.categoryId = g_source.categoryId;
    draft.assetId = g_source.assetId;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    draft.recordTime = now;
    const QString id = recordIdOf(++g_serial);
    bench::block(database->write([draft, id, now](db::Connection& c) {
        runCommandIn(c, now, id, ledger::LedgerService::createRecordCommand(draft, [id] { return id; }));
        return true;
    }));
}

// Removes the records of the pass whose first serial is `first` in one unit
// and waits until the home shows `shown` expenses again with nothing
// running; false when it does not.
bool removePass(const DatabasePtr& database, int first, qint64 shown)
{
    const int last = g_serial;
    bench::block(database->write([first, last](db::Connection& c) {
        std::vector<db::LedgerRecord> rows;
        for (int serial = first; serial <= last; ++serial)
            rows.push_back(ledger::liveRecord(c, recordIdOf(serial)));
        ledger::removeRecords(c, rows);
        return true;
    }));
    return bench::spinUntil([&] { return shownExpenses() == shown && g_app->container().isIdle(); }, 120000);
}

// One pass: the 1,000 writes and the home's catching up with them, timed;
// then their removal, untimed. Returns the pass's seconds.
double thousandWrites(benchmark::State& state)
{
    DatabasePtr database = bench::block(g_app->container().read(databaseProvider));
    const qint64 before = shownExpenses();
    const int first = g_serial + 1;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kWrites; ++i)
        writeOne(database);
    const qint64 expected = before + kWrites;
    const bool shown =
        bench::spinUntil([&] { return shownExpenses() == expected && g_app->container().isIdle(); }, 120000);
    const double seconds = bench::secondsSince(start);
    if (!shown)
        state.SkipWithError("the home did not show the writes");
    else if (!removePass(database, first, before))
        state.SkipWithError("the home did not drop the pass's records");
    return seconds;
}

void timeWrites(benchmark::State& state, bool counting)
{
    bench::spinUntil([] { return g_app->container().isIdle(); });
    PendingCount::setReporting(counting);
    bench::timeBestOfFresh(state, [&state] { return thousandWrites(state); });
    bench::spinUntil([] { return g_app->container().isIdle(); });
    PendingCount::setReporting(true);
}

void writesOurs(benchmark::State& state) { timeWrites(state, true); }
void writesBaseline(benchmark::State& state) { timeWrites(state, false); }

// The book, category and account of the newest expense, which the writes
// copy; false when the ledger has none or the home shows no summary.
std::optional<const char*> prepare()
{
    DatabasePtr database = bench::block(g_app->container().read(databaseProvider));
    g_source = bench::newestExpenseSource(database);
    if (g_source.assetId < 0)
        return "the ledger has no expense to copy";
    // The period's summary, followed as the home's own figures are: once it
    // holds the last write and nothing runs, the home has caught up too.
    g_app->container().listen(periodSummaryProvider.def, [] {});
    if (!bench::spinUntil([] { return shownExpenses() >= 0 && g_app->container().isIdle(); }))
        return "the home shows no period summary";
    return std::nullopt;
}

} // namespace

BENCHMARK(writesOurs)->Name("thousandWrites/ours")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(writesBaseline)
    ->Name("thousandWrites/baseline")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

int main(int argc, char** argv) { return bench::runInApplication(argc, argv, g_app, prepare); }
