// The child of bench_stats_process: one fresh process per measured run,
// linking the data layer alone (no benchmark library), as a tool that reads
// the ledger would. Usage: zm_stats_process_child MODE FILE, where MODE is
//  --stats-once, --stats-memory: one year's category statistics;
//  --annual-once, --annual-memory: the annual report from compact entries;
//  --annual-items-once, --annual-items-memory: the same from whole items;
//  --open-close, --open-close-libraries: one read of the schema version;
//  --open-close-writable: the same through the application's own open
//    (writer and reader, WAL, the schema check, the checkpoint on close).
// Every mode but the last opens the file read-only, as the `sqlite3 -readonly`
// baselines do. It prints one line (see runChild) and exits 0 when the work
// gave rows; a failure is said on stderr and gives 2.
#include "bench_async.h"
#include "process_child.h"

#include "core/failure.h"
#include "data/db/database.h"
#include "data/db/tables/record_category_table.h"
#include "data/report/annual_report_queries.h"
#include "data/stats/category_stats_queries.h"
#include "domain/ledger/billing_period.h"
#include "domain/report/annual_report.h"
#include "domain/stats/category_stats.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

using namespace zm;

constexpr int kReportYear = 2025;

ledger::BillingPeriod reportYear() { return ledger::BillingPeriod::year(kReportYear, 1); }

stats::AnalyzeFilter yearFilter()
{
    stats::AnalyzeFilter f;
    f.bookIds = {1};
    f.startMs = reportYear().startMs();
    f.endMs = reportYear().endMs();
    f.rangeKind = stats::StatRangeKind::year;
    return f;
}

// The number of rows of the year's statistics (bills plus rows), so the
// work cannot be left out.
size_t yearStatsOf(db::Connection& c)
{
    const stats::AnalyzeFilter f = yearFilter();
    std::map<qint64, stats::CategoryMeta> metas;
    for (const db::RecordCategory& row :
         c.selectRows(db::RecordCategoriesTable(), QStringLiteral("WHERE account_book_id = 1 ORDER BY sort, id")))
        metas.emplace(row.id, stats::categoryMetaOf(row));
    stats::CategoryStatsOptions options;
    options.nowMs = f.endMs;
    const stats::CategoryStatsResult r =
        aggregateCategoryStats(metas, f.dimension, stats::CategoryStatsQueries::readCompactStatEntries(c, f),
                               f.includeExcludeBudget, reportYear(), f.rangeKind, options);
    return r.bills.size() + r.rows.size();
}

// The number of records the annual report counted, computed from the
// compact entries (what the report's stream reads).
size_t annualReportOf(db::Connection& c)
{
    const report::AnnualReportQueries::Entries entries =
        report::AnnualReportQueries::readAnnualEntries(c, std::nullopt, reportYear().startMs(), reportYear().endMs());
    const report::AnnualReportResult r =
        computeAnnualReport(std::span<const report::AnnualEntry>(entries), 1, kReportYear);
    return static_cast<size_t>(r.incomeCount + r.expenseCount);
}

// The same from the whole items (the record list's read), for comparison.
size_t annualReportOfItems(db::Connection& c)
{
    const report::AnnualReportQueries::Items items =
        report::AnnualReportQueries::readAnnualRecords(c, std::nullopt, reportYear().startMs(), reportYear().endMs());
    const report::AnnualReportResult r = computeAnnualReport(items, 1, kReportYear);
    return static_cast<size_t>(r.incomeCount + r.expenseCount);
}

size_t schemaVersionOf(db::Connection& c) { return c.select(QStringLiteral("PRAGMA schema_version")).size(); }

// The child's work for `mode` over `file`; prints one line and returns the
// exit code (0 when the work gave rows).
int runChild(const QString& mode, const QString& file)
{
    db::DatabaseOptions options;
    options.readOnly = mode != QLatin1String("--open-close-writable");
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(file, std::move(options));
    if (mode.startsWith(QLatin1String("--open-close"))) {
        const size_t rows = bench::block(database->read(schemaVersionOf));
        // The listing reads /proc/self/maps: only the untimed run does it.
        if (mode == QLatin1String("--open-close-libraries")) {
            const QSet<QString> libraries = bench::loadedLibraries();
            const bool network = std::any_of(libraries.begin(), libraries.end(), [](const QString& l) {
                return l.startsWith(QLatin1String("libQt6Network"));
            });
            std::printf("%lld %d\n", static_cast<long long>(libraries.size()), network ? 1 : 0);
        }
        bench::blockVoid(database->close());
        return rows > 0 ? 0 : 1;
    }
    const bool stats = mode.startsWith(QLatin1String("--stats"));
    const bool items = mode.startsWith(QLatin1String("--annual-items"));
    const bool memory = mode.endsWith(QLatin1String("-memory"));
    if (memory) // the reader connection opened and warm before the mark
        bench::block(database->read(schemaVersionOf));
    const qint64 before = bench::statusBytes("VmRSS");
    const qint64 fileBefore = bench::mappedFileBytes();
    bench::resetPeak();
    const size_t rows = stats ? bench::block(database->read(yearStatsOf))
        : items               ? bench::block(database->read(annualReportOfItems))
                              : bench::block(database->read(annualReportOf));
    // Pages of the memory-mapped file stay resident once read: what they
    // grew by is the file, not memory the work allocated.
    const qint64 peak = bench::statusBytes("VmHWM") - before - (bench::mappedFileBytes() - fileBefore);
    std::printf("%lld %zu\n", static_cast<long long>(memory ? peak : 0), rows);
    bench::blockVoid(database->close());
    return rows > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    static const QStringList kModes{QStringLiteral("--stats-once"),         QStringLiteral("--stats-memory"),
                                    QStringLiteral("--annual-once"),        QStringLiteral("--annual-memory"),
                                    QStringLiteral("--annual-items-once"),  QStringLiteral("--annual-items-memory"),
                                    QStringLiteral("--open-close"),         QStringLiteral("--open-close-libraries"),
                                    QStringLiteral("--open-close-writable")};
    if (argc != 3 || !kModes.contains(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "usage: %s MODE FILE\n", argv[0]);
        return 2;
    }
    const QString mode = QString::fromLocal8Bit(argv[1]);
    return zm::bench::runChildStep([&] { return runChild(mode, QString::fromLocal8Bit(argv[2])); });
}
