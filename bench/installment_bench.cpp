// Instalments on a copy of the generated ledger of 100,000 records with 100
// ongoing plans created through the service's create command:
//  - catch_up_nothing_due: the whole catch-up run when no period is due
//    (ours: InstallmentService::catchUpAllIn on our connection) against the
//    raw statements the run executes, prepared once on a raw handle
//    (baseline);
//  - catch_up_one_period: one plan with one due period posted, inside a
//    savepoint that is rolled back (ours) against the raw reads and writes of
//    that period (baseline);
//  - preview_360: the editor's preview of a 360-period plan (parse, schedule,
//    rows; ours) against building the schedule alone (baseline);
//  - list_after_post: the list screen over the 100 plans, from posting one
//    period through the service until the list view model shows it on the
//    UI loop (ours), against the same post followed by the bare reads the
//    list's inputs run again after it: the book's plans for each tab and the
//    accounts (baseline).
// Targets: catch-up ≤ 1.5× its SQL, a period ≤ 2× its SQL, the preview ≤ 2×
// the schedule, the list ≤ 2× its reads after the same write.
#include "bench_support.h"
#include "catch_up_ledger.h"
#include "ledger_copies.h"

#include "data/command/command.h"
#include "data/installment/installment_service.h"
#include "features/framework/app_providers.h"
#include "features/framework/screen_inputs.h"
#include "features/installment/installment_editor_notifier.h"
#include "features/installment/installment_list_notifier.h"

#include <QUuid>

namespace {

using namespace zm;

constexpr qint64 kNow = 1767225600000; // 2026-01-01 08:00 in Shanghai
constexpr qint64 kDay = 86400000;
constexpr int kPlans = 100;

// A 12-period plan of 1,200.00 with a fee of 12.00 on `account`, its first
// period at `startMs`, written by the create command; returns its id.
qint64 createPlan(db::Connection& c, qint64 account, qint64 startMs)
{
    installment::InstallmentDraft d;
    d.name = QStringLiteral("分期");
    d.principal = Money::minor(120000);
    d.periods = 12;
    d.charge = Money::minor(1200);
    d.chargeWay = installment::FeeCharging::spread;
    d.startDate = startMs;
    d.assetId = account;
    d.bookId = ledger::kDefaultBookId;
    return runCommandIn(c, kNow, QUuid::createUuid().toString(),
                        installment::InstallmentService::createInstallmentCommand(d))
        .toLongLong();
}

// The ledger with 100 plans whose first periods lie 20 to 119 days ahead and
// one due plan, kept out of the catch-up of the others by a book that does
// not exist.
struct Fixture : bench::CatchUpLedger {
    qint64 account = 0;
    qint64 duePlan = 0;

