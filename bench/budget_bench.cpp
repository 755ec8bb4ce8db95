// The budget screens on a copy of the generated 100,000-record ledger whose
// fullest billing period of book 1 is topped up to 3,000 records and which
// holds 60 budgets written through the budget service's command bodies
// (a total and category budgets of that period's section, the rest in its
// year's section). Each against its bare SQL, measured in the same run:
// - overviewAfterWrite: budgetOverviewProvider of that period, from saving
//   one expense until the new overview is on the UI loop; baseline: the
//   same save, then the period's record query stepped and decoded on a raw
//   handle (the one read the save makes the overview run again).
//   Target ≤ 1.5×, ≤ 30 ms.
// - hintQuestion: the record editor's budget hint for a new question (a
//   category or date change), from asking until the answer is on the UI
//   loop; baseline: the reads the hint makes (settings, book, categories,
//   budgets of the section, the period's records of the asked category and
//   its children, as its category budget counts them) on a raw handle.
//   Target ≤ 1.5×, ≤ 5 ms.
// - budgetPageAfterWrite: the budget page's view model, from saving one
//   expense until its new rows are on the UI loop and read; baseline as for
//   the overview. Target ≤ 2×, ≤ 100 ms.
// After a write the raw handle's page cache is cold, as the reader's is.
// Each iteration reports the best of three passes (the machine is shared).
#include "bench_async.h"
#include "bench_support.h"
#include "generated_ledger.h"
#include "ledger_copies.h"
#include "raw_records.h"

#include "data/budget/budget_service.h"
#include "data/db/database.h"
#include "data/ledger/ledger_service.h"
#include "features/budget/budget_page_notifier.h"
#include "features/budget/budget_providers.h"
#include "features/framework/screen_inputs.h"

#include <QCoreApplication>
#include <QDateTime>

#include <sqlite3.h>

#include <map>

