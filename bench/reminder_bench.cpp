// The reminder sync over a generated ledger of 100,000 records with its
// plans (billing cards with a year of purchases and repayments, loans, fixed
// deposits, periodic rules, daily reminders) ending yesterday, one more loan
// and one more deposit falling due within the horizon (through their
// services), the billing cards topped up to 20,000 records through the record
// save body, every reminder switch on:
//  - resyncAll/ours: ReminderService::resyncAll up to the hand-over to the
//    scheduler (an in-memory one): daily reminders, settings, accounts, the
//    records of cards in debt, active periodic rules, the due computation
//    and the trimming;
//  - resyncAll/baseline: the bare statements reading the same inputs on a
//    raw handle into plain values.
// The counters say how many reminders of each kind were handed over; a run
// where one kind is missing fails, as its figures would not measure the due
// computation.
// Target: ours ≤ 1.5 × baseline; absolute ≤ 200 ms (Release, 2 cores).
#include "bench_async.h"
#include "bench_support.h"

#include "data/db/database.h"
#include "data/db/preferences.h"
#include "data/debt/debt_service.h"
#include "data/deposit/fixed_deposit_service.h"
#include "data/ledger/ledger_generator.h"
#include "data/ledger/ledger_service.h"
#include "data/reminder/reminder_service.h"

#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace {

using namespace zm;
using zm::bench::benchDirBase;
using zm::bench::block;

constexpr qint64 kCardRecords = 20000;
constexpr qint64 kDayMs = 86400000;

qint64 scalarOf(db::Connection& c, const QString& sql)
{
    qint64 v = 0;
    c.forEachRow(sql, {}, [&v](const db::RowCursor& row) { v = row.isNull(0) ? 0 : row.integer(0); });
    return v;
}

QList<qint64> idsOf(db::Connection& c, const QString& sql)
{
    QList<qint64> out;
    c.forEachRow(sql, {}, [&out](const db::RowCursor& row) { out << row.integer(0); });
    return out;
}

// Expense records on the billing cards, in turn, until the credit cards hold
// kCardRecords records.
void topUpCards(db::Connection& c, qint64 now)
{
    const QString cardRecords = QStringLiteral(
        "SELECT COUNT(*) FROM record WHERE asset_id IN (SELECT id FROM asset WHERE type = 6) "
        "OR from_asset_id IN (SELECT id FROM asset WHERE type = 6) OR to_asset_id IN (SELECT id FROM asset WHERE type = 6)");
    const QList<qint64> cards = idsOf(
        c,
        QStringLiteral("SELECT id FROM asset WHERE type = 6 AND status = 0 AND credit_info IS NOT NULL ORDER BY id"));
    const qint64 category =
        scalarOf(c,
                 QStringLiteral("SELECT id FROM record_category WHERE type = 0 AND account_book_id = 1 AND id NOT IN "
                                "(SELECT parent_cat_id FROM record_category) ORDER BY id LIMIT 1"));
    int n = 0;
    for (qint64 have = scalarOf(c, cardRecords); have < kCardRecords && !cards.isEmpty(); ++have, ++n) {
        ledger::RecordDraft d;
        d.type = ledger::RecordType::expense;
        d.money = Money::minor(1000 + n % 5000);
        d.bookId = 1;
        d.recordTime = now - qint64(n % 700) * kDayMs;
        d.categoryId = category;
        d.assetId = cards[n % cards.size()];
        runCommandIn(c, now, QStringLiteral("bench-card-%1").arg(n),
                     ledger::LedgerService::createRecordCommand(d, nullptr));
    }
}

// A lent loan whose agreed end is 20 days ahead and a one-month deposit
// maturing in about 20 days, through their create commands.
void addDueLoanAndDeposit(db::Connection& c, qint64 now)
{
    debt::DebtDraft loan;
    loan.subType = ledger::kLoanSubTypeLent;
    loan.name = QStringLiteral("到期借出");
    loan.principal = Money::minor(500000);
    loan.startDateMs = now - 300 * kDayMs;
    loan.endDateMs = now + 20 * kDayMs;
    runCommandIn(c, now, QStringLiteral("bench-loan"), debt::DebtService::createDebtCommand(loan));

    deposit::FixedDepositDraft deposit;
    deposit.hostAssetId = scalarOf(c,
                                   QStringLiteral("SELECT id FROM asset WHERE type = 0 AND status = 0 AND "
                                                  "(currency IS NULL OR currency = 'CNY') ORDER BY id LIMIT 1"));
    deposit.principal = Money::minor(1000000);
    deposit.annualRate = DecimalValue(275, 4);
    deposit.periodUnit = 1;
    deposit.periodCount = 1;
    deposit.depositDate = now - 10 * kDayMs;
    deposit.expectedIncomeMinor = 2292;
    runCommandIn(c, now, QStringLiteral("bench-deposit"), deposit::FixedDepositService::createDepositCommand(deposit));
}

// The fixture file (see the top of this file), built once per process.
const QString& reminderLedgerFile()
{
    static QTemporaryDir dir{benchDirBase()};
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("reminders.sqlite"));
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        ledger::LedgerGeneratorOptions options;
        options.records = 100000;
        options.plans = true;
        options.endMs = now - kDayMs;
        ledger::generateLedgerFile(p, options);
        db::Connection c(p, nullptr, nullptr);
        c.ensureOpen();
        c.transaction([&] {
            topUpCards(c, now);
            addDueLoanAndDeposit(c, now);
            for (int i = 0; i < 3; ++i)
                runCommandIn(c, now, QStringLiteral("bench-daily-%1").arg(i),
                             reminder::ReminderService::createReminderCommand(
                                 reminder::ReminderTime::fromMinuteOfDay(480 + i * 360), QString()));
            reminder::DueReminderSettings all;
            all.periodicEnabled = true;
            db::writePreference(c, db::prefs::dueReminderSettings, all.encode());
            return 0;
        });
        c.execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        c.close();
        return p;
    }();
    return path;
}

