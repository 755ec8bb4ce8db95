// The statistics over a writable copy of the generated 100,000-record
// ledger, today set to a day of book 1's fullest month (so the hub's and
// the category screen's current periods are that month):
//  - hubAfterWrite: from saving one record until every hub provider (the
//    category overview, the summary, the top bills, the account ranking,
//    the linked-tag ranking and the month's tag ranking) has emitted its
//    new value (ours), against the same save followed by the same reads on
//    the reader (the hub's entries and the previous period's, categories,
//    currencies, tags, the month's records and tag links). Target ≤ 1.5×,
//    hub ≤ 150 ms.
//  - monthStats: one month of category statistics (entries, categories,
//    aggregateCategoryStats in one reader unit) against the bare SQL of its
//    rows on a raw handle. Target ≤ 1.5×, ≤ 16 ms.
//  - tagRanking: the all-time tag ranking of the tag screen, from a fresh
//    provider container to its view data, against the bare SQL of its rows
//    (the book's records and their tag links). Target ≤ 1.5×, ≤ 300 ms.
//  - tagDetailAllTime: the all-time detail of book 1's most used tag, from a
//    fresh provider container to its view data (ours), against the bare SQL
//    of what it shows and counts: the tag's records, whole, newest first,
//    and the tag links of those records (baseline). Target ≤ 2×. It read
//    every record of the book, whole and sorted, and every link before.
//  - filterChange: the category screen on a year; one filter change (the
//    budget switch) until the new result is on the UI loop, against the
//    same reads of the changed filter on the reader. Target ≤ 1.5×, ≤ 100 ms.
//  - categoryCompute: aggregateCategoryStats over a year's entries already
//    read (ours) against reading those entries (baseline). Target ≤ 0.5×.
// Each iteration reports the best of three passes (the machine is shared).
#include "bench_async.h"
#include "bench_support.h"
#include "generated_ledger.h"
#include "raw_records.h"

#include "data/db/database.h"
#include "data/ledger/ledger_service.h"
#include "data/stats/category_stats_queries.h"
#include "data/stats/tag_stats_queries.h"
#include "domain/ledger/billing_period.h"
#include "features/framework/screen_inputs.h"
#include "features/stats/category_stats_providers.h"
#include "features/stats/stats_state.h"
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
        const QString p = dir.filePath(QStringLiteral("stats.sqlite"));
        QFile::copy(bench::generatedLedgerFile(), p);
        return p;
    }();
    return path;
}

std::shared_ptr<db::AppDatabase> openLedger()
{
    auto database = db::openDatabaseFile(ledgerCopy());
    bench::block(database->read([](db::Connection& c) { return c.select(QStringLiteral("SELECT 1")).size(); }));
    return database;
}

// Book 1's fullest month (a day in it), its start day, an account and a
// category to save an expense with.
struct Target {
    QDate day;
    int startDay = 1;
    qint64 accountId = 0;
    qint64 categoryId = 0;

    ledger::BillingPeriod month() const
    {
        return ledger::BillingPeriod::containing(QDateTime(day, QTime(12, 0)).toMSecsSinceEpoch(), startDay);
    }
    ledger::BillingPeriod year() const { return ledger::BillingPeriod::year(day.year(), startDay); }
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
            return t;
        }));
        bench::blockVoid(database->close());
        return out;
    }();
    return t;
}

int g_serial = 0;

// Saves one new expense on the target day and waits for the save.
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
    ledger::LedgerService service(database);
    bench::block(service.createRecord(QStringLiteral("bench-stats-%1").arg(serial), d));
}

// The filter of book 1 over `period`, budget-excluded records included.
stats::AnalyzeFilter filterOf(const ledger::BillingPeriod& period, stats::StatRangeKind kind,
                              bool includeExcludeBudget = true)
{
    stats::AnalyzeFilter f;
    f.bookIds = {1};
    f.startMs = period.startMs();
    f.endMs = period.endMs();
    f.rangeKind = kind;
    f.includeExcludeBudget = includeExcludeBudget;
    return f;
}

stats::CategoryMetas metasOfBook(db::Connection& c)
{
    return stats::categoryMetasOf(
        c.selectRows(db::RecordCategoriesTable(), QStringLiteral("WHERE account_book_id = 1 ORDER BY sort, id")));
}

