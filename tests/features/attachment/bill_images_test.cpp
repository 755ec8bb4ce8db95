// Bill images over a real database file and a real attachments directory in
// a temporary folder: the month groups and their order, the byte sizes, the
// file states an image box shows (a read held open, a picture, bytes that
// are no picture, a HEIC file, a missing file, a name the service refuses)
// and its source's generation after a replacement, and the gallery's view model: the summary, one file in two
// records, the removal from one record, the current-book filter, two
// cleanups in a row and what a cleanup never deletes.
#include "data/attachment/bill_attachment_service.h"
#include "data/catalog/catalog_service.h"
#include "data/db/connection.h"
#include "data/db/database.h"
#include "features/attachment/attachment_file_notifier.h"
#include "features/attachment/attachment_image_provider.h"
#include "features/attachment/attachment_providers.h"
#include "features/attachment/bill_images_notifier.h"
#include "features/framework/after_replace.h"
#include "features/backup/backup_public.h"
#include "features/framework/database_replace_refresh.h"
#include "features/framework/provider_container.h"
#include "features/framework/screen_inputs.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"
#include "support/test_support.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::attachment;
namespace {

QCoro::Task<QString> readyDirectory(QString path) { co_return path; }

// The attachments directory held back until `open` is set: every read
// through a service built over it waits until then. Notes in `asked` that
// the read began.
QCoro::Task<QString> heldDirectory(std::shared_ptr<bool> open, std::shared_ptr<bool> asked, QString path)
{
    *asked = true;
    while (!*open)
        co_await QCoro::sleepFor(std::chrono::milliseconds(2));
    co_return path;
}

const fw::AfterReplaceStep kBillImagesReset[] = {{"bill images", &invalidateAttachmentProviders, nullptr}};

QByteArray pngBytes(QColor colour)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

db::LedgerRecord recordAt(const char* id, qint64 timeMs, std::optional<QString> images)
{
    db::LedgerRecord r;
    r.recordId = QString::fromUtf8(id);
    r.recordTime = timeMs;
    r.images = std::move(images);
    return r;
}

TEST(BillImagesRulesTest, ByteSizesTruncateInWholeUnits)
{
    const std::pair<qint64, const char*> cases[] = {
        {0, "0 B"},          {1023, "1023 B"},    {1024, "1 KB"},      {1048575, "1023 KB"},
        {1048576, "1.0 MB"}, {1572864, "1.5 MB"}, {2097151, "1.9 MB"}, {20971520, "20.0 MB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(formatByteSize(bytes), QString::fromUtf8(text)) << bytes;
}

TEST(BillImagesRulesTest, MonthsFollowTheRecordsOrderAndSkipBadLists)
{
    ScopedTimeZone zone("Asia/Shanghai");
    const std::vector<db::LedgerRecord> records = {
        recordAt("new", localMs(2024, 3, 20, 9), QStringLiteral("a.png,b.png,c.png")),
        recordAt("bad", localMs(2024, 3, 19, 9), QStringLiteral("[")),
        recordAt("old", localMs(2024, 3, 5, 9), QStringLiteral("d.png,e.png")),
        recordAt("empty", localMs(2024, 3, 4, 9), QString()),
        // The first hour of April in Shanghai is still March in UTC.
        recordAt("april", localMs(2024, 4, 1, 0), QStringLiteral("f.png")),
        recordAt("feb", localMs(2024, 2, 29, 23), QStringLiteral("a.png")),
    };
    const std::vector<GalleryMonth> months = galleryMonthGroups(records);
    ASSERT_EQ(months.size(), 3u);
    EXPECT_EQ(months[0].key, QStringLiteral("2024年03月"));
    QStringList march;
    for (const GalleryEntry& e : months[0].entries)
        march << e.record->recordId + QLatin1Char(':') + e.fileName;
    EXPECT_EQ(march, (QStringList{"new:a.png", "new:b.png", "new:c.png", "old:d.png", "old:e.png"}));
    EXPECT_EQ(months[1].key, QStringLiteral("2024年04月"));
    EXPECT_EQ(months[2].key, QStringLiteral("2024年02月"));
    EXPECT_TRUE(galleryMonthGroups({}).empty());
}

class BillImagesTest : public ::testing::Test {
protected:
    BillImagesTest()
    {
        QDir().mkpath(attachments);
        fw::ScreenInputs::injectDatabase(&container, database);
        const QString path = attachments;
        container.setState(backupAttachmentsDirectoryOverrideProvider,
                           zm::BackupDirectoryOverride([path] { return readyDirectory(path); }));
    }
    ~BillImagesTest() override
    {
        waitUntil([&] { return container.isIdle(); });
        await(database->close());
    }
    QString store(const QByteArray& bytes)
    {
        return BillAttachmentService::saveImageBytesIn(attachments, bytes, std::nullopt);
    }
    void plant(const QString& name, const QByteArray& bytes)
    {
        QFile f(QDir(attachments).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QStringList files() const { return QDir(attachments).entryList(QDir::Files, QDir::Name); }
    QString imagesOf(const QString& id)
    {
        return await(database->read([id](db::Connection& c) {
            const std::vector<db::ResultRow> rows =
                c.select(QStringLiteral("SELECT coalesce(images, '') AS i FROM record WHERE record_id = ?1"), {id});
            return rows.empty() ? QStringLiteral("-") : rows.front().textValue(u"i").value_or(QString());
        }));
    }
    QString lastMessage(BillImagesNotifier& vm, const std::function<void()>& act)
    {
        QString last;
        auto c = QObject::connect(&vm, &BillImagesNotifier::message, [&](const QString& m) { last = m; });
        act();
        waitUntil([&] { return !vm.busy() && container.isIdle(); });
        QObject::disconnect(c);
        return last;
    }

    ScopedTimeZone zone{"Asia/Shanghai"};
    TempDir dir;
    QString attachments = dir.file(QStringLiteral("attachments"));
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("images.sqlite")));
    fw::ProviderContainer container;
};

TEST_F(BillImagesTest, TheImageBoxStateFollowsTheFileAndItsSourceCarriesTheGeneration)
{
    const QString png = store(pngBytes(Qt::red));
    EXPECT_TRUE(png.startsWith(QStringLiteral("img_")) && png.endsWith(QStringLiteral(".png")));
    plant(QStringLiteral("img_000000000000000000000000.jpg"), QByteArray("not an image"));
    plant(QStringLiteral("img_111111111111111111111111.heic"),
          QByteArray("\0\0\0\x18"
                     "ftypheic\0\0\0\0",
                     16));

    struct Case {
        QString name;
        bool failed;
        AttachmentFileStatus status;
    };
    const Case cases[] = {
        {png, false, AttachmentFileStatus::image},
        {QStringLiteral("img_000000000000000000000000.jpg"), false, AttachmentFileStatus::undecodable},
        {QStringLiteral("img_111111111111111111111111.heic"), false, AttachmentFileStatus::undecodable},
        {QStringLiteral("img_222222222222222222222222.png"), false, AttachmentFileStatus::missing},
        {QStringLiteral("../escape.png"), true, AttachmentFileStatus::missing},
    };
    for (const Case& c : cases) {
        AttachmentFileNotifier box;
        box.setFileName(c.name);
        box.setContainer(&container);
        ASSERT_TRUE(waitUntil([&] { return !box.loading() || box.failed(); })) << c.name.toStdString();
        EXPECT_EQ(box.failed(), c.failed) << c.name.toStdString();
        if (!c.failed)
            EXPECT_EQ(box.status(), c.status) << c.name.toStdString();
        EXPECT_EQ(box.source().isEmpty(), c.status != AttachmentFileStatus::image || c.failed);
    }

    // A read held open: the progress state, no source, until the read goes on.
    // A file no box has shown yet: the loop's box of `png` may leave its
    // cached state behind for a moment, and a new box would show that.
    const QString held = store(pngBytes(Qt::green));
    auto open = std::make_shared<bool>(false);
    auto asked = std::make_shared<bool>(false);
    const QString path = attachments;
    container.setState(backupAttachmentsDirectoryOverrideProvider,
                       zm::BackupDirectoryOverride([open, asked, path] { return heldDirectory(open, asked, path); }));
    AttachmentFileNotifier box;
    box.setFileName(held);
    box.setContainer(&container);
    ASSERT_TRUE(waitUntil([&] { return *asked; }));
    EXPECT_TRUE(box.loading());
    EXPECT_FALSE(box.failed());
    EXPECT_TRUE(box.source().isEmpty());
    *open = true;
    ASSERT_TRUE(waitUntil([&] { return !box.loading(); }));
    EXPECT_EQ(box.status(), AttachmentFileStatus::image);
    const qint64 before = fw::attachmentImageGeneration();
    EXPECT_EQ(box.source(), QStringLiteral("image://attachment/%1/%2").arg(before).arg(held));

    // A box that takes a file another box shows (a reused gallery tile)
    // shows its picture at once, never loading on the way; one taking a file
    // nothing holds drops the picture at once (its state may come before
    // the call returns when the pool answers first).
    {
        AttachmentFileNotifier reused;
        reused.setContainer(&container);
        reused.setFileName(png);
        ASSERT_TRUE(waitUntil([&] { return !reused.loading(); }));
        int loadingTold = 0, sourceTold = 0;
        QObject::connect(&reused, &AttachmentFileNotifier::loadingChanged, [&] { ++loadingTold; });
        QObject::connect(&reused, &AttachmentFileNotifier::sourceChanged, [&] { ++sourceTold; });
        reused.setFileName(held);
        EXPECT_EQ(loadingTold, 0);
        EXPECT_EQ(sourceTold, 1);
        EXPECT_EQ(reused.source(), box.source());
        reused.setFileName(QStringLiteral("img_333333333333333333333333.png"));
        EXPECT_TRUE(reused.source().isEmpty());
        EXPECT_EQ(sourceTold, 2);
        ASSERT_TRUE(waitUntil([&] { return !reused.loading(); }));
        EXPECT_EQ(reused.status(), AttachmentFileStatus::missing);
    }

    // After a replacement the box tells QML again, under the new generation.
    const std::span<const fw::AfterReplaceStep> installed = fw::afterReplaceSteps();
    fw::setAfterReplaceSteps(kBillImagesReset);
    int told = 0;
    QObject::connect(&box, &AttachmentFileNotifier::sourceChanged, [&] { ++told; });
    await(fw::invalidateAllAfterDatabaseReplace(&container));
    fw::setAfterReplaceSteps(installed);
    ASSERT_TRUE(waitUntil([&] { return told > 0 && !box.source().isEmpty(); }));
    EXPECT_GT(fw::attachmentImageGeneration(), before);
    EXPECT_EQ(box.source(), QStringLiteral("image://attachment/%1/%2").arg(fw::attachmentImageGeneration()).arg(held));
}

// A tile's picture with a radius in its id comes cut to the tile with
// transparent corners; without one it keeps its corners and its aspect.
TEST_F(BillImagesTest, TheProviderCutsRoundedCornersOnlyWhenAsked)
{
    const QString path = QDir(attachments).filePath(store(pngBytes(Qt::blue)));
    QString error;
    const QImage rounded = decodeAttachmentPicture(path, QSize(40, 40), 10, &error);
    ASSERT_FALSE(rounded.isNull());
    EXPECT_EQ(rounded.size(), QSize(40, 40));
    EXPECT_EQ(qAlpha(rounded.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(rounded.pixel(39, 39)), 0);
    EXPECT_EQ(rounded.pixelColor(20, 20), QColor(Qt::blue));
    EXPECT_EQ(rounded.pixelColor(20, 0), QColor(Qt::blue));
    const QImage plain = decodeAttachmentPicture(path, QSize(40, 40), 0, &error);
    ASSERT_FALSE(plain.isNull());
    EXPECT_EQ(plain.pixelColor(0, 0), QColor(Qt::blue));
    plant(QStringLiteral("img_000000000000000000000000.jpg"), QByteArray("not an image"));
    EXPECT_TRUE(decodeAttachmentPicture(QDir(attachments).filePath(QStringLiteral("img_000000000000000000000000.jpg")),
                                        QSize(40, 40), 10, &error)
                    .isNull());
    EXPECT_FALSE(error.isEmpty());

    const QString name = QStringLiteral("img_111111111111111111111111.png");
    EXPECT_EQ(attachmentNameOfImageId(QStringLiteral("3/r10/") + name), name);
    EXPECT_EQ(attachmentNameOfImageId(QStringLiteral("3/r10f22/") + name), name);
    EXPECT_EQ(attachmentNameOfImageId(QStringLiteral("3/") + name), name);
    EXPECT_EQ(attachmentCornerRadiusOfImageId(QStringLiteral("3/r10/") + name), 10);
    const struct {
        const char* style;
        AttachmentPictureCut cut;
    } cuts[] = {
        {"3/", {0, 0}},       {"3/r10/", {10, 0}}, {"3/rx/", {0, 0}},         {"3/r10f22/", {10, 22}},
        {"3/r10fx/", {0, 0}}, {"3/rf22/", {0, 0}}, {"3/r99f999/", {64, 128}}, {"3/r-4f-2/", {0, 0}},
        {"3/f22/", {0, 0}},
    };
    for (const auto& c : cuts)
        EXPECT_EQ(attachmentPictureCutOfImageId(QLatin1String(c.style) + name), c.cut) << c.style;
}

// A tile's picture asked with a foot comes with its lowest rows darkened as
// the amount band's shade (#8A000000 over the picture) and the rest as it
// was; the corners stay transparent under the shade.
TEST_F(BillImagesTest, TheProviderShadesTheFootOfATilesPicture)
{
    const QString path = QDir(attachments).filePath(store(pngBytes(Qt::blue)));
    QString error;
    const QImage footed = decodeAttachmentPicture(path, QSize(40, 40), AttachmentPictureCut{10, 8}, &error);
    ASSERT_FALSE(footed.isNull());
    EXPECT_EQ(footed.size(), QSize(40, 40));
    EXPECT_EQ(footed.pixelColor(20, 31), QColor(Qt::blue));
    const QColor shaded = footed.pixelColor(20, 32);
    EXPECT_EQ(shaded.alpha(), 255);
    EXPECT_EQ(shaded.red(), 0);
    EXPECT_NEAR(shaded.blue(), 255 * (255 - 0x8A) / 255, 1);
    EXPECT_EQ(footed.pixelColor(20, 39), shaded);
    EXPECT_EQ(qAlpha(footed.pixel(0, 39)), 0);
    EXPECT_EQ(qAlpha(footed.pixel(39, 39)), 0);
}

// The engine deletes a response it no longer wants, even before the picture
// is decoded: a cancelled one is skipped, an uncancelled one decodes into the
// cache, and neither touches the deleted response (the sanitizer build sees
// a use after free otherwise).
TEST_F(BillImagesTest, AResponseDeletedBeforeItsDecodeEndsIsNeverTouched)
{
    const QString skipped = store(pngBytes(Qt::green));
    const QString decoded = store(pngBytes(Qt::yellow));
    AttachmentImageProvider provider(&container);
    const qint64 cachedBefore = AttachmentImageProvider::cachedBytes();
    QQuickImageResponse* cancelled = provider.requestImageResponse(QStringLiteral("1/") + skipped, QSize(33, 21));
    cancelled->cancel();
    delete cancelled;
    delete provider.requestImageResponse(QStringLiteral("1/") + decoded, QSize(37, 23));
    ASSERT_TRUE(waitUntil([&] { return AttachmentImageProvider::cachedBytes() > cachedBefore; }));
    QQuickImageResponse* kept = provider.requestImageResponse(QStringLiteral("1/") + decoded, QSize(37, 23));
    bool finished = false;
    QObject::connect(kept, &QQuickImageResponse::finished, kept, [&] { finished = true; });
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_TRUE(kept->errorString().isEmpty());
    delete kept;
}

TEST_F(BillImagesTest, TheGallerySummaryRemovalFilterAndCleanups)
{
    const QString p1 = store(pngBytes(Qt::red));
    const QString p2 = store(pngBytes(Qt::green));
    const QString p3 = store(pngBytes(Qt::blue));
    const qint64 trip = buildLedger(database, [&](LedgerBuilder& b) {
        const qint64 cash = b.account(QStringLiteral("现金"));
        const qint64 trip = b.book(QStringLiteral("旅行"));
        b.expense(cash, 1250, localMs(2024, 3, 5, 9), {.id = QStringLiteral("A")});
        b.expense(cash, 800, localMs(2024, 3, 20, 9), {.id = QStringLiteral("N")});
        b.expense(cash, 300, localMs(2024, 4, 2, 9), {.bookId = trip, .id = QStringLiteral("B")});
        b.connection().execute(QStringLiteral("UPDATE record SET images = ?1 WHERE record_id = 'A'"), {p1 + "," + p2});
        b.connection().execute(QStringLiteral("UPDATE record SET images = ?1 WHERE record_id = 'N'"), {p3});
        b.connection().execute(QStringLiteral("UPDATE record SET images = ?1 WHERE record_id = 'B'"), {p1});
        return trip;
    });
    plant(QStringLiteral("o.png"), QByteArray(1024, 'o'));
    plant(QStringLiteral("x.TMP"), QByteArray(10, 'x'));

    BillImagesNotifier vm;
    vm.setContainer(&container);
    ASSERT_TRUE(waitUntil([&] { return !vm.loading() && vm.scanShown() && !vm.scanning(); }));
    ASSERT_EQ(vm.sections().size(), 2);
    EXPECT_EQ(vm.sections()[0].title, QStringLiteral("2024年04月（1 张）"));
    EXPECT_EQ(vm.sections()[1].title, QStringLiteral("2024年03月（3 张）"));
    EXPECT_EQ(vm.sections()[1].tiles[0].recordId, QStringLiteral("N")); // the newer record first
    EXPECT_EQ(vm.sections()[1].tiles[1].title, QStringLiteral("支出 · 12.50"));
    EXPECT_EQ(vm.scanSummary(), QStringLiteral("有效关联图片 3 张 · 无用缓存 1 个（1 KB）"));

    // One file in two records: removing it from A leaves B's tile and no new orphan.
    EXPECT_EQ(lastMessage(vm, [&] { vm.removeImage(QStringLiteral("A"), p1); }), QStringLiteral("已从账单移除该图片"));
    EXPECT_EQ(imagesOf(QStringLiteral("A")), p2);
    ASSERT_TRUE(waitUntil([&] { return vm.sections().size() == 2 && vm.sections()[1].tiles.size() == 2; }));
    EXPECT_EQ(vm.sections()[0].tiles[0].fileName, p1);
    EXPECT_EQ(vm.scanSummary(), QStringLiteral("有效关联图片 3 张 · 无用缓存 1 个（1 KB）"));

    // A record deleted meanwhile: refused, the list unchanged.
    EXPECT_EQ(lastMessage(vm, [&] { vm.removeImage(QStringLiteral("gone"), p1); }),
              QStringLiteral("账单不存在或已删除"));

    // The current book only, and back.
    await(database->write([trip](db::Connection& c) {
        runCommandIn(c, 0, QStringLiteral("make-trip-current"), catalog::CatalogService::setCurrentBookCommand(trip));
    }));
    vm.toggleBookFilter();
    ASSERT_TRUE(waitUntil(
        [&] { return !vm.loading() && vm.sections().size() == 1 && vm.filterLabel() == QStringLiteral("旅行"); }));
    vm.toggleBookFilter();
    ASSERT_TRUE(waitUntil([&] { return !vm.loading() && vm.sections().size() == 2; }));
    EXPECT_EQ(vm.filterLabel(), QStringLiteral("全部账本"));

    // A referred name without a file.
    QFile::remove(QDir(attachments).filePath(p3));
    container.invalidate(orphanAttachmentScanProvider);
    ASSERT_TRUE(waitUntil([&] { return vm.scanSummary().contains(QStringLiteral("缺失原图 1 张")); }));

    EXPECT_EQ(vm.cleanupQuestion(),
              QStringLiteral("检测到 1 个未被任何账单、周期记账或分期引用的图片文件（共 1 KB）。确认立即清理？"));
    EXPECT_EQ(lastMessage(vm, [&] { vm.cleanupOrphans(); }),
              QStringLiteral("清理完成：已删除 1 个无用文件，释放 1 KB"));
    const QString first = vm.lastCleanupCommandId();
    ASSERT_TRUE(waitUntil([&] { return vm.scanShown() && !vm.hasOrphans(); }));
    EXPECT_FALSE(vm.scanSummary().contains(QStringLiteral("无用缓存")));
    // A second run is a new command even over the same orphan list; a file
    // an unsaved editor pins stays.
    const QString pinned = QStringLiteral("img_333333333333333333333333.png");
    plant(pinned, QByteArray(5, 'p'));
    BillAttachmentService::pinDraftAttachment(pinned);
    plant(QStringLiteral("o.png"), QByteArray(1024, 'o'));
    container.invalidate(orphanAttachmentScanProvider);
    ASSERT_TRUE(waitUntil([&] { return vm.hasOrphans(); }));
    EXPECT_EQ(lastMessage(vm, [&] { vm.cleanupOrphans(); }),
              QStringLiteral("清理完成：已删除 1 个无用文件，释放 1 KB"));
    EXPECT_NE(vm.lastCleanupCommandId(), first);
    EXPECT_TRUE(files().contains(QStringLiteral("x.TMP")));
    EXPECT_TRUE(files().contains(pinned));
    BillAttachmentService::unpinDraftAttachment(pinned);
}

TEST_F(BillImagesTest, NoImagesShowTheEmptyGalleryWithTheSummary)
{
    BillImagesNotifier vm;
    vm.setContainer(&container);
    ASSERT_TRUE(waitUntil([&] { return !vm.loading() && vm.scanShown(); }));
    EXPECT_TRUE(vm.sections().isEmpty());
    EXPECT_EQ(vm.scanSummary(), QStringLiteral("有效关联图片 0 张"));
    EXPECT_FALSE(vm.hasOrphans());
}

// A picture attached or taken off elsewhere while the page is open (the
// record editor, the detail strip) moves the summary with the list: the
// scan follows the tables that name pictures, nobody has to invalidate it.
TEST_F(BillImagesTest, TheSummaryFollowsPicturesAttachedAndRemovedElsewhere)
{
    buildLedger(database, [&](LedgerBuilder& b) {
        b.expense(b.account(QStringLiteral("现金")), 1250, localMs(2024, 3, 5, 9), {.id = QStringLiteral("A")});
        return 0;
    });
    BillImagesNotifier vm;
    vm.setContainer(&container);
    ASSERT_TRUE(waitUntil([&] { return !vm.loading() && vm.scanShown() && !vm.scanning(); }));
    EXPECT_EQ(vm.scanSummary(), QStringLiteral("有效关联图片 0 张"));

    const QString picture = store(pngBytes(Qt::red));
    BillAttachmentService service(database, [this] { return attachments; });
    await(service.setRecordImages(QStringLiteral("attach-elsewhere"), QStringLiteral("A"), {picture}));
    ASSERT_TRUE(waitUntil([&] { return vm.sections().size() == 1; }));
    EXPECT_TRUE(waitUntil([&] { return vm.scanSummary() == QStringLiteral("有效关联图片 1 张"); }))
        << vm.scanSummary().toStdString();

    await(service.setRecordImages(QStringLiteral("remove-elsewhere"), QStringLiteral("A"), {}));
    ASSERT_TRUE(waitUntil([&] { return vm.sections().isEmpty(); }));
    // The file stays: it is an orphan now.
    EXPECT_TRUE(waitUntil([&] {
        return vm.scanSummary().startsWith(QStringLiteral("有效关联图片 0 张 · 无用缓存 1 个"));
    })) << vm.scanSummary().toStdString();
}

} // namespace
} // namespace zm::test
