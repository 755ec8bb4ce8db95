// Periodic records on copies of the generated ledger of 100,000 records,
// with rules written through the service's save command:
//  - generate_5000: one run that generates 5,000 daily records of one rule
//    (ours: PeriodicService::catchUpIn inside a savepoint that is rolled
//    back) against the raw statements writing the same rows in one
//    savepoint, prepared once on a raw handle (baseline);
//  - nothing_due_200: a forced run over 200 active rules with nothing due
//    (ours) against the raw statements that run executes (baseline);
//  - list_500: 500 rules, a catch-up that advances every one of them by a
//    day, until the list view model holds the new cards on the UI loop
//    (ours) against the same write followed by the bare reads the list
//    watches (baseline).
// Targets: 5,000 records ≤ 1.5× their SQL, nothing due ≤ 1.5× its SQL, the
// list ≤ 2× its reads after the same write.
#include "bench_support.h"
#include "catch_up_ledger.h"

#include "data/command/command.h"
#include "data/periodic/periodic_queries.h"
#include "data/periodic/periodic_service.h"
#include "features/framework/screen_inputs.h"
#include "features/periodic/periodic_list_notifier.h"

#include <QCoreApplication>
#include <QUuid>

namespace {

using namespace zm;

constexpr qint64 kDay = 86400000;
constexpr int kLongRun = 5000;
constexpr int kIdleRules = 200;
constexpr int kListRules = 500;

// Noon today: the runs are judged against it.
qint64 noonToday() { return QDateTime(QDate::currentDate(), QTime(12, 0)).toMSecsSinceEpoch(); }

QString freshId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

struct LedgerIds {
    qint64 account = 0;
    qint64 category = 0;
};

LedgerIds ledgerIds(db::Connection& c)
{
    LedgerIds ids;
    ids.account = bench::firstCnyAccount(c);
    c.forEachRow(QStringLiteral("SELECT id FROM record_category WHERE account_book_id = 1 AND type = 0 AND is_hide = 0 "
                                "AND parent_cat_id = -1 ORDER BY id LIMIT 1"),
                 {}, [&](const db::RowCursor& row) { ids.category = row.integer(0); });
    return ids;
}

// `count` daily expense rules starting `daysBack` days before today, written
// through the save command; the existing active rules are paused first so
// each fixture runs only its own.
void addDailyRules(db::Connection& c, const LedgerIds& ids, int count, int daysBack)
{
    c.execute(QStringLiteral("UPDATE record_period SET state = 2 WHERE state = 0"));
    for (int i = 0; i < count; ++i) {
        periodic::PeriodicDraft d;
        d.amount = Money::minor(1000 + i);
        d.catId = ids.category;
        d.assetId = ids.account;
        d.periodType = int(periodic::PeriodType::daily);
        d.periodStartDate = QDate::currentDate().addDays(-daysBack).startOfDay().toMSecsSinceEpoch();
        d.remark = QStringLiteral("周期%1").arg(i);
        runCommandIn(c, noonToday(), freshId(), periodic::PeriodicService::saveCommand(d, std::nullopt));
    }
}

// A copy of the generated ledger with `fill` applied through its connection.
struct LedgerCopy : bench::CatchUpLedger {
    LedgerIds ids;