// The handed-over reminders by kind, as counters; fails the run when one
// kind is missing.
void countKinds(benchmark::State& state, const std::vector<reminder::ScheduledReminder>& pending)
{
    const std::vector<std::pair<const char*, QString>> kinds = {{"cards", QStringLiteral("/assets/")},
                                                                {"deposits", QStringLiteral("/deposits")},
                                                                {"loans", QStringLiteral("/debts/")},
                                                                {"periodic", QStringLiteral("/periodic")}};
    int daily = 0;
    for (const reminder::ScheduledReminder& r : pending)
        daily += r.kind == QStringLiteral("daily") ? 1 : 0;
    state.counters["daily"] = daily;
    bool complete = daily > 0;
    for (const auto& [name, prefix] : kinds) {
        int n = 0;
        for (const reminder::ScheduledReminder& r : pending)
            n += r.kind != QStringLiteral("daily") && r.route.startsWith(prefix) ? 1 : 0;
        state.counters[name] = n;
        complete = complete && n > 0;
    }
    if (!complete)
        state.SkipWithError("the fixture does not reach every reminder kind");
}

void resyncOurs(benchmark::State& state)
{
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(reminderLedgerFile());
    auto scheduler = std::make_shared<reminder::InMemoryReminderScheduler>();
    reminder::ReminderService service(database, scheduler);
    block(database->read([](db::Connection& c) { return scalarOf(c, QStringLiteral("SELECT COUNT(*) FROM record")); }));
    zm::bench::timeBestOf(
        state,
        [&] {
            zm::bench::blockVoid(service.resyncAll());
            return size_t(1);
        },
        1);
    state.counters["handedOver"] = static_cast<double>(scheduler->pending().size());
    countKinds(state, scheduler->pending());
    zm::bench::blockVoid(database->close());
}
BENCHMARK(resyncOurs)->Name("resyncAll/ours")->Unit(benchmark::kMillisecond)->UseManualTime();

struct BareValues {
    std::vector<std::pair<qint64, QString>> texts;
    std::vector<std::array<qint64, 8>> numbers;
};

// Steps `sql` and keeps every column (integers and texts) as plain values.
void stepAll(sqlite3* h, const char* sql, BareValues& out, const QByteArray& arg = {})
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v3(h, sql, -1, 0, &st, nullptr);
    if (!arg.isNull())
        sqlite3_bind_text(st, 1, arg.constData(), int(arg.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::array<qint64, 8> nums{};
        const int n = sqlite3_column_count(st);
        int k = 0;
        for (int i = 0; i < n; ++i) {
            if (sqlite3_column_type(st, i) == SQLITE_TEXT) {
                out.texts.emplace_back(i,
                                       QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                                         sqlite3_column_bytes(st, i)));
            } else if (k < 8) {
                nums[size_t(k++)] = sqlite3_column_int64(st, i);
            }
        }
        out.numbers.push_back(nums);
    }
    sqlite3_finalize(st);
}

void resyncBaseline(benchmark::State& state)
{
    sqlite3* h = nullptr;
    sqlite3_open_v2(QFile::encodeName(reminderLedgerFile()).constData(), &h, SQLITE_OPEN_READONLY, nullptr);
    zm::bench::timeBestOf(
        state,
        [&] {
            BareValues v;
            sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
            stepAll(h, "SELECT id, reminder_time, reminder_tip FROM reminder_event", v);
            stepAll(h,
                    "SELECT value FROM zm_preference WHERE key IN ('due_reminder_settings', 'app_settings', "
                    "'asset_list_display_prefs')",
                    v);
            stepAll(
                h,
                "SELECT id, name, type, sub_type, status, balance_minor, currency, credit_info, fixed_deposit_info, "
                "loan_info FROM asset ORDER BY id",
                v);
            QByteArray ids = "[";
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v3(h, "SELECT id FROM asset WHERE status = 0 AND type = 6 AND balance_minor < 0", -1, 0,
                               &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW)
                ids += (ids.size() > 1 ? "," : "") + QByteArray::number(sqlite3_column_int64(st, 0));
            sqlite3_finalize(st);
            ids += "]";
            stepAll(
                h,
                "SELECT record_id, record_time, type, sub_type, money_minor, asset_id, from_asset_id, to_asset_id, "
                "exclude_ex_in, installment, extra_info, rel_info FROM record "
                "WHERE asset_id IN (SELECT value FROM json_each(?1)) OR from_asset_id IN (SELECT value FROM json_each(?1)) "
                "OR to_asset_id IN (SELECT value FROM json_each(?1))",
                v, ids);
            stepAll(
                h,
                "SELECT id, record_type, money_minor, remark, asset_id, asset_id2, state, time, period_type, "
                "period_type_date, period_start_date, period_end_date, frequency, last_add_date, period_add_times, exi "
                "FROM record_period WHERE state = 0 ORDER BY id",
                v);
            sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
            benchmark::DoNotOptimize(v.numbers.data());
            return size_t(1);
        },
        1);
    sqlite3_close_v2(h);
}
BENCHMARK(resyncBaseline)->Name("resyncAll/baseline")->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

ZM_BENCH_MAIN()
