// Savings plans:
//
// - merge: mergeSavingsSchedule of a daily plan of 36,600 slots with a
//   deposit on every tenth day, against building the bare date list of the
//   same schedule;
// - autoSaveBacklog: runAutoSave of a daily plan started ten years ago
//   (3,650 due slots, each with its transfer) on a copy of the generated
//   ledger, against the bare inserts of the same rows (transfers, deposit
//   rows, balance and usage updates) in one transaction;
// - detail: a check-in on a daily plan of 36,600 slots until the detail
//   screen's view model shows the deposit on its slot, against building the
//   schedule alone. The plan starts on 2000-01-01, so that its last day stays
//   inside the days a plan may end on (up to 2100-12-31).
//
// Each iteration reports the best of three passes (the machine is shared).
#include "bench_support.h"
#include "generated_ledger.h"

#include "bench_async.h"
#include "data/savings/savings_service.h"
#include "features/framework/screen_inputs.h"
#include "features/savings/savings_detail_notifier.h"
#include "features/savings/savings_providers.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

namespace {

using namespace zm;

// Counted from 2000-01-01 with that day included, 36,600 days end on 2100-03-16: 36,525 days reach
// 2100-01-01, and the last slot lies 74 days after it.
constexpr qint64 kCentury = 36600;
constexpr qint64 kBacklogDays = 3650;

QString freshId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

LocalCalendarDate today() { return LocalCalendarDate::fromEpochMs(QDateTime::currentMSecsSinceEpoch()); }

// ---- merge -------------------------------------------------------------------------

struct Row {
    // Stands in for a stored deposit. The merge learns its fields only through the three accessor
    // lambdas passed to it, so a plain struct is enough.
    qint64 id;
    qint64 date;
    qint64 amount;
};

void mergeOurs(benchmark::State& state)
{
    const LocalCalendarDate start(2000, 1, 1);
    // The end day belongs to the plan, hence kCentury - 1: a plan of three days starting on the
    // 1st ends on the 3rd.
    savings::SavingsScheduleParams p{2, 1, start.startOfDayMs(), start.plusDays(kCentury - 1).startOfDayMs(), 100, 0};
    std::vector<Row> rows;
    // Gives 3,660 rows with ids 1, 11, 21 and so on. The added 3,600,000 ms put a deposit one hour
    // into its day, so its time never equals the start of the slot's day and has to be matched by
    // calendar day.
    for (qint64 i = 0; i < kCentury; i += 10)
        rows.push_back(Row{i + 1, start.plusDays(i).startOfDayMs() + 3600000, 100});
    bench::timeBestOf(
        state,
        [&] {
            const auto merged = savings::mergeSavingsSchedule(
                p, rows, [](const Row& r) { return r.date; }, [](const Row& r) { return r.id; },
                [](const Row& r) { return r.amount; });
            return merged.scheduleSlots.size();
        },
        size_t(kCentury));
}

void mergeBaseline(benchmark::State& state)
{
    const LocalCalendarDate start(2000, 1, 1);
    bench::timeBestOf(
        state,
        [&] {
            // No capacity is reserved, so the vector's regrowth is part of the measured time.
            std::vector<LocalCalendarDate> dates;
            LocalCalendarDate d = start;
            for (qint64 i = 0; i < kCentury; ++i) {
                dates.push_back(d);
                d = d.plusDays(1);
            }
            // Only the size is used afterwards; this keeps the compiler from dropping the dates
            // themselves.
            benchmark::DoNotOptimize(dates.data());
            return dates.size();
        },
        size_t(kCentury));
}

// ---- the auto-save backlog ---------------------------------------------------------------

struct Ledger {
    std::shared_ptr<db::AppDatabase> database;
    // Ids of the two accounts openLedger adds: deposits move money out of `from` and into `to`.
    qint64 from = 0;
    qint64 to = 0;
};

// A copy of the generated ledger of its own for each benchmark, so that the
// deposit rows one leaves behind do not weigh on the next one's reads.
QString ledgerCopy(const QString& name)
{
    // Being static, the directory outlives the single benchmark and is deleted at process exit.
    // The copies share it, so callers must pass different names.
    static QTemporaryDir dir{bench::benchDirBase()};
    const QString p = dir.filePath(name + QStringLiteral(".sqlite"));
    // QFile::copy refuses to overwrite, so a copy left by an earlier call under this name has to
    // go first, or the benchmark would continue on the old rows.
    QFile::remove(p);
    QFile::copy(bench::generatedLedgerFile(), p);
    return p;
}

// Opens a fresh copy and adds two accounts with zero balance in one write, so the deposits touch
// no account of the generated data. The caller closes the database.
Ledger openLedger(const QString& name)
{
    Ledger l;
    l.database = db::openDatabaseFile(ledgerCopy(name));
    auto ids = bench::block(l.database->write([](db::Connection& c) {
        auto account = [&c](const QString& name) {
            return c.insert(db::AssetsTable(),
                            db::AssetsCompanion{.name = name,
                                                .balanceMinor = BigInt(0),
                                                .type = qint64(0),
                                                .createDate = qint64(0),
                                                .sort = qint64(5000),
                                                .initMoneyMinor = BigInt(0),
                                                .status = qint64(0)});
        };
        // C++ leaves open which of the two inserts runs first, but each id still lands in its own
        // half of the pair, so the accounts cannot be swapped.
        return std::pair(account(QStringLiteral("存钱转出") + freshId()),
                         account(QStringLiteral("存钱转入") + freshId()));
    }));
    l.from = ids.first;
    l.to = ids.second;
    return l;
}

// `days` counts both the first and the last day. The amount of 100 minor units is the same one the
// baseline writes in its SQL.
savings::SavingsPlanDraft backlogDraft(const Ledger& l, const LocalCalendarDate& start, qint64 days, bool autoPlan)
{
    savings::SavingsPlanDraft d;
    d.name = QStringLiteral("十年");
    d.planType = 2;
    d.cycleType = 1;
    d.startDate = start.startOfDayMs();
    d.endDate = start.plusDays(days - 1).startOfDayMs();
    d.startMoneyMinor = 100;
    d.autoPlan = autoPlan;
    d.fromAssetId = l.from;
    d.toAssetId = l.to;
    return d;
}

void autoSaveBacklogOurs(benchmark::State& state)
{
    Ledger l = openLedger(QStringLiteral("backlog-ours"));
    savings::SavingsService service(l.database);
    for (auto _ : state) {
        double best = 0;
        for (int pass = 0; pass < 3; ++pass) {
            // Today is itself a due day, so the start lies 3,649 days back: slots 0 to 3,649 make
            // 3,650.
            const LocalCalendarDate start = today().plusDays(-(kBacklogDays - 1));
            // The plan ends 30 days after today, so the run also has to stop at slots not yet due.
            // Saving the plan happens before the clock starts.
            bench::block(service.savePlan(freshId(), backlogDraft(l, start, kBacklogDays + 30, true), std::nullopt));
            const auto t0 = std::chrono::steady_clock::now();
            const savings::AutoSaveResult result = bench::block(service.runAutoSave());
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            // The exact count also requires that no other plan has deposits due: the plans of
            // earlier passes stay in this ledger and must already be caught up. SkipWithError does
            // not leave the loop; the pass simply finishes.
            if (result.savedCount != kBacklogDays)
                state.SkipWithError("wrong deposit count");
            // The first pass seeds the minimum, because the initial 0 would otherwise win over any
            // real time.
            best = pass == 0 ? seconds : std::min(best, seconds);
        }
        state.SetIterationTime(best);
    }
    bench::blockVoid(l.database->close());
}

void autoSaveBacklogBaseline(benchmark::State& state)
{
    Ledger l = openLedger(QStringLiteral("backlog-baseline"));
    const qint64 from = l.from;
    const qint64 to = l.to;
    for (auto _ : state) {
        double best = 0;
        for (int pass = 0; pass < 3; ++pass) {
            const LocalCalendarDate start = today().plusDays(-(kBacklogDays - 1));
            const auto t0 = std::chrono::steady_clock::now();
            bench::block(l.database->write([start, from, to](db::Connection& c) {
                // Ids are assigned by hand from one read at the start of the transaction. An empty
                // table gives 0 + 1 = 1, and a later pass goes on after the rows of the one
                // before.
                qint64 next =
                    c.select(QStringLiteral("SELECT COALESCE(MAX(id), 0) + 1 AS n FROM money_save_plan_record"))
                        .front()
                        .intValue(u"n")
                        .value_or(1);
                for (qint64 i = 0; i < kBacklogDays; ++i) {
                    const qint64 t = start.plusDays(i).startOfDayMs();
                    // Ties the two inserts together: the transfer is stored under this id and the
                    // deposit row refers to it in record_id.
                    const QString id = freshId();
                    c.execute(QStringLiteral("INSERT INTO record (record_id, type, sub_type, money_minor, remark, "
                                             "record_time, from_asset_id, to_asset_id, account_book_id, create_date) "
                                             "VALUES (?1, 2, -1, 100, '存钱 - 十年', ?2, ?3, ?4, 1, 0)"),
                              {id, t, from, to});
                    // With the next statement this moves 100 per slot, so one pass shifts 365,000
                    // minor units between the accounts and leaves their sum unchanged.
                    c.execute(QStringLiteral("UPDATE asset SET balance_minor = balance_minor - 100 WHERE id = ?1"),
                              {from});
                    c.execute(QStringLiteral("UPDATE asset SET balance_minor = balance_minor + 100 WHERE id = ?1"),
                              {to});
                    c.execute(QStringLiteral("UPDATE asset SET used_times = used_times + 1 WHERE id IN (?1, ?2)"),
                              {from, to});
                    c.execute(QStringLiteral("INSERT INTO money_save_plan_record (id, plan_id, remark, from_asset_id, "
                                             "to_asset_id, record_date, record_money_minor, record_id) "
                                             "VALUES (?1, 0, '', ?2, ?3, ?4, 100, ?5)"),
                              {next++, from, to, t, id});
                }
                return 0;
            }));
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            best = pass == 0 ? seconds : std::min(best, seconds);
        }
        state.SetIterationTime(best);
    }
    bench::blockVoid(l.database->close());
}

// ---- the detail after a check-in ----------------------------------------------------------

// The first day of the detail's century-long plan.
constexpr LocalCalendarDate kDetailStart{2000, 1, 1};

void detailOurs(benchmark::State& state)
{
    Ledger l = openLedger(QStringLiteral("detail"));
    savings::SavingsService service(l.database);
    const LocalCalendarDate start = kDetailStart;
    // The plan is not automatic, so its slots are filled only by the check-ins below.
    const qint64 plan =
        bench::block(service.savePlan(freshId(), backlogDraft(l, start, kCentury, false), std::nullopt));
    fw::ProviderContainer container;
    fw::ScreenInputs::injectDatabase(&container, l.database);
    auto detail = std::make_unique<savings::SavingsDetailNotifier>();
    detail->setPlanId(int(plan));
    detail->setContainer(&container);
    // Untimed: the passes start once the notifier has loaded the full schedule. WaitForMoreEvents
    // sleeps until an event arrives instead of spinning.
    while (detail->loading() || detail->slotCount() != kCentury)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    auto slotSaved = [&detail](int index) { return detail->slotAt(index).saved; };
    int day = 0;
    bench::timeBestOf(
        state,
        [&] {
            // A new slot for each pass. Checking in on one already saved would end the wait below
            // at once and time only the write.
            const int index = day++;
            const qint64 at = start.plusDays(index).withWallClockMs(QDateTime::currentMSecsSinceEpoch());
            bench::block(service.checkIn(freshId(), plan, at, QString(), BigInt(100), std::nullopt));
            // The finished check-in means the deposit is stored; the view model learns of it
            // through later events, which run here and count towards the time.
            while (!slotSaved(index))
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            return size_t(1);
        },
        1);
    // Teardown order matters: the notifier goes while its container still exists, then the
    // container finishes its running work, and only then is the database closed under them.
    detail.reset();
    while (!container.isIdle())
        QCoreApplication::processEvents();
    bench::blockVoid(l.database->close());
}

void detailBaseline(benchmark::State& state)
{
    const LocalCalendarDate start = kDetailStart;
    bench::timeBestOf(
        state,
        [&] {
            const auto built = savings::generateScheduleSlots(1, 2, start, start.plusDays(kCentury - 1), 100, 0);
            benchmark::DoNotOptimize(built.data());
            return size_t(1);
        },
        1);
}

} // namespace

// With manual time the reported figure is the one set for the iteration, which leaves out setup
// such as building rows, copying the ledger or saving plans.
BENCHMARK(mergeOurs)->Name("merge/ours")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(mergeBaseline)->Name("merge/baseline")->Unit(benchmark::kMillisecond)->UseManualTime();
// Two iterations of three passes add 6 × 3,650 = 21,900 deposits to the copy; the fixed count
// keeps that growth equal for both roles.
BENCHMARK(autoSaveBacklogOurs)
    ->Name("autoSaveBacklog/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);
BENCHMARK(autoSaveBacklogBaseline)
    ->Name("autoSaveBacklog/baseline")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);
// Five iterations of three passes use the first 15 slots of the plan.
BENCHMARK(detailOurs)->Name("detail/ours")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(detailBaseline)->Name("detail/baseline")->Unit(benchmark::kMillisecond)->UseManualTime();

ZM_BENCH_MAIN()