// A container over `database` whose today is the target day.
std::unique_ptr<fw::ProviderContainer> containerOver(const std::shared_ptr<db::AppDatabase>& database)
{
    auto container = std::make_unique<fw::ProviderContainer>();
    fw::ScreenInputs::injectDatabase(container.get(), database);
    container->setState(localDateProvider, target().day);
    return container;
}

void drain(fw::ProviderContainer& container)
{
    while (!container.isIdle())
        QCoreApplication::processEvents();
}

// Counts the data emissions of providers; settled() when each has emitted
// since the marks.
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
    void waitSettled() const
    {
        while (!settled())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

private:
    fw::ProviderContainer& m_c;
    std::vector<int> m_counts;
    std::vector<int> m_marks;
    std::vector<quint64> m_handles;
};

// ---- the hub after a write -----------------------------------------------------------------

void hubAfterWriteOurs(benchmark::State& state)
{
    auto database = openLedger();
    {
        auto container = containerOver(database);
        Emissions seen(*container);
        seen.follow(stats::statsHubCategoryOverviewProvider);
        seen.follow(stats::statsHubSummaryProvider);
        seen.follow(stats::statsHubTopBillsProvider);
        seen.follow(stats::statsHubAccountRankingProvider);
        seen.follow(stats::statsHubLinkedTagRankingsProvider);
        seen.follow(stats::statsHubTagRankingsProvider);
        seen.waitSettled();
        bench::timeBestOf(
            state,
            [&] {
                seen.mark();
                saveOne(database);
                seen.waitSettled();
                return size_t(6);
            },
            6);
        drain(*container);
    }
    bench::blockVoid(database->close());
}
BENCHMARK(hubAfterWriteOurs)->Name("hubAfterWrite/ours")->Unit(benchmark::kMillisecond)->UseManualTime();

// What the hub providers read, in one reader unit. `t` is resolved before
// the unit: target() opens and waits for a database of its own the first
// time, which a reader unit must never do.
size_t hubReads(db::Connection& c, const Target& t)
{
    const ledger::BillingPeriod month = t.month();
    const ledger::BillingPeriod previous = ledger::BillingPeriod::containing(month.startMs() - 1, t.startDay);
    const stats::SharedStatEntries entries =
        stats::CategoryStatsQueries::readCompactStatEntries(c, filterOf(month, stats::StatRangeKind::month));
    const stats::SharedStatEntries before =
        stats::CategoryStatsQueries::readCompactStatEntries(c, filterOf(previous, stats::StatRangeKind::month));
    const stats::CategoryMetas metas = metasOfBook(c);
    const std::vector<db::Currency> currencies = c.selectRows(db::CurrenciesTable());
    const std::vector<db::Tag> tags = c.selectRows(db::TagsTable());
    const stats::StatsWindow window{1, month.startMs(), month.endMs()};
    const stats::TagStatsQueries::Records records = stats::TagStatsQueries::readWindowRecords(c, window);
    const stats::RecordTagIds links = stats::TagStatsQueries::readWindowRecordTagIds(c, window);
    benchmark::DoNotOptimize(links.size() + tags.size() + currencies.size() + metas.size() + before->size());
    return entries->size() + records.size();
}

void hubAfterWriteBaseline(benchmark::State& state)
{
    const Target t = target();
    auto database = openLedger();
    bench::timeBestOf(
        state,
        [&] {
            saveOne(database);
            const auto reads = [t](db::Connection& c) { return hubReads(c, t); };
            bench::block(database->read(reads));
            return size_t(6);
        },
        6);
    bench::blockVoid(database->close());
}
BENCHMARK(hubAfterWriteBaseline)->Name("hubAfterWrite/baseline")->Unit(benchmark::kMillisecond)->UseManualTime();

// ---- one month of category statistics ------------------------------------------------------

stats::CategoryStatsResult statsOf(db::Connection& c, const ledger::BillingPeriod& period, stats::StatRangeKind kind)
{
    const stats::AnalyzeFilter f = filterOf(period, kind);
    stats::CategoryStatsOptions options;
    options.nowMs = period.endMs();
    return aggregateCategoryStats(metasOfBook(c), f.dimension,
                                  stats::CategoryStatsQueries::readCompactStatEntries(c, f), f.includeExcludeBudget,
                                  period, kind, options);
}

