// Bill images and bank-card memos, in the running application at 1280 x 800
// on the generated ledger (100,000 records):
//
// - galleryFirstFrame: from pushing "/attachments" to the first frame that
//   shows the gallery's sections, with 2,000 distinct pictures in 400
//   records, against the same page with 20 pictures in 4 records (target
//   1.5x). The small set is measured first; the rest is then written
//   through the commands.
// - orphanScan: the orphan scan of an attachments folder of 10,000 files
//   (the referenced pictures and orphans) against the ledger, against a bare
//   QDir::entryInfoList of the folder plus the bare SELECT of the three
//   `images` columns (target 1.5x).
// - reorder: a reorder of 300 card memos through the card service, against
//   the bare 300 UPDATEs in one transaction on a raw handle (target 1.2x).
//
// Each iteration reports the best of three passes (the machine is shared).
#include "bench_app.h"
#include "bench_support.h"

#include "bench_async.h"
#include "data/attachment/bill_attachment_service.h"
#include "data/bank_card/bank_card_service.h"
#include "data/command/command.h"
#include "data/ledger/ledger_service.h"
#include "features/framework/app_providers.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QUuid>

#include <sqlite3.h>

namespace {

using namespace zm;

constexpr int kImagesPerRecord = 5;
constexpr int kScanFiles = 10000;
constexpr int kMemos = 300;

bench::BenchApp* g_app = nullptr;
int g_seededRecords = 0;

QString freshId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

DatabasePtr appDatabase() { return bench::block(g_app->container().read(databaseProvider)); }
std::shared_ptr<attachment::BillAttachmentService> attachments()
{
    return bench::block(g_app->container().read(billAttachmentServiceProvider));
}

// A small PNG whose pixels encode `n`: every `n` gives other bytes, so
// another file name.
QByteArray distinctPng(int n)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(QRgb(0xFF000000u | quint32(n * 2654435761u))));
    image.setPixel(0, 0, QRgb(0xFF000000u | quint32(n)));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Writes records with pictures until the database holds `records` of them
// (kImagesPerRecord distinct pictures each, stored in the attachments
// folder); returns false when a write failed.
bool seedImagesTo(int records)
{
    const DatabasePtr database = appDatabase();
    const QString folder = attachments()->attachmentsDirectory();
    const bench::ExpenseSource source = bench::newestExpenseSource(database);
    std::vector<QStringList> names;
    for (int r = g_seededRecords; r < records; ++r) {
        QStringList images;
        for (int i = 0; i < kImagesPerRecord; ++i)
            images << attachment::BillAttachmentService::saveImageBytesIn(
                folder, distinctPng(r * kImagesPerRecord + i + 1), QStringLiteral("p.png"));
        names.push_back(images);
    }
    const int from = g_seededRecords;
    bench::block(database->write([names, source, from](db::Connection& c) {
        const qint64 base = QDateTime::currentMSecsSinceEpoch();
        for (size_t i = 0; i < names.size(); ++i) {
            ledger::RecordDraft d;
            d.type = ledger::RecordType::expense;
            d.money = Money::minor(1000 + qint64(i));
            d.bookId = source.bookId;
            d.categoryId = source.categoryId;
            d.assetId = source.assetId;
            d.recordTime = base - qint64(from + i) * 3600000;
            const QString id = runCommandIn(c, base, freshId(), ledger::LedgerService::createRecordCommand(d, {}));
            runCommandIn(c, base, freshId(), attachment::BillAttachmentService::setRecordImagesCommand(id, names[i]));
        }
        return int(names.size());
    }));
    g_seededRecords = records;
    return true;
}

void galleryFirstFrame(benchmark::State& state, int records)
{
    seedImagesTo(records);
    bench::spinUntil([] { return g_app->container().isIdle(); });
    for (auto _ : state) {
        double best = -1;
        for (int pass = 0; pass < 3; ++pass) {
            auto shown = [] {
                QQuickItem* sections = g_app->item(QStringLiteral("bill-images-sections"));
                return sections && sections->isVisible() && sections->height() > 0;
            };
            g_app->armFrameProbe(shown);
            const qint64 start = g_app->nowNs();
            g_app->router().push(QStringLiteral("/attachments"));
            const qint64 swapped = g_app->waitForArmedFrame(20000);
            if (swapped < 0) {
                state.SkipWithError("the gallery drew no frame with its sections");
                return;
            }
            const double seconds = double(swapped - start) / 1e9;
            best = best < 0 ? seconds : std::min(best, seconds);
            g_app->pop(QStringLiteral("bill_images_page"));
            bench::spinUntil([] { return g_app->container().isIdle(); });
        }
        state.SetIterationTime(best);
    }
}

void galleryFirstFrameSmall(benchmark::State& state) { galleryFirstFrame(state, 4); }
void galleryFirstFrameLarge(benchmark::State& state) { galleryFirstFrame(state, 400); }

