// The statistics hub's and the tag ranking's view models over a writable
// copy of the generated 100,000-record ledger, today set to a day of book
// 1's fullest month (the hub's current month):
//  - tagAllWrite: the tag ranking in mode all, from saving one tagged
//    expense until TagRankingsNotifier has announced its new view and the
//    providers are idle (ours), against the same save followed by the bare
//    SQL of the book's records and their tag links on a raw handle
//    (baseline). Target ≤ 1.5×, ≤ 300 ms.
//  - tagMonthStep: the ranking in month mode, one step back to a month not
//    shown before until the new view is announced (ours), against the bare
//    SQL of that month's records and links (baseline). Target ≤ 1.5×,
//    ≤ 50 ms.
//  - hubWrite: from saving one expense until StatsHubNotifier has announced
//    its new state and the hub's providers (the cards' and the monthly
//    card's annual report) have all emitted (ours), against the same save
//    with the same providers followed in a container without the view model
//    (baseline). Target ≤ 1.2×, ≤ 150 ms.
// Each iteration reports the best of three passes (the machine is shared).
#include "bench_async.h"
#include "bench_support.h"
#include "generated_ledger.h"
#include "raw_records.h"

#include "data/db/database.h"
#include "data/ledger/ledger_service.h"
#include "domain/ledger/billing_period.h"
#include "features/framework/screen_inputs.h"
#include "features/report/annual_report_providers.h"
#include "features/stats/category_stats_providers.h"
#include "features/stats/stats_hub_notifier.h"
#include "features/stats/stats_state.h"
#include "features/stats/tag_stats_notifier.h"
#include "features/stats/tag_stats_providers.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace {

using namespace zm;

const QString& ledgerCopy()
{
    static QTemporaryDir dir{bench::benchDirBase()};
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("stats_hub.sqlite"));
        QFile::copy(bench::generatedLedgerFile(), p);
        return p;
    }();
    return path;
}

std::shared_ptr<db::AppDatabase> openLedger() { return db::openDatabaseFile(ledgerCopy()); }

// Book 1's fullest month (a day in it), its start day, an account, a
// category and a tag to save an expense with.
struct Target {
    QDate day;
    int startDay = 1;
    qint64 accountId = 0;
    qint64 categoryId = 0;
    QString tagId;
};

const Target& target()
{
    static const Target t = [] {
        auto database = openLedger();
        Target out = bench::block(database->read([](db::Connection& c) {
            Target t;
            c.forEachRow(QStringLiteral("SELECT strftime('%Y-%m-15', record_time / 1000, 'unixepoch', 'localtime') "
                                        "AS m, COUNT(*) AS n FROM record WHERE account_book_id = 1 GROUP BY m "
                                        "ORDER BY n DESC LIMIT 1"),
                         {}, [&t](const db::RowCursor& row) { t.day = QDate::fromString(row.text(0), Qt::ISODate); });
            c.forEachRow(QStringLiteral("SELECT start_day FROM account_book WHERE id = 1"), {},
                         [&t](const db::RowCursor& row) { t.startDay = std::clamp(int(row.integer(0)), 1, 28); });
            c.forEachRow(QStringLiteral("SELECT id FROM asset WHERE status = 0 AND type = 0 ORDER BY id LIMIT 1"), {},
                         [&t](const db::RowCursor& row) { t.accountId = row.integer(0); });
            c.forEachRow(QStringLiteral("SELECT id FROM record_category WHERE account_book_id = 1 AND type = 0 "
                                        "AND parent_cat_id = -1 ORDER BY sort, id LIMIT 1"),
                         {}, [&t](const db::RowCursor& row) { t.categoryId = row.integer(0); });
            c.forEachRow(QStringLiteral("SELECT tag_id FROM tag_record GROUP BY tag_id ORDER BY COUNT(*) DESC LIMIT 1"),
                         {}, [&t](const db::RowCursor& row) { t.tagId = row.text(0); });
            return t;
        }));
        bench::blockVoid(database->close());
        return out;
    }();
    return t;
}

int g_serial = 0;

// Saves one new expense on the target day, tagged with the target tag, and
// waits for the save.
void saveOne(const std::shared_ptr<db::AppDatabase>& database)
{
    const Target& t = target();
    const int serial = ++g_serial;
    ledger::RecordDraft d;
    d.type = ledger::RecordType::expense;
    d.money = Money::minor(100 + serial);
    d.bookId = 1;
    d.recordTime = QDateTime(t.day, QTime(12, 0)).toMSecsSinceEpoch() + serial;
    d.categoryId = t.categoryId;
    d.assetId = t.accountId;
    if (!t.tagId.isEmpty())
        d.tagIds = {t.tagId};
    ledger::LedgerService service(database);
    bench::block(service.createRecord(QStringLiteral("bench-stats-hub-%1").arg(serial), d));
}

// A container over `database` whose today is the target day.
std::unique_ptr<fw::ProviderContainer> containerOver(const std::shared_ptr<db::AppDatabase>& database)
{
    auto container = std::make_unique<fw::ProviderContainer>();
    fw::ScreenInputs::injectDatabase(container.get(), database);
    container->setState(localDateProvider, target().day);
    return container;
}

void spinUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void drain(fw::ProviderContainer& container)
{
    spinUntil([&] { return container.isIdle(); });
}

// Counts the data emissions of providers; settled() once each has emitted
// since mark().
class Emissions {
public:
    explicit Emissions(fw::ProviderContainer& c) : m_c(c) {}
    ~Emissions()
    {
        for (quint64 h : m_handles)
            m_c.unlisten(h);
    }
    template <typename P>
    void follow(const P& provider)
    {
        const size_t i = m_counts.size();
        m_counts.push_back(0);
        m_handles.push_back(m_c.listen(provider.def, [this, i, def = provider.def] {
            if (m_c.snapshotOf(def, false).status == fw::ProviderStatus::data)
                ++m_counts[i];
        }));
    }
    void mark() { m_marks = m_counts; }
    bool settled() const
    {
        for (size_t i = 0; i < m_counts.size(); ++i)
            if (m_counts[i] <= (i < m_marks.size() ? m_marks[i] : 0))
                return false;
        return true;
    }

private:
    fw::ProviderContainer& m_c;
    std::vector<int> m_counts;
    std::vector<int> m_marks;
    std::vector<quint64> m_handles;
};

// The providers the hub's cards read (the monthly card: the year's report
// of the book, cut by its start day).
void followHub(Emissions& seen)
{
    seen.follow(
        report::annualReportDataProvider(report::AnnualReportKey{qint64(1), target().startDay, target().day.year()}));
    seen.follow(stats::statsHubSummaryProvider);
    seen.follow(stats::statsHubCategoryOverviewProvider);
    seen.follow(stats::statsHubTopBillsProvider);
    seen.follow(stats::statsHubAccountRankingProvider);
    seen.follow(stats::statsHubLinkedTagRankingsProvider);
}

struct RawHandle {
    sqlite3* raw = nullptr;
    RawHandle() { sqlite3_open_v2(QFile::encodeName(ledgerCopy()).constData(), &raw, SQLITE_OPEN_READONLY, nullptr); }
    ~RawHandle() { sqlite3_close_v2(raw); }
};

// The bare statements of book 1's records (other than reimbursement
// receipts) and their tag links, within [from, to] when given; returns the
// record count.
size_t bareRecordsAndLinks(sqlite3* raw, std::optional<std::pair<qint64, qint64>> span)
{
    const std::string window =
        std::string("account_book_id = 1 AND type != 15") + (span ? " AND record_time BETWEEN ?1 AND ?2" : "");
    const std::string records = std::string("SELECT ") + bench::kRawRecordColumns + " FROM record WHERE " + window
        + " ORDER BY record_time DESC, create_date DESC, record_id DESC";
    const std::string links = "SELECT tag_record.record_id, tag_record.tag_id FROM tag_record INNER JOIN record ON "
                              "record.record_id = tag_record.record_id WHERE record."
        + window;
    std::vector<db::LedgerRecord> rows;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v3(raw, records.c_str(), -1, 0, &st, nullptr);
    if (span) {
        sqlite3_bind_int64(st, 1, span->first);
        sqlite3_bind_int64(st, 2, span->second);
    }
    while (sqlite3_step(st) == SQLITE_ROW)
        bench::readRawRecord(st, rows.emplace_back());
    sqlite3_finalize(st);
    std::vector<std::pair<QString, QString>> pairs;
    sqlite3_prepare_v3(raw, links.c_str(), -1, 0, &st, nullptr);
    if (span) {
        sqlite3_bind_int64(st, 1, span->first);
        sqlite3_bind_int64(st, 2, span->second);
    }
    while (sqlite3_step(st) == SQLITE_ROW)
        pairs.emplace_back(bench::rawText(st, 0), bench::rawText(st, 1));
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(pairs.data());
    return rows.size();
}

// ---- the tag ranking in mode all after a write -------------------------------------------------

void tagAllWriteOurs(benchmark::State& state)
{
    auto database = openLedger();
    {
        auto container = containerOver(database);
        container->setState(stats::tagStatsPeriodModeProvider, stats::TagStatsPeriodMode::all);
        stats::TagRankingsNotifier rankings;
        int changes = 0;
        const auto count = [&changes] { ++changes; };
        QObject::connect(&rankings, &stats::TagRankingsNotifier::periodChanged, count);
        QObject::connect(&rankings, &stats::TagRankingsNotifier::choicesChanged, count);
        QObject::connect(&rankings, &stats::TagRankingsNotifier::statusChanged, count);
        QObject::connect(&rankings, &stats::TagRankingsNotifier::viewChanged, count);
        rankings.setContainer(container.get());
        spinUntil([&] { return container->isIdle() && !rankings.loading(); });
        bench::timeBestOf(
            state,
            [&] {
                const int before = changes;
                saveOne(database);
                spinUntil([&] { return changes > before && container->isIdle(); });
                return size_t(1);
            },
            1);
        drain(*container);
    }
    bench::blockVoid(database->close());
}