namespace {

using namespace zm;

constexpr int kPeriodRecords = 3000;
constexpr int kBudgets = 60;
constexpr qint64 kFixtureNow = 1767225600000;

// What the fixture holds and the benchmarks aim at.
struct BudgetFixture {
    QString path;
    QDate day; // a day of the fullest period: "today" for the providers
    int startDay = 1;
    ledger::BillingPeriod period = ledger::BillingPeriod::starting(2000, 1, 1);
    QString section;
    qint64 accountId = 0;
    std::vector<qint64> budgetedExpenseCategories;
    int periodRecords = 0;
    int sectionBudgets = 0;
};

struct FixtureTarget {
    QDate day;
    int startDay = 1;
    qint64 accountId = 0;
    std::vector<qint64> expenseCategories;
    std::vector<qint64> incomeCategories;
};

FixtureTarget readFixtureTarget(const std::shared_ptr<db::AppDatabase>& database)
{
    return bench::block(database->read([](db::Connection& c) {
        FixtureTarget t;
        c.forEachRow(QStringLiteral("SELECT strftime('%Y-%m-15', record_time / 1000, 'unixepoch', 'localtime') AS m, "
                                    "COUNT(*) AS n FROM record WHERE account_book_id = 1 GROUP BY m "
                                    "ORDER BY n DESC LIMIT 1"),
                     {}, [&t](const db::RowCursor& row) { t.day = QDate::fromString(row.text(0), Qt::ISODate); });
        c.forEachRow(QStringLiteral("SELECT start_day FROM account_book WHERE id = 1"), {},
                     [&t](const db::RowCursor& row) { t.startDay = int(row.integer(0)); });
        c.forEachRow(QStringLiteral("SELECT id FROM asset WHERE status = 0 AND type = 0 AND (currency IS NULL "
                                    "OR currency = '' OR currency = 'CNY') ORDER BY id LIMIT 1"),
                     {}, [&t](const db::RowCursor& row) { t.accountId = row.integer(0); });
        c.forEachRow(QStringLiteral("SELECT id, type FROM record_category WHERE account_book_id = 1 "
                                    "ORDER BY sort, id"),
                     {}, [&t](const db::RowCursor& row) {
                         (row.integer(1) == 0 ? t.expenseCategories : t.incomeCategories).push_back(row.integer(0));
                     });
        return t;
    }));
}

// One expense of book 1 at `timeMs`.
ledger::RecordDraft expenseDraft(qint64 accountId, qint64 categoryId, qint64 timeMs, qint64 minor)
{
    ledger::RecordDraft d;
    d.type = ledger::RecordType::expense;
    d.money = Money::minor(minor);
    d.bookId = 1;
    d.recordTime = timeMs;
    d.categoryId = categoryId;
    d.assetId = accountId;
    return d;
}

int countPeriodRecords(db::Connection& c, const ledger::BillingPeriod& period)
{
    int n = 0;
    c.forEachRow(QStringLiteral("SELECT COUNT(*) FROM record WHERE account_book_id = 1 AND record_time BETWEEN ?1 "
                                "AND ?2 AND type <> 4 AND type <> 15"),
                 {period.startMs(), period.endMs()}, [&n](const db::RowCursor& row) { n = int(row.integer(0)); });
    return n;
}

// Tops the period up with expenses spread over its days, through the
// ledger's save bodies in one transaction.
void topUpPeriod(const std::shared_ptr<db::AppDatabase>& database, const FixtureTarget& t,
                 const ledger::BillingPeriod& period)
{
    bench::block(database->write([t, period](db::Connection& c) {
        const int missing = kPeriodRecords - countPeriodRecords(c, period);
        const qint64 span = period.endMs() - period.startMs();
        for (int i = 0; i < missing; ++i) {
            const qint64 time = period.startMs() + span * (i + 1) / (missing + 1);
            const qint64 category = t.expenseCategories[size_t(i) % t.expenseCategories.size()];
            runCommandIn(
                c, kFixtureNow, QStringLiteral("bench-budget-topup-%1").arg(i),
                ledger::LedgerService::createRecordCommand(expenseDraft(t.accountId, category, time, 1000 + i % 9000)));
        }
        return 0;
    }));
}

// Writes the 60 budgets through the budget service's bodies: the total and
// expense-category budgets of the period's section first, savings budgets
// on income categories, and what the book's categories leave over in the
// year's section. Returns the expense categories budgeted in the period.
std::vector<qint64> writeBudgets(const std::shared_ptr<db::AppDatabase>& database, const FixtureTarget& t,
                                 const QString& section, const QString& yearSection)
{
    return bench::block(database->write([t, section, yearSection](db::Connection& c) {
        std::vector<qint64> budgeted;
        int written = 0;
        auto run = [&c, &written](const Command& command) {
            runCommandIn(c, kFixtureNow, QStringLiteral("bench-budget-%1").arg(written++), command);
        };
        run(budget::BudgetService::upsertTotalBudgetCommand(1, section, BigInt(800000), true, true));
        for (qint64 category : t.expenseCategories) {
            if (written >= kBudgets)
                break;
            run(budget::BudgetService::upsertCategoryBudgetCommand(
                1, section, category, budget::BudgetType::expenseCategory, BigInt(30000 + 100 * written), true, false));
            budgeted.push_back(category);
        }
        for (qint64 category : t.incomeCategories) {
            if (written >= kBudgets)
                break;
            run(budget::BudgetService::upsertCategoryBudgetCommand(
                1, section, category, budget::BudgetType::savingsCategory, BigInt(50000), false, false));
        }
        if (written < kBudgets)
            run(budget::BudgetService::upsertTotalBudgetCommand(1, yearSection, BigInt(9600000), false, false));
        for (size_t i = 0; written < kBudgets && i < t.expenseCategories.size(); ++i)
            run(budget::BudgetService::upsertCategoryBudgetCommand(1, yearSection, t.expenseCategories[i],
                                                                   budget::BudgetType::expenseCategory, BigInt(360000),
                                                                   false, false));
        return budgeted;
    }));
}

const BudgetFixture& fixture()
{
    static const BudgetFixture f = [] {
        BudgetFixture out;
        out.path = bench::generatedLedgerCopy(QStringLiteral("budget_template.sqlite"));
        auto database = db::openDatabaseFile(out.path);
        const FixtureTarget t = readFixtureTarget(database);
        out.day = t.day;
        out.startDay = t.startDay;
        out.accountId = t.accountId;
        const qint64 noon = QDateTime(t.day, QTime(12, 0)).toMSecsSinceEpoch();
        out.period = ledger::BillingPeriod::containing(noon, t.startDay);
        out.section = budgetSectionFor(ledger::BudgetMode::monthly, out.period);
        const QString yearSection =
            budgetSectionFor(ledger::BudgetMode::yearly, ledger::BillingPeriod::containingYear(noon, t.startDay));
        topUpPeriod(database, t, out.period);
        out.budgetedExpenseCategories = writeBudgets(database, t, out.section, yearSection);
        const ledger::BillingPeriod period = out.period;
        const QString section = out.section;
        const auto counts = bench::block(database->read([period, section](db::Connection& c) {
            int budgets = 0;
            c.forEachRow(QStringLiteral("SELECT COUNT(*) FROM budget WHERE book_id = 1 AND section = ?1"), {section},
                         [&budgets](const db::RowCursor& row) { budgets = int(row.integer(0)); });
            return std::pair<int, int>(countPeriodRecords(c, period), budgets);
        }));
        out.periodRecords = counts.first;
        out.sectionBudgets = counts.second;
        bench::closeAndFoldWal(database, out.path);
        return out;
    }();
    return f;
}

// A writable copy of the fixture per benchmark.
struct LedgerCopy : bench::LedgerCopy {
    LedgerCopy() : bench::LedgerCopy(fixture().path, QStringLiteral("budget.sqlite")) {}
};

std::shared_ptr<db::AppDatabase> openCopy(const LedgerCopy& copy) { return bench::openWarm(copy.path); }

void addFixtureCounters(benchmark::State& state)
{
    state.counters["periodRecords"] = fixture().periodRecords;
    state.counters["sectionBudgets"] = fixture().sectionBudgets;
}

// Saves one more expense of the period in a budgeted category and waits
// for the save.
void saveOne(const std::shared_ptr<db::AppDatabase>& database, int serial)
{
    const BudgetFixture& f = fixture();
    const qint64 category = f.budgetedExpenseCategories[size_t(serial) % f.budgetedExpenseCategories.size()];
    const qint64 time = QDateTime(f.day, QTime(12, 0)).toMSecsSinceEpoch() + serial;
    ledger::LedgerService service(database);
    bench::block(service.createRecord(QStringLiteral("bench-budget-save-%1").arg(serial),
                                      expenseDraft(f.accountId, category, time, 100 + serial)));
}

int g_serial = 0;

const std::string& periodRecordsSql()
{
    static const std::string sql = std::string("SELECT ") + bench::kRawRecordColumns
        + " FROM record WHERE account_book_id = ?1 AND record_time BETWEEN ?2 AND ?3 AND type <> 15 AND type <> 4 "
          "ORDER BY record_time DESC, create_date DESC, record_id DESC";
    return sql;
}

// The period's records, stepped and decoded.
size_t readPeriodRecords(sqlite3_stmt* st, const ledger::BillingPeriod& period)
{
    sqlite3_bind_int64(st, 1, 1);
    sqlite3_bind_int64(st, 2, period.startMs());
    sqlite3_bind_int64(st, 3, period.endMs());
    const auto rows = bench::stepRawRecords(st);
    return rows.size();
}

// ---- the overview after a write ---------------------------------------------------

void overviewAfterWriteOurs(benchmark::State& state)
{
    LedgerCopy copy;
    auto database = openCopy(copy);
    fw::ProviderContainer container;
    fw::ScreenInputs::injectDatabase(&container, database);
    container.setState(localDateProvider, fixture().day);
    int emissions = 0;
    const quint64 handle = container.listen(budget::budgetOverviewProvider.def, [&] {
        if (container.snapshot(budget::budgetOverviewProvider, false).status == fw::ProviderStatus::data)
            ++emissions;
    });
    while (emissions == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    auto categoryBudgets = [&] {
        const budget::BudgetOverview o = fw::detail::fromVariant<budget::BudgetOverview>(
            container.snapshot(budget::budgetOverviewProvider, false).value);
        return o.expenseDetails.size() + o.savingDetails.size() + (o.hasTotal() ? 1 : 0);
    };
    const size_t expected = categoryBudgets();
    bench::timeBestOf(
        state,
        [&] {
            const int before = emissions;
            saveOne(database, ++g_serial);
            while (emissions == before)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            return categoryBudgets();
        },
        expected);
    addFixtureCounters(state);
    container.unlisten(handle);
    while (!container.isIdle())
        QCoreApplication::processEvents();
    bench::blockVoid(database->close());
}

void afterWriteBaseline(benchmark::State& state)
{
    LedgerCopy copy;
    auto database = openCopy(copy);
    bench::RawHandle reader(copy.path, true);
    sqlite3_stmt* records = reader.prepare(periodRecordsSql().c_str());
    const ledger::BillingPeriod period = fixture().period;
    bench::timeBestOf(
        state,
        [&] {
            saveOne(database, ++g_serial);
            benchmark::DoNotOptimize(readPeriodRecords(records, period));
            return size_t(1);
        },
        1);
    addFixtureCounters(state);
    bench::blockVoid(database->close());
}

// ---- the hint for a new question ----------------------------------------------------

// A question not asked before: the categories in turn, a millisecond later
// each time (a date change).
zm::budget::RecordBudgetHintQuery nextQuestion(int serial)
{
    const BudgetFixture& f = fixture();
    zm::budget::RecordBudgetHintQuery q;
    q.bookId = 1;
    q.recordTimeMs = QDateTime(f.day, QTime(9, 0)).toMSecsSinceEpoch() + serial;
    q.categoryId = f.budgetedExpenseCategories[size_t(serial) % f.budgetedExpenseCategories.size()];
    return q;
}

void hintQuestionOurs(benchmark::State& state)
{
    LedgerCopy copy;
    auto database = openCopy(copy);
    fw::ProviderContainer container;
    fw::ScreenInputs::injectDatabase(&container, database);
    // The queries object lives as long as the editor's container does.
    bool ready = false;
    const quint64 queries = container.listen(budget::budgetQueriesProvider.def, [&] {
        ready = container.snapshot(budget::budgetQueriesProvider, false).status == fw::ProviderStatus::data;
    });
    ready = container.snapshot(budget::budgetQueriesProvider, false).status == fw::ProviderStatus::data;
    while (!ready)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    int serial = 0;
    bench::timeBestOf(
        state,
        [&] {
            const auto def = budget::resolvedRecordBudgetHintProvider(nextQuestion(++serial)).def;
            bool answered = false;
            const quint64 handle = container.listen(
                def, [&] { answered = container.snapshotOf(def, false).status != fw::ProviderStatus::loading; });
            answered = container.snapshotOf(def, false).status == fw::ProviderStatus::data;
            while (!answered)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            const fw::ProviderSnapshot s = container.snapshotOf(def, false);
            container.unlisten(handle);
            if (s.status != fw::ProviderStatus::data)
                return size_t(0);
            return size_t(
                fw::detail::fromVariant<std::optional<budget::ResolvedRecordBudgetHint>>(s.value).has_value());
        },
        1);
    addFixtureCounters(state);
    container.unlisten(queries);
    while (!container.isIdle())
        QCoreApplication::processEvents();
    bench::blockVoid(database->close());
}

// The statements reading the records a budget on each budgeted category
// counts (the category and, for a top-level one, its direct children),
// prepared beforehand.
std::map<qint64, sqlite3_stmt*> countedRecordStatements(bench::RawHandle& reader)
{
    std::map<qint64, qint64> parents;
    sqlite3_stmt* st = reader.prepare("SELECT id, parent_cat_id FROM record_category WHERE account_book_id = 1");
    while (sqlite3_step(st) == SQLITE_ROW)
        parents[sqlite3_column_int64(st, 0)] = sqlite3_column_int64(st, 1);
    sqlite3_reset(st);
    std::map<qint64, sqlite3_stmt*> statements;
    for (qint64 category : fixture().budgetedExpenseCategories) {
        std::string list = std::to_string(category);
        if (parents[category] == -1)
            for (const auto& [id, parent] : parents)
                if (parent == category) {
                    list += ',';
                    list += std::to_string(id);
                }
        const std::string sql = std::string("SELECT ") + bench::kRawRecordColumns
            + " FROM record WHERE account_book_id = ?1 AND record_time BETWEEN ?2 AND ?3 AND type <> 15 AND type <> 4 "
              "AND record_cat_id IN ("
            + list + ") ORDER BY record_time DESC, create_date DESC, record_id DESC";
        statements[category] = reader.prepare(sql.c_str());
    }
    return statements;
}

void hintQuestionBaseline(benchmark::State& state)
{
    LedgerCopy copy;
    bench::RawHandle reader(copy.path, true);
    sqlite3_stmt* settings = reader.prepare("SELECT value FROM zm_preference WHERE key = 'app_settings'");
    sqlite3_stmt* book = reader.prepare("SELECT * FROM account_book WHERE id = 1");
    sqlite3_stmt* categories =
        reader.prepare("SELECT * FROM record_category WHERE account_book_id = 1 ORDER BY sort ASC, id ASC");
    sqlite3_stmt* budgets = reader.prepare(
        "SELECT * FROM budget WHERE book_id = 1 AND section = ?1 ORDER BY budget_type ASC, sort ASC, id ASC");
    const std::map<qint64, sqlite3_stmt*> counted = countedRecordStatements(reader);
    const QByteArray section = fixture().section.toUtf8();
    const ledger::BillingPeriod period = fixture().period;
    int serial = 0;
    bench::timeBestOf(
        state,
        [&] {
            sqlite3_stmt* records = counted.at(nextQuestion(++serial).categoryId);
            sqlite3_exec(reader.raw, "BEGIN", nullptr, nullptr, nullptr);
            bench::RawHandle::step(settings);
            bench::RawHandle::step(book);
            bench::RawHandle::step(categories);
            sqlite3_bind_text(budgets, 1, section.constData(), int(section.size()), SQLITE_STATIC);
            const size_t found = bench::RawHandle::step(budgets);
            benchmark::DoNotOptimize(readPeriodRecords(records, period));
            sqlite3_exec(reader.raw, "COMMIT", nullptr, nullptr, nullptr);
            return size_t(found > 0);
        },
        1);
    addFixtureCounters(state);
}

// ---- the budget page after a write ------------------------------------------------

void budgetPageAfterWriteOurs(benchmark::State& state)
{
    LedgerCopy copy;
    auto database = openCopy(copy);
    fw::ProviderContainer container;
    fw::ScreenInputs::injectDatabase(&container, database);
    container.setState(localDateProvider, fixture().day);
    auto owned = std::make_unique<budget::BudgetPageNotifier>();
    budget::BudgetPageNotifier& page = *owned;
    // What the page shows of the period, read as the page reads it after
    // every change.
    QList<budget::BudgetCategoryRowValue> shown;
    budget::BudgetTotalValue shownTotal;
    int updates = 0;
    QObject::connect(&page, &budget::BudgetPageNotifier::overviewChanged, &page, [&] {
        if (!page.overviewLoaded())
            return;
        QList<budget::BudgetCategoryRowValue> rows = page.expenseRows() + page.savingRows();
        const budget::BudgetTotalValue total = page.total();
        if (rows != shown || !(total == shownTotal)) {
            shown = std::move(rows);
            shownTotal = total;
            ++updates;
        }
    });
    page.setContainer(&container);
    while (updates == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const size_t expected = size_t(shown.size());
    bench::timeBestOf(
        state,
        [&] {
            const int before = updates;
            saveOne(database, ++g_serial);
            while (updates == before)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            return size_t(shown.size());
        },
        expected);
    addFixtureCounters(state);
    owned.reset();
    while (!container.isIdle())
        QCoreApplication::processEvents();
    bench::blockVoid(database->close());
}

} // namespace

BENCHMARK(overviewAfterWriteOurs)->Name("overviewAfterWrite/ours")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(afterWriteBaseline)->Name("overviewAfterWrite/baseline")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(hintQuestionOurs)->Name("hintQuestion/ours")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(hintQuestionBaseline)->Name("hintQuestion/baseline")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(budgetPageAfterWriteOurs)->Name("budgetPageAfterWrite/ours")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(afterWriteBaseline)->Name("budgetPageAfterWrite/baseline")->Unit(benchmark::kMillisecond)->UseManualTime();

ZM_BENCH_MAIN()