    explicit LedgerCopy(const std::function<void(db::Connection&, const LedgerIds&)>& fill) : CatchUpLedger(noonToday())
    {
        ids = ledgerIds(*conn);
        fill(*conn, ids);
    }
};

// ---- 5,000 records of one rule --------------------------------------------------------

LedgerCopy& longRunLedger()
{
    static LedgerCopy copy([](db::Connection& c, const LedgerIds& ids) { addDailyRules(c, ids, 1, kLongRun + 10); });
    return copy;
}

void generateOurs(benchmark::State& state)
{
    LedgerCopy& f = longRunLedger();
    bench::timeBestOf(
        state,
        [&] {
            // The run inside a transaction that is rolled back (by the
            // sentinel), so every pass generates the same 5,000 records.
            struct RolledBack {};
            int made = 0;
            try {
                f.conn->transaction([&]() -> int {
                    made = periodic::PeriodicService::catchUpIn(*f.conn, noonToday(), true).generatedCount();
                    throw RolledBack{};
                });
            } catch (const RolledBack&) {}
            return size_t(made);
        },
        kLongRun);
}

void generateBaseline(benchmark::State& state)
{
    LedgerCopy& f = longRunLedger();
    bench::RawStatement save(f.raw, "SAVEPOINT bench");
    bench::RawStatement rollback(f.raw, "ROLLBACK TO bench");
    bench::RawStatement release(f.raw, "RELEASE bench");
    bench::RawStatement rules(f.raw, "SELECT * FROM record_period WHERE state = 0 ORDER BY id");
    bench::RawStatement books(f.raw, "SELECT * FROM account_book");
    bench::RawStatement categories(f.raw, "SELECT * FROM record_category");
    bench::RawStatement assets(f.raw, "SELECT * FROM asset");
    bench::RawStatement assetBooks(f.raw, "SELECT * FROM asset_book");
    bench::RawStatement tags(f.raw, "SELECT * FROM tag");
    bench::RawStatement currencies(f.raw, "SELECT * FROM currency");
    bench::RawStatement insert(
        f.raw,
        "INSERT INTO record (record_id, type, sub_type, money_minor, remark, record_time, record_cat_id, "
        "asset_id, from_asset_id, to_asset_id, account_book_id, exclude_budget, exclude_ex_in, "
        "period_id, create_date) VALUES (lower(hex(randomblob(16))), 0, -1, 1000, '周期0', ?1, ?2, ?3, "
        "-1, -1, 1, 0, 0, ?4, ?5)");
    bench::RawStatement rule(
        f.raw, "UPDATE record_period SET state = 0, last_add_date = ?1, period_add_times = ?2 WHERE id = ?3");
    bench::RawStatement balance(f.raw, "UPDATE asset SET balance_minor = ?1 WHERE id = ?2");
    bench::RawStatement used(f.raw, "UPDATE asset SET used_times = used_times + ?1 WHERE id = ?2");
    sqlite3_int64 ruleId = 0;
    f.conn->forEachRow(QStringLiteral("SELECT id FROM record_period WHERE state = 0"), {},
                       [&](const db::RowCursor& row) { ruleId = row.integer(0); });
    const qint64 now = noonToday();
    bench::timeBestOf(
        state,
        [&] {
            save.readRows();
            rules.readRows();
            books.readRows();
            categories.readRows();
            assets.readRows();
            assetBooks.readRows();
            tags.readRows();
            currencies.readRows();
            for (int i = 0; i < kLongRun; ++i) {
                const sqlite3_int64 t = now - sqlite3_int64(kLongRun - i) * kDay;
                insert.readRows({t, f.ids.category, f.ids.account, ruleId, now});
            }
            rule.readRows({now, kLongRun, ruleId});
            balance.readRows({-1000 * kLongRun, f.ids.account});
            used.readRows({kLongRun, f.ids.account});
            rollback.readRows();
            release.readRows();
            return size_t(kLongRun);
        },
        kLongRun);
}

// ---- 200 rules, nothing due -------------------------------------------------------------

LedgerCopy& idleLedger()
{
    static LedgerCopy copy([](db::Connection& c, const LedgerIds& ids) {
        addDailyRules(c, ids, kIdleRules, 0);
        periodic::PeriodicService::catchUpIn(c, noonToday(), true); // today's records: nothing is due afterwards
    });
    return copy;
}

void nothingDueOurs(benchmark::State& state)
{
    LedgerCopy& f = idleLedger();
    bench::timeBestOf(
        state,
        [&] {
            const periodic::CatchUpResult r = periodic::PeriodicService::catchUpIn(*f.conn, noonToday(), true);
            return size_t(r.generatedCount() + 1);
        },
        1);
}

void nothingDueBaseline(benchmark::State& state)
{
    LedgerCopy& f = idleLedger();
    bench::RawStatement begin(f.raw, "BEGIN IMMEDIATE");
    bench::RawStatement commit(f.raw, "COMMIT");
    bench::RawStatement rules(f.raw, "SELECT * FROM record_period WHERE state = 0 ORDER BY id");
    bench::timeBestOf(
        state,
        [&] {
            begin.readRows();
            const int n = rules.readRows();
            commit.readRows();
            return size_t(n == kIdleRules ? 1 : 0);
        },
        1);
}

// ---- the list after a catch-up -----------------------------------------------------------

// The ledger with 500 rules, opened as the application opens it; each run
// advances every rule by one day past the last run.
struct ListLedger {
    LedgerCopy copy{[](db::Connection& c, const LedgerIds& ids) {
        addDailyRules(c, ids, kListRules, 0);
        periodic::PeriodicService::catchUpIn(c, noonToday(), true);
    }};
    qint64 day = 0;

