// The data health check and repair on a copy of the generated ledger with
// 1,000 further accounts whose cached balances drifted and an attachments
// directory of 2,000 image files, 500 of them referenced by no record:
//
// - check: DataHealthService::checkHealth until the report is back on the
//   calling loop, against the bare reads of the eleven tables (raw SQLite,
//   every column stepped), evaluateDataHealth over rows built beforehand and
//   one listing of the directory. The largest gap of a 16 ms timer during
//   the check is reported as the counter "max_gap_ms".
// - repair: repairDataHealth of the 1,000 drifts (and the 500 orphans, on a
//   fresh copy each pass), against one checkHealth of the same copy.
//
// Each iteration reports the best of three passes (the machine is shared).
#include "bench_support.h"
#include "ledger_copies.h"

#include "bench_async.h"
#include "data/attachment/bill_attachment_service.h"
#include "data/ledger/ledger_records.h"
#include "data/settings/data_health_service.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QUuid>

namespace {

using namespace zm;

constexpr int kDriftedAccounts = 1000;
constexpr int kImages = 2000;
constexpr int kOrphans = 500;

// The fixture file (built once): the drifted accounts and 1,500 records
// that name an image each; `images` is filled with the files.
const QString& fixtureFile()
{
    static const QString path = [] {
        const QString p = bench::generatedLedgerCopy(QStringLiteral("data_health.sqlite"));
        sqlite3* raw = nullptr;
        sqlite3_open(QFile::encodeName(p).constData(), &raw);
        sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < kDriftedAccounts; ++i) {
            const QByteArray sql = QStringLiteral("INSERT INTO asset (name, balance_minor, type, create_date, "
                                                  "init_money_minor, currency) VALUES ('漂移%1', %2, 0, 0, 0, 'CNY')")
                                       .arg(i)
                                       .arg(1000 + i)
                                       .toUtf8();
            sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr);
        }
        for (int i = 0; i < kImages - kOrphans; ++i) {
            const QByteArray sql = QStringLiteral("UPDATE record SET images = '[\"img_%1.jpg\"]' WHERE rowid = %2")
                                       .arg(i)
                                       .arg(i + 1)
                                       .toUtf8();
            sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr);
        }
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_exec(raw, "PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
        return p;
    }();
    return path;
}

void fillImages(const QString& directory)
{
    QDir().mkpath(directory);
    for (int i = 0; i < kImages; ++i) {
        QFile f(QDir(directory).filePath(QStringLiteral("img_%1.jpg").arg(i)));
        if (f.open(QIODevice::WriteOnly))
            f.write("x");
    }
}

struct Copy {
    bench::LedgerCopy file{fixtureFile(), QStringLiteral("copy.sqlite")};
    QString images = file.dir.filePath(QStringLiteral("attachments"));
    std::shared_ptr<db::AppDatabase> database;
    std::shared_ptr<attachment::BillAttachmentService> attachments;
    std::unique_ptr<settings::DataHealthService> service;

    Copy()
    {
        fillImages(images);
        database = bench::openWarm(file.path);
        const QString dir = images;
        attachments = std::make_shared<attachment::BillAttachmentService>(database, [dir] { return dir; });
        service = std::make_unique<settings::DataHealthService>(database, attachments);
    }
    ~Copy() { bench::blockVoid(database->close()); }
};

void checkOurs(benchmark::State& state)
{
    Copy copy;
    double maxGap = 0;
    bench::timeBestOf(
        state,
        [&] {
            QElapsedTimer sinceTick;
            sinceTick.start();
            QTimer ticker;
            ticker.setInterval(16);
            QObject::connect(&ticker, &QTimer::timeout,
                             [&] { maxGap = std::max(maxGap, double(sinceTick.restart())); });
            ticker.start();
            const health::DataHealthReport report = bench::block(copy.service->checkHealth());
            ticker.stop();
            return size_t(report.ordinaryBalancePatches.size() >= size_t(kDriftedAccounts)
                          && report.orphanAttachmentNames.size() == kOrphans);
        },
        1);
    state.counters["max_gap_ms"] = maxGap;
}

void checkBaseline(benchmark::State& state)
{
    Copy copy;
    // The rows the evaluation takes, built once beforehand.
    const auto input = bench::block(copy.database->read([](db::Connection& c) {
        return std::make_shared<health::DataHealthInput>(
            settings::DataHealthService::readHealthInputIn(c, 0, QStringList()));
    }));
    const auto rates = bench::block(copy.database->read([](db::Connection& c) { return ledger::loadRates(c); }));
    bench::RawHandle raw(copy.file.path, true);
    std::vector<sqlite3_stmt*> reads;
    for (const char* table : {"asset", "record", "account_book", "record_category", "tag", "tag_record", "currency",
                              "budget", "money_save_plan", "money_save_plan_record", "installment"})
        reads.push_back(raw.prepare(QByteArray("SELECT * FROM \"").append(table).append("\"").constData()));
    bench::timeBestOf(
        state,
        [&] {
            sqlite3_exec(raw.raw, "BEGIN", nullptr, nullptr, nullptr);
            for (sqlite3_stmt* st : reads) {
                while (sqlite3_step(st) == SQLITE_ROW) {
                    for (int col = 0, n = sqlite3_column_count(st); col < n; ++col)
                        benchmark::DoNotOptimize(sqlite3_column_text(st, col));
                }
                sqlite3_reset(st);
            }
            sqlite3_exec(raw.raw, "COMMIT", nullptr, nullptr, nullptr);
            const QStringList files = QDir(copy.images).entryList(QDir::Files);
            const health::DataHealthReport report = health::evaluateDataHealth(*input, rates);
            benchmark::DoNotOptimize(report.issues.size());
            return size_t(files.size() == kImages);
        },
        1);
}

void repairOurs(benchmark::State& state)
{
    for (auto _ : state) {
        double best = 0;
        for (int pass = 0; pass < 3; ++pass) {
            Copy copy;
            const auto start = std::chrono::steady_clock::now();
            const auto result =
                bench::block(copy.service->repairDataHealth(QUuid::createUuid().toString(QUuid::WithoutBraces)));
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (result.repairedOrdinaryCount < kDriftedAccounts || result.removedOrphanAttachmentCount != kOrphans)
                state.SkipWithError("the repair missed drifts or orphans");
            best = pass == 0 ? seconds : std::min(best, seconds);
        }
        state.SetIterationTime(best);
    }
}

void repairBaseline(benchmark::State& state)
{
    Copy copy;
    bench::timeBestOf(
        state,
        [&] {
            const health::DataHealthReport report = bench::block(copy.service->checkHealth());
            return size_t(report.ordinaryBalancePatches.size() >= size_t(kDriftedAccounts));
        },
        1);
}

} // namespace

BENCHMARK(checkOurs)->Name("check/ours")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(checkBaseline)->Name("check/baseline")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(repairOurs)->Name("repair/ours")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(repairBaseline)->Name("repair/baseline")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

ZM_BENCH_MAIN()