// The bare statement of the records of book 1 over `period` (the columns of
// a record row), stepped on a raw handle; returns the row count.
size_t bareRecordsOf(sqlite3* raw, const ledger::BillingPeriod& period)
{
    static const std::string sql = std::string("SELECT ") + bench::kRawRecordColumns
        + " FROM record WHERE account_book_id = 1 AND record_time BETWEEN ?1 AND ?2 AND exclude_ex_in = 0 "
          "ORDER BY record_time DESC, create_date DESC, record_id DESC";
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v3(raw, sql.c_str(), -1, 0, &st, nullptr);
    sqlite3_bind_int64(st, 1, period.startMs());
    sqlite3_bind_int64(st, 2, period.endMs());
    std::vector<db::LedgerRecord> rows;
    while (sqlite3_step(st) == SQLITE_ROW)
        bench::readRawRecord(st, rows.emplace_back());
    sqlite3_finalize(st);
    return rows.size();
}

struct RawHandle {
    sqlite3* raw = nullptr;
    RawHandle() { sqlite3_open_v2(QFile::encodeName(ledgerCopy()).constData(), &raw, SQLITE_OPEN_READONLY, nullptr); }
    ~RawHandle() { sqlite3_close_v2(raw); }
};

void monthStatsOurs(benchmark::State& state)
{
    const ledger::BillingPeriod month = target().month();
    auto database = openLedger();
    size_t rows = 0;
    bench::timeBestOf(
        state,
        [&] {
            const auto stats = [month](db::Connection& c) { return statsOf(c, month, stats::StatRangeKind::month); };
            const stats::CategoryStatsResult r = bench::block(database->read(stats));
            rows = r.entries->size();
            return size_t(1);
        },
        1);
    state.counters["rows"] = static_cast<double>(rows);
    bench::blockVoid(database->close());
}
BENCHMARK(monthStatsOurs)->Name("monthStats/ours")->Unit(benchmark::kMillisecond)->UseManualTime();

void monthStatsBaseline(benchmark::State& state)
{
    RawHandle h;
    bench::timeBestOf(
        state, [&] { return bareRecordsOf(h.raw, target().month()) > 0 ? size_t(1) : size_t(0); }, 1);
}
BENCHMARK(monthStatsBaseline)->Name("monthStats/baseline")->Unit(benchmark::kMillisecond)->UseManualTime();

// ---- the all-time tag ranking ---------------------------------------------------------------

void tagRankingOurs(benchmark::State& state)
{
    auto database = openLedger();
    size_t rows = 0;
    bench::timeBestOf(
        state,
        [&] {
            auto container = std::make_unique<fw::ProviderContainer>();
            fw::ScreenInputs::injectDatabase(container.get(), database);
            container->setState(stats::tagStatsPeriodModeProvider, stats::TagStatsPeriodMode::all);
            const stats::TagRankingsViewData view = bench::block(container->read(stats::tagRankingsViewProvider));
            rows = view.result.items.size();
            drain(*container);
            return size_t(1);
        },
        1);
    state.counters["tags"] = static_cast<double>(rows);
    bench::blockVoid(database->close());
}
BENCHMARK(tagRankingOurs)->Name("tagRanking/ours")->Unit(benchmark::kMillisecond)->UseManualTime();

void tagRankingBaseline(benchmark::State& state)
{
    RawHandle h;
    bench::timeBestOf(
        state,
        [&] {
            static const std::string records = std::string("SELECT ") + bench::kRawRecordColumns
                + " FROM record WHERE account_book_id = 1 AND type != 15 ORDER BY record_time DESC, create_date DESC, "
                  "record_id DESC";
            std::vector<db::LedgerRecord> rows;
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v3(h.raw, records.c_str(), -1, 0, &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW)
                bench::readRawRecord(st, rows.emplace_back());
            sqlite3_finalize(st);
            std::vector<std::pair<QString, QString>> links;
            sqlite3_prepare_v3(h.raw,
                               "SELECT tag_record.record_id, tag_record.tag_id FROM tag_record INNER JOIN record ON "
                               "record.record_id = tag_record.record_id WHERE record.account_book_id = 1 AND "
                               "record.type != 15",
                               -1, 0, &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW)
                links.emplace_back(bench::rawText(st, 0), bench::rawText(st, 1));
            sqlite3_finalize(st);
            benchmark::DoNotOptimize(links.data());
            return rows.empty() ? size_t(0) : size_t(1);
        },
        1);
}
BENCHMARK(tagRankingBaseline)->Name("tagRanking/baseline")->Unit(benchmark::kMillisecond)->UseManualTime();