    Fixture() : CatchUpLedger(kNow)
    {
        account = bench::firstCnyAccount(*conn);
        for (int i = 0; i < kPlans; ++i)
            createPlan(*conn, account, kNow + 20 * kDay + i * kDay);
        duePlan = createPlan(*conn, account, kNow - kDay);
        conn->execute(QStringLiteral("UPDATE installment SET book_id = 999 WHERE id = ?1"), {duePlan});
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void catchUpOurs(benchmark::State& state)
{
    Fixture& f = fixture();
    zm::bench::timeBestOf(
        state, [&] { return size_t(installment::InstallmentService::catchUpAllIn(*f.conn, kNow).postedCount) + 1; }, 1);
}

void catchUpBaseline(benchmark::State& state)
{
    Fixture& f = fixture();
    bench::RawStatement ids(f.raw, "SELECT id FROM installment WHERE next_period <= periods ORDER BY id");
    bench::RawStatement begin(f.raw, "BEGIN IMMEDIATE");
    bench::RawStatement commit(f.raw, "COMMIT");
    bench::RawStatement plan(
        f.raw, "SELECT periods, next_period, next_period_date, start_date, credited FROM installment WHERE id = ?1");
    // A plan with nothing due is judged by its cursor columns and left: no
    // whole row, book, account or rate lookups.
    zm::bench::timeBestOf(
        state,
        [&] {
            std::vector<sqlite3_int64> list;
            sqlite3_reset(ids.st);
            while (sqlite3_step(ids.st) == SQLITE_ROW)
                list.push_back(sqlite3_column_int64(ids.st, 0));
            for (sqlite3_int64 id : list) {
                begin.rows();
                plan.rows({id});
                commit.rows();
            }
            return size_t(1);
        },
        1);
}

void periodOurs(benchmark::State& state)
{
    Fixture& f = fixture();
    f.conn->execute(QStringLiteral("UPDATE installment SET book_id = 1 WHERE id = ?1"), {f.duePlan});
    zm::bench::timeBestOf(
        state,
        [&] {
            f.conn->execute(QStringLiteral("SAVEPOINT bench"));
            const qint64 posted = installment::InstallmentService::catchUpPlanIn(*f.conn, f.duePlan, kNow).postedCount;
            f.conn->execute(QStringLiteral("ROLLBACK TO bench"));
            f.conn->execute(QStringLiteral("RELEASE bench"));
            return size_t(posted);
        },
        1);
    f.conn->execute(QStringLiteral("UPDATE installment SET book_id = 999 WHERE id = ?1"), {f.duePlan});
}

void periodBaseline(benchmark::State& state)
{
    Fixture& f = fixture();
    bench::RawStatement save(f.raw, "SAVEPOINT bench");
    bench::RawStatement rollback(f.raw, "ROLLBACK TO bench");
    bench::RawStatement release(f.raw, "RELEASE bench");
    bench::RawStatement cursor(
        f.raw, "SELECT periods, next_period, next_period_date, start_date, credited FROM installment WHERE id = ?1");
    bench::RawStatement plan(f.raw, "SELECT * FROM installment WHERE id = ?1");
    bench::RawStatement book(f.raw, "SELECT * FROM account_book WHERE id = ?1");
    bench::RawStatement asset(f.raw, "SELECT * FROM asset WHERE id = ?1");
    bench::RawStatement visible(f.raw, "SELECT COUNT(*) FROM asset_book WHERE asset_id = ?1");
    bench::RawStatement rates(f.raw, "SELECT code, rate_to_anchor FROM currency");
    bench::RawStatement insert(
        f.raw,
        "INSERT INTO record (record_id, type, sub_type, money_minor, remark, record_time, record_cat_id, "
        "asset_id, from_asset_id, to_asset_id, account_book_id, exclude_budget, exclude_ex_in, "
        "installment, create_date) VALUES (lower(hex(randomblob(16))), 14, -1, ?1, 'x', ?2, -1, ?3, -1, "
        "-1, 1, 0, 0, 'k', ?2)");
    bench::RawStatement balance(f.raw, "UPDATE asset SET balance_minor = balance_minor - ?1 WHERE id = ?2");
    bench::RawStatement used(f.raw, "UPDATE asset SET used_times = used_times + 1 WHERE id = ?1");
    bench::RawStatement update(
        f.raw, "UPDATE installment SET next_period = 2, next_period_date = ?1, credited = '[1]' WHERE id = ?2");
    zm::bench::timeBestOf(
        state,
        [&] {
            save.rows();
            cursor.rows({f.duePlan});
            plan.rows({f.duePlan});
            book.rows({1});
            asset.rows({f.account});
            visible.rows({f.account});
            rates.rows();
            asset.rows({f.account});
            balance.rows({10100, f.account});
            used.rows({f.account});
            insert.rows({10000, kNow, f.account});
            insert.rows({100, kNow, f.account});
            update.rows({kNow, f.duePlan});
            asset.rows({f.account}); // the credit-entry upkeep finds a debit account and stops
            rollback.rows();
            release.rows();
            return size_t(1);
        },
        1);
}

void previewOurs(benchmark::State& state)
{
    installment::InstallmentEditorNotifier vm;
    zm::bench::timeBestOf(
        state,
        [&] {
            const installment::InstallmentPreview p = vm.preview(QStringLiteral("36000.00"), QStringLiteral("360"),
                                                                 QStringLiteral("360"), 1, 2, 0, double(kNow), -1);
            return size_t(p.rowLabels.size());
        },
        3);
}

void previewBaseline(benchmark::State& state)
{
    zm::bench::timeBestOf(
        state,
        [&] {
            const auto s = installment::buildInstallmentSchedule(installment::InstallmentRounding::halfUpMinor, 36000,
                                                                 installment::FeeCharging::spread, 360, 3600000,
                                                                 installment::RemainderPeriod::first, kNow);
            return size_t(s.size() == 360 ? 3 : 0);
        },
        3);
}

// ---- the list after a post -------------------------------------------------------

// A copy of the generated ledger with 100 ongoing plans in the current book,
// opened as the application opens it; each pass posts the first period of
// the next plan.
struct ListLedger {
    bench::LedgerCopy copy{bench::generatedLedgerFile(), QStringLiteral("list.sqlite")};
    std::shared_ptr<db::AppDatabase> database = bench::openWarm(copy.path);
    std::vector<qint64> plans = bench::block(database->write([](db::Connection& c) {
        const qint64 account = bench::firstCnyAccount(c);
        std::vector<qint64> ids;
        for (int i = 0; i < kPlans; ++i)
            ids.push_back(createPlan(c, account, kNow + 20 * kDay + i * kDay));
        return ids;
    }));
    installment::InstallmentService service{database};
    size_t next = 0;

    // Posts period 1 of the next plan; returns that plan's id.
    qint64 postNext()
    {
        const qint64 id = plans.at(next++ % plans.size());
        bench::block(service.postPeriod(QUuid::createUuid().toString(), id, 1));
        return id;
    }
    ~ListLedger() { bench::blockVoid(database->close()); }
};

// The periods the card of plan `id` shows as posted, -1 without its card.
qint64 postedOnCard(const installment::InstallmentListNotifier& vm, qint64 id)
{
    for (const installment::InstallmentListCard& card : vm.activeItems()) {
        if (card.id == id)
            return card.done;
    }
    return -1;
}

void listOurs(benchmark::State& state)
{
    ListLedger ledger;
    fw::ProviderContainer container;
    fw::ScreenInputs::injectDatabase(&container, ledger.database);
    container.setState(initialStartupSyncPendingProvider, true);
    installment::InstallmentListNotifier vm;
    vm.setContainer(&container);
    if (!bench::spinUntil([&] { return vm.activeItems().size() == kPlans; }))
        state.SkipWithError("the list did not load");
    zm::bench::timeBestOf(
        state,
        [&] {
            const qint64 id = ledger.postNext();
            if (!bench::spinUntil([&] { return postedOnCard(vm, id) == 1; }))
                state.SkipWithError("the list did not follow the post");
            return size_t(vm.activeItems().size());
        },
        kPlans);
    bench::spinUntil([&] { return container.isIdle(); });
}

void listBaseline(benchmark::State& state)
{
    ListLedger ledger;
    zm::bench::timeBestOf(
        state,
        [&] {
            ledger.postNext();
            return bench::block(ledger.database->read([](db::Connection& c) {
                const QString plans = QStringLiteral("WHERE book_id = ?1 ORDER BY create_date DESC, id DESC");
                // One read per tab, as the two tabs watch the plans apart.
                const auto active = c.selectRows(db::InstallmentsTable(), plans, {ledger::kDefaultBookId});
                benchmark::DoNotOptimize(c.selectRows(db::InstallmentsTable(), plans, {ledger::kDefaultBookId}).size());
                benchmark::DoNotOptimize(c.selectRows(db::AssetsTable()).size());
                return size_t(std::count_if(active.begin(), active.end(),
                                            [](const db::Installment& p) { return p.nextPeriod <= p.periods; }));
            }));
        },
        kPlans);
}

BENCHMARK(catchUpOurs)->Name("catch_up_nothing_due/ours")->UseManualTime()->Iterations(20);
BENCHMARK(catchUpBaseline)->Name("catch_up_nothing_due/baseline")->UseManualTime()->Iterations(20);
BENCHMARK(periodOurs)->Name("catch_up_one_period/ours")->UseManualTime()->Iterations(50);
BENCHMARK(periodBaseline)->Name("catch_up_one_period/baseline")->UseManualTime()->Iterations(50);
BENCHMARK(previewOurs)->Name("preview_360/ours")->UseManualTime()->Iterations(200);
BENCHMARK(previewBaseline)->Name("preview_360/baseline")->UseManualTime()->Iterations(200);
BENCHMARK(listOurs)->Name("list_after_post/ours")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(listBaseline)
    ->Name("list_after_post/baseline")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

} // namespace

ZM_BENCH_MAIN()