    std::shared_ptr<db::AppDatabase> open()
    {
        copy.conn.reset();
        auto database = db::openDatabaseFile(copy.path);
        bench::block(database->read([](db::Connection& c) { return c.select(QStringLiteral("SELECT 1")).size(); }));
        return database;
    }
    // One forced catch-up a day later than the previous one: one record per
    // rule and every rule advanced.
    void advance(const std::shared_ptr<db::AppDatabase>& database)
    {
        const qint64 now = noonToday() + (++day) * kDay;
        const int made = bench::block(database->write(
            [now](db::Connection& c) { return periodic::PeriodicService::catchUpIn(c, now, true).generatedCount(); }));
        if (made != kListRules)
            std::abort();
    }
};

ListLedger& listLedger()
{
    static ListLedger ledger;
    return ledger;
}

// The schedule line of the first active card ("… · 已记 N 次").
QString firstScheduleLine(const periodic::PeriodicListNotifier& vm)
{
    const QList<periodic::PeriodicPage> pages = vm.pages();
    if (pages.isEmpty() || pages.front().items.isEmpty())
        return {};
    return pages.front().items.front().schedule;
}

int activeCards(const periodic::PeriodicListNotifier& vm)
{
    const QList<periodic::PeriodicPage> pages = vm.pages();
    return pages.isEmpty() ? 0 : int(pages.front().items.size());
}

void listOurs(benchmark::State& state)
{
    ListLedger& ledger = listLedger();
    auto database = ledger.open();
    fw::ProviderContainer container;
    fw::ScreenInputs::injectDatabase(&container, database);
    container.setState(initialStartupSyncPendingProvider, true);
    periodic::PeriodicListNotifier vm;
    vm.setContainer(&container);
    while (activeCards(vm) < kListRules)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    bench::timeBestOf(
        state,
        [&] {
            const QString before = firstScheduleLine(vm);
            ledger.advance(database);
            if (!bench::spinUntil([&] { return firstScheduleLine(vm) != before; }))
                state.SkipWithError("the list did not follow the catch-up");
            return size_t(activeCards(vm));
        },
        kListRules);
    while (!container.isIdle())
        QCoreApplication::processEvents();
    bench::blockVoid(database->close());
}

void listBaseline(benchmark::State& state)
{
    ListLedger& ledger = listLedger();
    auto database = ledger.open();
    bench::timeBestOf(
        state,
        [&] {
            ledger.advance(database);
            const size_t n = bench::block(database->read([](db::Connection& c) {
                size_t active = 0;
                for (qint64 s = 0; s < 3; ++s) {
                    const QString order = s == 1
                        ? QStringLiteral(" ORDER BY last_add_date DESC, create_time DESC, id DESC")
                        : QStringLiteral(" ORDER BY create_time DESC, id DESC");
                    const auto rows =
                        c.selectRows(db::RecordPeriodsTable(), QStringLiteral("WHERE state = ?1") + order, {s});
                    if (s == 0)
                        active = rows.size();
                }
                benchmark::DoNotOptimize(c.selectRows(db::RecordPeriodsTable()).size());
                benchmark::DoNotOptimize(c.selectRows(db::AssetsTable()).size());
                benchmark::DoNotOptimize(c.selectRows(db::RecordCategoriesTable()).size());
                benchmark::DoNotOptimize(c.selectRows(db::AccountBooksTable()).size());
                return active;
            }));
            return n;
        },
        kListRules);
    bench::blockVoid(database->close());
}

BENCHMARK(generateOurs)->Name("generate_5000/ours")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(generateBaseline)
    ->Name("generate_5000/baseline")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(nothingDueOurs)->Name("nothing_due_200/ours")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(nothingDueBaseline)
    ->Name("nothing_due_200/baseline")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);
BENCHMARK(listOurs)->Name("list_500/ours")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(listBaseline)->Name("list_500/baseline")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

ZM_BENCH_MAIN()
