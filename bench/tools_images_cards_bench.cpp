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
// - galleryScroll: the gallery scrolled from top to end, a step of 300
//   pixels per drawn frame, with 2,000 distinct 2,000 x 1,500 JPEGs added
//   in 400 records (run last, over the pictures above), against the
//   20-picture page scrolled the same way (measured first). Each reports the
//   longest wait of the UI loop (a 5 ms timer probe) as its time, the target
//   16 ms, and in `rssGrowthMB` how far the resident memory rose above the
//   20-picture page's (sampled at every step; the target 300 MB).
//
// Each timed part starts once the application is idle (no catch-up or
// provider reply of the seeding left), and each iteration reports the best
// of three passes (the machine is shared).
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
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QUuid>

#include <fstream>

#include <sqlite3.h>

namespace {

using namespace zm;

constexpr int kImagesPerRecord = 5;
constexpr int kScanFiles = 10000;
constexpr int kMemos = 300;
constexpr int kLargeRecords = 400;
constexpr int kScrollStepPx = 300;

bench::BenchApp* g_app = nullptr;
int g_seededRecords = 0;

QString freshId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

DatabasePtr appDatabase() { return bench::block(g_app->container().read(databaseProvider)); }
std::shared_ptr<attachment::BillAttachmentService> attachments()
{
    return bench::block(g_app->container().read(billAttachmentServiceProvider));
}

// Returns once the application has no pending work left (the catch-ups
// after start-up, the providers' replies to the seeding writes), so a timed
// pass measures its own work alone.
void waitUntilAppIdle()
{
    bench::spinUntil([] { return g_app->container().isIdle(); });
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
    waitUntilAppIdle();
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
            waitUntilAppIdle();
        }
        state.SetIterationTime(best);
    }
}

void galleryFirstFrameSmall(benchmark::State& state) { galleryFirstFrame(state, 4); }

// ---- scrolling the gallery ------------------------------------------------------------

// The resident memory of the process in bytes.
qint64 residentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    return 0;
}

// One 2,000 x 1,500 photo-like JPEG (gradients and blocks of colour); every
// copy gets its own comment segment after the start marker, so the files
// differ (and so their names) while each decodes like the first.
QByteArray largeJpeg(int n)
{
    static const QByteArray base = [] {
        QImage image(2000, 1500, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 2000, 1500);
        gradient.setColorAt(0, QColor(0xF4, 0xE3, 0xC1));
        gradient.setColorAt(1, QColor(0x3A, 0x5F, 0x8C));
        painter.fillRect(image.rect(), gradient);
        for (int i = 0; i < 400; ++i)
            painter.fillRect((i * 97) % 1900, (i * 61) % 1420, 40 + i % 60, 30 + i % 50,
                             QColor::fromHsv((i * 37) % 360, 120 + i % 100, 90 + i % 150));
        painter.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", 85);
        return bytes;
    }();
    const QByteArray text = QByteArray::number(n);
    QByteArray comment("\xFF\xFE", 2);
    comment.append(char(((text.size() + 2) >> 8) & 0xFF));
    comment.append(char((text.size() + 2) & 0xFF));
    comment.append(text);
    QByteArray out = base;
    out.insert(2, comment);
    return out;
}

qint64 g_smallPageResident = 0;
bool g_largeSeeded = false;