// ---- the orphan scan ---------------------------------------------------------------

// Fills the attachments folder up to kScanFiles files with orphans.
void plantOrphans()
{
    const QString folder = attachments()->attachmentsDirectory();
    const int have = int(QDir(folder).entryList(QDir::Files).size());
    for (int i = have; i < kScanFiles; ++i)
        attachment::BillAttachmentService::saveImageBytesIn(folder, distinctPng(1000000 + i), QStringLiteral("o.png"));
}

void orphanScanOurs(benchmark::State& state)
{
    seedImagesTo(400);
    plantOrphans();
    const auto service = attachments();
    bench::timeBestOf(
        state,
        [&] {
            const attachment::OrphanAttachmentScan scan = bench::block(service->scanOrphanAttachments());
            return size_t(scan.orphanFileNames.size() + scan.referencedCount);
        },
        size_t(kScanFiles));
}

void orphanScanBaseline(benchmark::State& state)
{
    seedImagesTo(400);
    plantOrphans();
    const QString folder = attachments()->attachmentsDirectory();
    sqlite3* raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(bench::appDatabaseFile()).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    bench::timeBestOf(
        state,
        [&] {
            const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
            size_t referenced = 0;
            for (const char* sql : {"SELECT images FROM record WHERE images IS NOT NULL AND TRIM(images) != ''",
                                    "SELECT images FROM record_period WHERE images IS NOT NULL AND TRIM(images) != ''",
                                    "SELECT images FROM installment WHERE images IS NOT NULL AND TRIM(images) != ''"}) {
                sqlite3_stmt* stmt = nullptr;
                sqlite3_prepare_v2(raw, sql, -1, &stmt, nullptr);
                while (sqlite3_step(stmt) == SQLITE_ROW)
                    referenced += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)))
                                      .split(QLatin1Char(','))
                                      .size();
                sqlite3_finalize(stmt);
            }
            benchmark::DoNotOptimize(referenced);
            return size_t(files.size());
        },
        size_t(kScanFiles));
    sqlite3_close(raw);
}

// ---- the reorder of card memos ---------------------------------------------------------

QList<qint64> memoIds()
{
    static QList<qint64> ids;
    if (!ids.isEmpty())
        return ids;
    ids = bench::block(appDatabase()->write([](db::Connection& c) {
        QList<qint64> made;
        for (int i = 0; i < kMemos; ++i) {
            bank_card::BankCardDraft d;
            d.cardName = QStringLiteral("储蓄卡 %1").arg(i);
            d.cardNo = QStringLiteral("62258802%1").arg(i, 8, 10, QLatin1Char('0'));
            made << runCommandIn(c, QDateTime::currentMSecsSinceEpoch(), freshId(),
                                 bank_card::BankCardService::saveBankCardCommand(std::nullopt, d))
                        .toLongLong();
        }
        return made;
    }));
    return ids;
}

void reorderOurs(benchmark::State& state)
{
    QList<qint64> ids = memoIds();
    bank_card::BankCardService service(appDatabase());
    bench::timeBestOf(
        state,
        [&] {
            std::reverse(ids.begin(), ids.end());
            bench::blockVoid(service.reorderBankCards(freshId(), ids));
            return size_t(ids.size());
        },
        size_t(kMemos));
}

void reorderBaseline(benchmark::State& state)
{
    QList<qint64> ids = memoIds();
    sqlite3* raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(bench::appDatabaseFile()).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(raw, "PRAGMA busy_timeout = 5000;", nullptr, nullptr, nullptr);
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(raw, "UPDATE bank_card SET sort = ?1 WHERE id = ?2", -1, &update, nullptr);
    bench::timeBestOf(
        state,
        [&] {
            std::reverse(ids.begin(), ids.end());
            sqlite3_exec(raw, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
            for (int i = 0; i < ids.size(); ++i) {
                sqlite3_bind_int64(update, 1, i);
                sqlite3_bind_int64(update, 2, ids[i]);
                sqlite3_step(update);
                sqlite3_reset(update);
            }
            sqlite3_exec(raw, "COMMIT;", nullptr, nullptr, nullptr);
            return size_t(ids.size());
        },
        size_t(kMemos));
    sqlite3_finalize(update);
    sqlite3_close(raw);
}

} // namespace

BENCHMARK(galleryFirstFrameSmall)
    ->Name("galleryFirstFrame/baseline")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(galleryFirstFrameLarge)
    ->Name("galleryFirstFrame/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(orphanScanOurs)->Name("orphanScan/ours")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(orphanScanBaseline)
    ->Name("orphanScan/baseline")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(reorderOurs)->Name("reorder/ours")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(reorderBaseline)->Name("reorder/baseline")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char** argv)
{
    return zm::bench::runInApplication(argc, argv, g_app, []() -> std::optional<const char*> { return std::nullopt; });
}