// ---- the all-time detail of one tag ---------------------------------------------------------

// Book 1's tag with the most links (not a tag group).
const QString& busiestTag()
{
    static const QString id = [] {
        RawHandle h;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h.raw,
                           "SELECT tag_record.tag_id, COUNT(*) AS n FROM tag_record INNER JOIN record ON "
                           "record.record_id = tag_record.record_id INNER JOIN tag ON tag.tag_id = tag_record.tag_id "
                           "WHERE record.account_book_id = 1 AND tag.parent <> 1 GROUP BY tag_record.tag_id "
                           "ORDER BY n DESC LIMIT 1",
                           -1, &st, nullptr);
        QString out;
        if (sqlite3_step(st) == SQLITE_ROW)
            out = bench::rawText(st, 0);
        sqlite3_finalize(st);
        return out;
    }();
    return id;
}

void tagDetailAllTimeOurs(benchmark::State& state)
{
    auto database = openLedger();
    size_t shown = 0;
    bench::timeBestOf(
        state,
        [&] {
            auto container = std::make_unique<fw::ProviderContainer>();
            fw::ScreenInputs::injectDatabase(container.get(), database);
            const stats::TagDetailViewData view = bench::block(container->read(
                stats::tagDetailViewProvider(stats::TagDetailKey{stats::TagStatsPeriodMode::all, 0, busiestTag()})));
            shown = view.records.size();
            drain(*container);
            return shown > 0 ? size_t(1) : size_t(0);
        },
        1);
    state.counters["records"] = static_cast<double>(shown);
    bench::blockVoid(database->close());
}
BENCHMARK(tagDetailAllTimeOurs)->Name("tagDetailAllTime/ours")->Unit(benchmark::kMillisecond)->UseManualTime();

void tagDetailAllTimeBaseline(benchmark::State& state)
{
    RawHandle h;
    const QByteArray tag = busiestTag().toUtf8();
    bench::timeBestOf(
        state,
        [&] {
            static const std::string records = std::string("SELECT ") + bench::kRawRecordColumns
                + " FROM record WHERE record_id IN (SELECT record_id FROM tag_record WHERE tag_id = ?1) AND "
                  "account_book_id = 1 AND type != 15 ORDER BY record_time DESC, create_date DESC, record_id DESC";
            std::vector<db::LedgerRecord> rows;
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v3(h.raw, records.c_str(), -1, 0, &st, nullptr);
            sqlite3_bind_text(st, 1, tag.constData(), int(tag.size()), SQLITE_STATIC);
            while (sqlite3_step(st) == SQLITE_ROW)
                bench::readRawRecord(st, rows.emplace_back());
            sqlite3_finalize(st);
            std::vector<std::pair<QString, QString>> links;
            sqlite3_prepare_v3(
                h.raw,
                "SELECT tag_record.record_id, tag_record.tag_id FROM tag_record INNER JOIN record ON "
                "record.record_id = tag_record.record_id WHERE record.record_id IN (SELECT record_id FROM "
                "tag_record WHERE tag_id = ?1) AND record.account_book_id = 1 AND record.type != 15",
                -1, 0, &st, nullptr);
            sqlite3_bind_text(st, 1, tag.constData(), int(tag.size()), SQLITE_STATIC);
            while (sqlite3_step(st) == SQLITE_ROW)
                links.emplace_back(bench::rawText(st, 0), bench::rawText(st, 1));
            sqlite3_finalize(st);
            benchmark::DoNotOptimize(links.data());
            return rows.empty() ? size_t(0) : size_t(1);
        },
        1);
}
BENCHMARK(tagDetailAllTimeBaseline)->Name("tagDetailAllTime/baseline")->Unit(benchmark::kMillisecond)->UseManualTime();