// Writes kLargeRecords records of 5 distinct large JPEGs each.
void seedLargeImages()
{
    if (g_largeSeeded)
        return;
    g_largeSeeded = true;
    const DatabasePtr database = appDatabase();
    const QString folder = attachments()->attachmentsDirectory();
    const bench::ExpenseSource source = bench::newestExpenseSource(database);
    std::vector<QStringList> names;
    for (int r = 0; r < kLargeRecords; ++r) {
        QStringList images;
        for (int i = 0; i < kImagesPerRecord; ++i)
            images << attachment::BillAttachmentService::saveImageBytesIn(folder, largeJpeg(r * kImagesPerRecord + i),
                                                                          QStringLiteral("p.jpg"));
        names.push_back(images);
    }
    bench::block(database->write([names, source](db::Connection& c) {
        const qint64 base = QDateTime::currentMSecsSinceEpoch() - 30LL * 24 * 3600000;
        for (size_t i = 0; i < names.size(); ++i) {
            ledger::RecordDraft d;
            d.type = ledger::RecordType::expense;
            d.money = Money::minor(5000 + qint64(i));
            d.bookId = source.bookId;
            d.categoryId = source.categoryId;
            d.assetId = source.assetId;
            d.recordTime = base - qint64(i) * 3600000;
            const QString id = runCommandIn(c, base, freshId(), ledger::LedgerService::createRecordCommand(d, {}));
            runCommandIn(c, base, freshId(), attachment::BillAttachmentService::setRecordImagesCommand(id, names[i]));
        }
        return int(names.size());
    }));
}

// Opens the gallery, scrolls it from the top to the end a step per drawn
// frame, lets the last pictures arrive and closes it; reports the longest
// UI-loop wait as the time and the resident memory's rise above the
// 20-picture page (the baseline records that page's own).
void galleryScroll(benchmark::State& state, bool large)
{
    if (large)
        seedLargeImages();
    waitUntilAppIdle();
    qint64 longest = 0, peak = 0;
    int steps = 0;
    for (auto _ : state) {
        if (!g_app->push(QStringLiteral("/attachments"), QStringLiteral("bill_images_page"))) {
            state.SkipWithError("the gallery did not open");
            return;
        }
        QQuickItem* list = nullptr;
        bench::spinUntil([&] {
            list = g_app->item(QStringLiteral("bill-images-sections"));
            return list && list->isVisible() && list->height() > 0 && g_app->container().isIdle();
        });
        if (!list) {
            state.SkipWithError("the gallery showed no sections");
            return;
        }
        bench::settle(300);
        bench::LoopProbe probe;
        probe.start();
        steps = 0;
        for (;;) {
            const double end = list->property("contentHeight").toDouble() - list->height();
            const double y = list->property("contentY").toDouble();
            peak = std::max(peak, residentBytes());
            if (y >= end - 0.5)
                break;
            const int frames = g_app->frames();
            list->setProperty("contentY", std::min(end, y + kScrollStepPx));
            bench::spinUntil([&] { return g_app->frames() > frames; }, 2000);
            ++steps;
        }
        bench::settle(500);
        peak = std::max(peak, residentBytes());
        longest = std::max(longest, probe.stop());
        state.SetIterationTime(double(longest) / 1e9);
        g_app->pop(QStringLiteral("bill_images_page"));
        waitUntilAppIdle();
    }
    if (!large)
        g_smallPageResident = peak;
    const double growthMb = double(peak - g_smallPageResident) / (1024.0 * 1024.0);
    state.counters["steps"] = steps;
    state.counters["longestLoopWaitMs"] = double(longest) / 1e6;
    state.counters["rssGrowthMB"] = large ? growthMb : 0;
    if (large && (longest > 16'000'000 || growthMb > 300))
        std::fprintf(stderr, "galleryScroll: longest wait %.1f ms, resident memory +%.0f MB (targets 16 ms, 300 MB)\n",
                     double(longest) / 1e6, growthMb);
}

void galleryScrollSmall(benchmark::State& state) { galleryScroll(state, false); }
void galleryScrollLarge(benchmark::State& state) { galleryScroll(state, true); }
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
    waitUntilAppIdle();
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
    waitUntilAppIdle();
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
    waitUntilAppIdle();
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
    waitUntilAppIdle();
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
BENCHMARK(galleryScrollSmall)
    ->Name("galleryScroll/baseline")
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
BENCHMARK(galleryScrollLarge)
    ->Name("galleryScroll/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

int main(int argc, char** argv)
{
    return zm::bench::runInApplication(argc, argv, g_app, []() -> std::optional<const char*> { return std::nullopt; });
}