void tagAllWriteBaseline(benchmark::State& state)
{
    auto database = openLedger();
    {
        RawHandle h;
        bench::timeBestOf(
            state,
            [&] {
                saveOne(database);
                return bareRecordsAndLinks(h.raw, std::nullopt) > 0 ? size_t(1) : size_t(0);
            },
            1);
    }
    bench::blockVoid(database->close());
}

// ---- a period step of the tag ranking in month mode --------------------------------------------

// The billing month `offset` months from the target's.
ledger::BillingPeriod monthAt(int offset)
{
    const QDate day = target().day.addMonths(offset);
    return ledger::BillingPeriod::containing(QDateTime(day, QTime(12, 0)).toMSecsSinceEpoch(), target().startDay);
}

void tagMonthStepOurs(benchmark::State& state)
{
    auto database = openLedger();
    {
        auto container = containerOver(database);
        container->setState(stats::tagStatsPeriodModeProvider, stats::TagStatsPeriodMode::month);
        container->setState(stats::tagStatsOffsetProvider, qint64(0));
        stats::TagRankingsNotifier rankings;
        int changes = 0;
        const auto count = [&changes] { ++changes; };
        QObject::connect(&rankings, &stats::TagRankingsNotifier::periodChanged, count);
        QObject::connect(&rankings, &stats::TagRankingsNotifier::choicesChanged, count);
        QObject::connect(&rankings, &stats::TagRankingsNotifier::statusChanged, count);
        QObject::connect(&rankings, &stats::TagRankingsNotifier::viewChanged, count);
        rankings.setContainer(container.get());
        spinUntil([&] { return container->isIdle() && !rankings.loading(); });
        bench::timeBestOf(
            state,
            [&] {
                // Always a month not read before: a cached window would
                // measure nothing.
                const int before = changes;
                rankings.previousPeriod();
                spinUntil([&] { return changes > before && container->isIdle() && !rankings.loading(); });
                return size_t(1);
            },
            1);
        drain(*container);
    }
    bench::blockVoid(database->close());
}

void tagMonthStepBaseline(benchmark::State& state)
{
    RawHandle h;
    int offset = 0;
    bench::timeBestOf(
        state,
        [&] {
            const ledger::BillingPeriod month = monthAt(--offset);
            bareRecordsAndLinks(h.raw, std::pair(month.startMs(), month.endMs()));
            return size_t(1);
        },
        1);
}

// ---- the hub after a write ---------------------------------------------------------------------

void hubWriteOurs(benchmark::State& state)
{
    auto database = openLedger();
    {
        auto container = containerOver(database);
        Emissions seen(*container);
        followHub(seen);
        stats::StatsHubNotifier hub;
        int changes = 0;
        for (auto signal : {&stats::StatsHubNotifier::periodChanged, &stats::StatsHubNotifier::summaryChanged,
                            &stats::StatsHubNotifier::overviewChanged, &stats::StatsHubNotifier::categoryChanged,
                            &stats::StatsHubNotifier::topBillsChanged, &stats::StatsHubNotifier::monthlyChanged,
                            &stats::StatsHubNotifier::tagsChanged, &stats::StatsHubNotifier::accountsChanged,
                            &stats::StatsHubNotifier::cardStatesChanged})
            QObject::connect(&hub, signal, [&changes] { ++changes; });
        hub.setContainer(container.get());
        spinUntil([&] { return container->isIdle() && seen.settled(); });
        bench::timeBestOf(
            state,
            [&] {
                const int before = changes;
                seen.mark();
                saveOne(database);
                spinUntil([&] { return seen.settled() && changes > before && container->isIdle(); });
                return size_t(1);
            },
            1);
        drain(*container);
    }
    bench::blockVoid(database->close());
}

void hubWriteBaseline(benchmark::State& state)
{
    auto database = openLedger();
    {
        auto container = containerOver(database);
        Emissions seen(*container);
        followHub(seen);
        spinUntil([&] { return container->isIdle() && seen.settled(); });
        bench::timeBestOf(
            state,
            [&] {
                seen.mark();
                saveOne(database);
                spinUntil([&] { return seen.settled() && container->isIdle(); });
                return size_t(1);
            },
            1);
        drain(*container);
    }
    bench::blockVoid(database->close());
}

} // namespace

BENCHMARK(tagAllWriteOurs)->Name("tagAllWrite/ours")->Iterations(5)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(tagAllWriteBaseline)
    ->Name("tagAllWrite/baseline")
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(tagMonthStepOurs)->Name("tagMonthStep/ours")->Iterations(5)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(tagMonthStepBaseline)
    ->Name("tagMonthStep/baseline")
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(hubWriteOurs)->Name("hubWrite/ours")->Iterations(5)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(hubWriteBaseline)->Name("hubWrite/baseline")->Iterations(5)->Unit(benchmark::kMillisecond)->UseManualTime();

ZM_BENCH_MAIN()