// ---- a filter change on a year -----------------------------------------------------------------

void filterChangeOurs(benchmark::State& state)
{
    auto database = openLedger();
    {
        auto container = containerOver(database);
        container->setState(stats::categoryStatsRangeKindProvider, stats::StatRangeKind::year);
        Emissions seen(*container);
        seen.follow(stats::categoryStatsResultProvider);
        seen.waitSettled();
        bool include = true;
        bench::timeBestOf(
            state,
            [&] {
                include = !include;
                stats::FilterConfigState::Changes change;
                change.includeExcludeBudget = include;
                seen.mark();
                const stats::FilterConfigState now =
                    bench::block(container->read(stats::categoryStatsFilterConfigProvider));
                container->setState(stats::categoryStatsFilterConfigProvider, now.copyWith(change));
                seen.waitSettled();
                return size_t(1);
            },
            1);
        drain(*container);
    }
    bench::blockVoid(database->close());
}
BENCHMARK(filterChangeOurs)->Name("filterChange/ours")->Unit(benchmark::kMillisecond)->UseManualTime();

void filterChangeBaseline(benchmark::State& state)
{
    const ledger::BillingPeriod year = target().year();
    const ledger::BillingPeriod before = ledger::BillingPeriod::year(year.startDate().year() - 1, target().startDay);
    auto database = openLedger();
    bool include = true;
    bench::timeBestOf(
        state,
        [&] {
            include = !include;
            const auto reads = [include, year, before](db::Connection& c) {
                const stats::SharedStatEntries now = stats::CategoryStatsQueries::readCompactStatEntries(
                    c, filterOf(year, stats::StatRangeKind::year, include));
                const stats::SharedStatEntries then = stats::CategoryStatsQueries::readCompactStatEntries(
                    c, filterOf(before, stats::StatRangeKind::year, include));
                return now->size() + then->size();
            };
            const size_t n = bench::block(database->read(reads));
            return n > 0 ? size_t(1) : size_t(0);
        },
        1);
    bench::blockVoid(database->close());
}
BENCHMARK(filterChangeBaseline)->Name("filterChange/baseline")->Unit(benchmark::kMillisecond)->UseManualTime();

// ---- the compute against the read of a year ---------------------------------------------------

void categoryComputeOurs(benchmark::State& state)
{
    auto database = openLedger();
    const ledger::BillingPeriod year = target().year();
    const stats::AnalyzeFilter f = filterOf(year, stats::StatRangeKind::year);
    const auto [entries, metas] = bench::block(database->read([f](db::Connection& c) {
        return std::pair<stats::SharedStatEntries, stats::CategoryMetas>(
            stats::CategoryStatsQueries::readCompactStatEntries(c, f), metasOfBook(c));
    }));
    stats::CategoryStatsOptions options;
    options.nowMs = year.endMs();
    size_t bills = 0;
    bench::timeBestOf(
        state,
        [&] {
            const stats::CategoryStatsResult r = aggregateCategoryStats(
                metas, f.dimension, entries, f.includeExcludeBudget, year, stats::StatRangeKind::year, options);
            bills = r.bills.size();
            return size_t(1);
        },
        1);
    state.counters["bills"] = static_cast<double>(bills);
    bench::blockVoid(database->close());
}
BENCHMARK(categoryComputeOurs)->Name("categoryCompute/ours")->Unit(benchmark::kMillisecond)->UseManualTime();

void categoryComputeBaseline(benchmark::State& state)
{
    auto database = openLedger();
    const stats::AnalyzeFilter f = filterOf(target().year(), stats::StatRangeKind::year);
    bench::timeBestOf(
        state,
        [&] {
            const stats::SharedStatEntries entries = bench::block(database->read(
                [f](db::Connection& c) { return stats::CategoryStatsQueries::readCompactStatEntries(c, f); }));
            return entries->empty() ? size_t(0) : size_t(1);
        },
        1);
    bench::blockVoid(database->close());
}
BENCHMARK(categoryComputeBaseline)->Name("categoryCompute/baseline")->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

ZM_BENCH_MAIN()
