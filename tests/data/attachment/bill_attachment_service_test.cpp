// Bill images: content-derived names, the size limit, unique temporary files,
// path checks, draft pins, orphan scans and cleanups (links never followed),
// the record image command and the toolbar document.
#include "data/db/database.h"
#include "data/ledger/ledger_fixture.h"
#include "data/attachment/bill_attachment_service.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace zm::test {
using namespace zm::attachment;
namespace {

// Adds an attachment directory to the ledger fixture. The directory lies inside the fixture's
// temporary one and is made by writeFile() on first use or by the service when it saves.
class BillAttachmentTest : public LedgerFixture {
protected:
    QString attachments = dir.file(QStringLiteral("attachments"));

    // The assertion inside leaves this helper but not the calling test, which then goes on without
    // the file.
    void writeFile(const QString& name, const QByteArray& bytes)
    {
        QDir().mkpath(attachments);
        QFile f(QDir(attachments).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    bool exists(const QString& name) { return QFileInfo::exists(QDir(attachments).filePath(name)); }
    // Hidden and system entries are listed too, so a leftover temporary file with a leading dot
    // would show up in the comparisons.
    QStringList files() { return QDir(attachments).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name); }
    // Sets the column directly, past the image command, so the value is stored without that
    // command's normalising or its limit.
    void referenceFrom(const QString& recordId, const QString& images)
    {
        conn.execute(QStringLiteral("UPDATE record SET images = ?1 WHERE record_id = ?2"), {images, recordId});
    }
};

// The length is given because the text contains zero bytes; without it the array would end after
// "RIFF".
QByteArray webpBytes() { return QByteArray("RIFF\0\0\0\0WEBP", 12); }

TEST_F(BillAttachmentTest, BytesAreStoredOnceUnderTheirDigestWithTheDetectedExtension)
{
    const QByteArray bytes = webpBytes();
    // The name is "img_", the first 24 hex digits of the SHA-256 digest (12 of its 32 bytes) and
    // the extension.
    const QString expected = QStringLiteral("img_")
        + QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(24))
        + QStringLiteral(".webp");
    // The bytes are recognised as WebP, so the ".tiff" of the given name has no influence. Saving
    // again without a name gives the same name and leaves one file.
    EXPECT_EQ(BillAttachmentService::saveImageBytesIn(attachments, bytes, QStringLiteral("a.tiff")), expected);
    EXPECT_EQ(BillAttachmentService::saveImageBytesIn(attachments, bytes, std::nullopt), expected);
    EXPECT_EQ(files(), QStringList{expected});

    struct Case {
        QByteArray bytes;
        std::optional<QString> name;
        const char* extension;
    };
    // The leading bytes decide first, which is why JPEG bytes named x.png become ".jpg".
    // Unrecognised bytes take the extension of the given name if it is an accepted one, as with
    // HEIC, and otherwise fall back to ".jpg", as with tiff or no name.
    const std::vector<Case> cases{
        {QByteArray("\x89PNG\r\n\x1a\n", 8), std::nullopt, ".png"},
        {QByteArray("\xFF\xD8\xFF", 3), QStringLiteral("x.png"), ".jpg"},
        {QByteArray("GIF89a"), std::nullopt, ".gif"},
        {QByteArray("plain"), QStringLiteral("photo.HEIC"), ".heic"},
        {QByteArray("plain2"), QStringLiteral("scan.tiff"), ".jpg"},
        {QByteArray("plain3"), std::nullopt, ".jpg"},
        {QByteArray("\x89PNG", 4), std::nullopt, ".jpg"}, // too short for a PNG
    };
    for (const Case& c : cases)
        EXPECT_TRUE(BillAttachmentService::attachmentFileNameFor(c.bytes, c.name).endsWith(QLatin1String(c.extension)))
            << c.extension;
}

TEST_F(BillAttachmentTest, TwentyMebibytesAreAcceptedAndOneByteMoreIsRefused)
{
    // 20 * 1024 * 1024 bytes, the largest accepted size.
    const QByteArray limit(20971520, 'x');
    // "img_" has 4 characters, the digest part 24 and the fallback ".jpg" 4, so 32 in all.
    EXPECT_EQ(BillAttachmentService::attachmentFileNameFor(limit, std::nullopt).size(), 4 + 24 + 4);
    EXPECT_FAILURE(BillAttachmentService::saveImageBytesIn(attachments, limit + 'y', std::nullopt), validation,
                   "单张图片大小不能超过 20 MB");
    EXPECT_FAILURE(BillAttachmentService::saveImageBytesIn(attachments, QByteArray(), std::nullopt), validation,
                   "图片内容不能为空");
    // Both refusals must come before anything is written to the directory.
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(BillAttachmentTest, ConcurrentSavesOfTheSameBytesBothSucceedAndLeaveNoTemporaryFile)
{
    const QByteArray bytes(256 * 1024, 'z');
    QString first;
    QString second;
    // Both threads aim at the same final name, since the name depends on the bytes alone. Each
    // writes its own result string, and these are read after both joins.
    std::thread a([&] { first = BillAttachmentService::saveImageBytesIn(attachments, bytes, std::nullopt); });
    std::thread b([&] { second = BillAttachmentService::saveImageBytesIn(attachments, bytes, std::nullopt); });
    a.join();
    b.join();
    EXPECT_EQ(first, second);
    EXPECT_EQ(files(), QStringList{first});
}

TEST_F(BillAttachmentTest, ResolvingStaysInsideTheDirectoryAndPinsCount)
{
    // The calls in this test work on the directory and the static pins, so the service gets no
    // database.
    BillAttachmentService service(nullptr, [this] { return attachments; });
    // The leading space is trimmed before the path is built.
    EXPECT_EQ(service.resolveAttachmentFile(QStringLiteral(" a.jpg")),
              QDir(attachments).filePath(QStringLiteral("a.jpg")));
    const Failure f = failureOf([&] { service.resolveAttachmentFile(QStringLiteral("../a.jpg")); });
    EXPECT_EQ(f.code(), FailureCode::validation);
    EXPECT_EQ(await(service.readAttachmentBytes(QStringLiteral("none.jpg"))), std::nullopt);
    writeFile(QStringLiteral("b.jpg"), "bytes");
    EXPECT_EQ(await(service.readAttachmentBytes(QStringLiteral("b.jpg"))), QByteArray("bytes"));
    // The head: at most the limit, the whole of a shorter file, none for a
    // missing file or a link, and the name's validation on the caller's side.
    EXPECT_EQ(await(service.readAttachmentHead(QStringLiteral("b.jpg"), 3)), QByteArray("byt"));
    EXPECT_EQ(await(service.readAttachmentHead(QStringLiteral("b.jpg"), 4096)), QByteArray("bytes"));
    EXPECT_EQ(await(service.readAttachmentHead(QStringLiteral("none.jpg"), 4096)), std::nullopt);
    // The link points to an ordinary file in the same directory, so the missing answer below is
    // due to the link itself and not to where it leads.
    ASSERT_TRUE(QFile::link(QDir(attachments).filePath(QStringLiteral("b.jpg")),
                            QDir(attachments).filePath(QStringLiteral("l.jpg"))));
    EXPECT_EQ(await(service.readAttachmentHead(QStringLiteral("l.jpg"), 4096)), std::nullopt);
    EXPECT_EQ(failureOf([&] { await(service.readAttachmentHead(QStringLiteral("../b.jpg"), 4096)); }).code(),
              FailureCode::validation);
    // An inspection of the head: the same bytes (none for a missing file),
    // judged on a pool thread; what the judge throws reaches the caller.
    QThread* const caller = QThread::currentThread();
    // If it ran on the calling thread, the judge would return a marker text that matches neither
    // expected value, so the comparisons below also check the thread.
    const std::function<QString(const std::optional<QByteArray>&)> judge =
        [caller](const std::optional<QByteArray>& h) {
            if (QThread::currentThread() == caller)
                return QStringLiteral("on the caller's thread");
            return h ? QString::fromLatin1(*h) : QStringLiteral("none");
        };
    EXPECT_EQ(await(service.inspectAttachmentHead(QStringLiteral("b.jpg"), 3, judge)), QStringLiteral("byt"));
    EXPECT_EQ(await(service.inspectAttachmentHead(QStringLiteral("none.jpg"), 3, judge)), QStringLiteral("none"));
    // Returns int where the other judge returns QString, as the inspection's result type follows
    // the judge. It throws on the pool thread, and the same failure message has to arrive here.
    const std::function<int(const std::optional<QByteArray>&)> refuse = [](const std::optional<QByteArray>&) -> int {
        throw Failure(FailureCode::validation, QStringLiteral("refused"));
    };
    EXPECT_EQ(failureOf([&] { await(service.inspectAttachmentHead(QStringLiteral("b.jpg"), 3, refuse)); }).message(),
              QStringLiteral("refused"));
    EXPECT_EQ(failureOf([&] { await(service.inspectAttachmentHead(QStringLiteral("../b.jpg"), 3, judge)); }).code(),
              FailureCode::validation);

    BillAttachmentService::pinDraftAttachment(QStringLiteral("p.jpg"));
    // The padded name counts as a second pin of p.jpg. The count goes to 2, and the next unpin
    // leaves 1, so the file is still pinned.
    BillAttachmentService::pinDraftAttachment(QStringLiteral(" p.jpg "));
    BillAttachmentService::unpinDraftAttachment(QStringLiteral("p.jpg"));
    EXPECT_TRUE(BillAttachmentService::pinnedDraftFileNames().contains(QStringLiteral("p.jpg")));
    BillAttachmentService::unpinDraftAttachment(QStringLiteral("p.jpg"));
    // One unpin more than there were pins must have no effect.
    BillAttachmentService::unpinDraftAttachment(QStringLiteral("p.jpg"));
    // A name with a path separator and a blank name are passed over without a failure and leave no
    // pin.
    BillAttachmentService::pinDraftAttachment(QStringLiteral("a/b.jpg"));
    BillAttachmentService::pinDraftAttachment(QStringLiteral("  "));
    // Pins are static and so shared by the tests of one process; a pin left behind could hide an
    // orphan in another test.
    EXPECT_TRUE(BillAttachmentService::pinnedDraftFileNames().isEmpty());
}

TEST_F(BillAttachmentTest, ScanFindsTheOneOrphanAndCleanupDeletesExactlyItOnce)
{
    const qint64 x = addAccount(QStringLiteral("X"), 0);
    const QString r = save(expense(100, x));
    referenceFrom(r, QStringLiteral("ref.jpg,missing.jpg"));
    // The name with a slash makes the whole value unreadable, yet kept.jpg beside it must still
    // count as referenced and survive the cleanup.
    conn.execute(
        QStringLiteral("INSERT INTO record (record_id, type, money_minor, record_time, account_book_id, images) "
                       "VALUES ('bad', 0, 0, 0, 1, 'kept.jpg,a/b.jpg')"));
    writeFile(QStringLiteral("ref.jpg"), "1");
    // The one file that nothing references, pins or excludes; its five bytes are the expected
    // orphan size.
    writeFile(QStringLiteral("orphan.jpg"), "12345");
    writeFile(QStringLiteral("pinned.jpg"), "1");
    writeFile(QStringLiteral("kept.jpg"), "1");
    // The temporary extension is recognised in upper case too, so this is no orphan.
    writeFile(QStringLiteral("y.TMP"), "1");
    QDir(attachments).mkdir(QStringLiteral("sub"));
    // A link to a file outside the directory, and a link inside it.
    const QString target = dir.file(QStringLiteral("precious.jpg"));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("precious");
    }
    // Were the link followed, the cleanup could reach a file outside the directory. It must be
    // neither reported nor removed.
    ASSERT_TRUE(QFile::link(target, QDir(attachments).filePath(QStringLiteral("link.jpg"))));
    BillAttachmentService::pinDraftAttachment(QStringLiteral("pinned.jpg"));

    const OrphanAttachmentScan scan = BillAttachmentService::scanOrphanAttachmentsIn(conn, attachments);
    EXPECT_EQ(scan.orphanFileNames, QStringList{QStringLiteral("orphan.jpg")});
    EXPECT_EQ(scan.orphanBytes, 5);
    // ref.jpg and missing.jpg, then the raw pieces of the unreadable value.
    EXPECT_EQ(scan.referencedCount, 4);
    // The list is sorted and holds the referenced names without a file; ref.jpg and kept.jpg exist
    // and are absent from it.
    EXPECT_EQ(scan.missingReferencedNames, (QStringList{QStringLiteral("a/b.jpg"), QStringLiteral("missing.jpg")}));

    // Journalled under the id "c1", which is used again below.
    const OrphanCleanupResult result = OrphanCleanupResult::fromJson(mapResultOf(runCommandIn(
        conn, kNow, QStringLiteral("c1"), BillAttachmentService::cleanupOrphanAttachmentsCommand(attachments))));
    EXPECT_EQ(result.deletedFileNames, QStringList{QStringLiteral("orphan.jpg")});
    EXPECT_EQ(result.freedBytes, 5);
    // A new orphan appears between two runs with the same id. The second run must return the
    // stored result without working again, so this file stays.
    writeFile(QStringLiteral("later.jpg"), "1");
    EXPECT_EQ(
        OrphanCleanupResult::fromJson(mapResultOf(runCommandIn(
            conn, kNow, QStringLiteral("c1"), BillAttachmentService::cleanupOrphanAttachmentsCommand(attachments)))),
        result);
    EXPECT_TRUE(exists(QStringLiteral("later.jpg")));
    EXPECT_TRUE(exists(QStringLiteral("pinned.jpg")));
    EXPECT_TRUE(exists(QStringLiteral("y.TMP")));
    EXPECT_TRUE(QFileInfo(QDir(attachments).filePath(QStringLiteral("link.jpg"))).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(target));
    // Without its pin this file may be deleted, so the call below counts two: later.jpg and
    // pinned.jpg. The padded repeat of later.jpg adds nothing to the count.
    BillAttachmentService::unpinDraftAttachment(QStringLiteral("pinned.jpg"));

    // Deleting named files spares referenced ones, links, bad names and directories.
    EXPECT_EQ(BillAttachmentService::deleteUnreferencedAttachmentFilesIn(
                  conn, attachments,
                  {QStringLiteral("ref.jpg"), QStringLiteral("link.jpg"), QStringLiteral("../precious.jpg"),
                   QStringLiteral("sub"), QStringLiteral("later.jpg"), QStringLiteral(" later.jpg"),
                   QStringLiteral("pinned.jpg"), QStringLiteral("none.jpg")}),
              2);
    EXPECT_TRUE(exists(QStringLiteral("ref.jpg")));
    EXPECT_FALSE(exists(QStringLiteral("later.jpg")));
    EXPECT_FALSE(exists(QStringLiteral("pinned.jpg")));
    // Both "../precious.jpg" and link.jpg lead to this file, and neither may have removed it.
    EXPECT_TRUE(QFileInfo::exists(target));
}

TEST_F(BillAttachmentTest, ScansAndCleanupsSkipEntriesTheyCannotNameOrThatAreNoPlainFiles)
{
    writeFile(QStringLiteral("b.png"), "123");
    // A leading dot does not exclude a file. With its one byte and the three of b.png the orphans
    // come to 4 bytes.
    writeFile(QStringLiteral(".a.png"), "1");
    writeFile(QStringLiteral("c.tmp"), "1");
    writeFile(QStringLiteral("img.JPG.Tmp"), "1");
    // A name whose bytes are not UTF-8: no path made of text reaches it.
    const QByteArray undecodable = QFile::encodeName(attachments) + "/bad\xFF.png";
    {
        // Opened through the system call with raw bytes, because a QString could not carry this
        // name unchanged. O_EXCL makes sure that the file is new.
        const int fd = ::open(undecodable.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        // These five bytes would raise the orphan total from 4 to 9 if the scan counted the file.
        ASSERT_EQ(::write(fd, "12345", 5), 5);
        ::close(fd);
    }
    ASSERT_TRUE(QDir(attachments).mkdir(QStringLiteral("d.png")));
    // The three links cover a directory, a target that does not exist and an ordinary file, and
    // none of them counts as an orphan.
    ASSERT_TRUE(QFile::link(QDir(attachments).filePath(QStringLiteral("d.png")),
                            QDir(attachments).filePath(QStringLiteral("e.png"))));
    ASSERT_TRUE(QFile::link(QDir(attachments).filePath(QStringLiteral("gone.png")),
                            QDir(attachments).filePath(QStringLiteral("f.png"))));
    ASSERT_TRUE(QFile::link(QDir(attachments).filePath(QStringLiteral("b.png")),
                            QDir(attachments).filePath(QStringLiteral("g.png"))));

    const OrphanAttachmentScan scan = BillAttachmentService::scanOrphanAttachmentsIn(conn, attachments);
    EXPECT_EQ(scan.orphanFileNames, (QStringList{QStringLiteral(".a.png"), QStringLiteral("b.png")}));
    EXPECT_EQ(scan.orphanBytes, 4);
    EXPECT_EQ(scan.referencedCount, 0);

    const OrphanCleanupResult result = OrphanCleanupResult::fromJson(mapResultOf(runCommandIn(
        conn, kNow, QStringLiteral("c1"), BillAttachmentService::cleanupOrphanAttachmentsCommand(attachments))));
    EXPECT_EQ(result.deletedFileNames, (QStringList{QStringLiteral(".a.png"), QStringLiteral("b.png")}));
    EXPECT_EQ(result.freedBytes, 4);
    EXPECT_TRUE(exists(QStringLiteral("c.tmp")));
    EXPECT_TRUE(exists(QStringLiteral("img.JPG.Tmp")));
    // Checked with the raw bytes again, for the same reason as at its creation.
    EXPECT_EQ(::access(undecodable.constData(), F_OK), 0);
    // isSymLink() looks at the link itself. An existence check follows links and would fail for
    // f.png, and for g.png now that b.png is deleted.
    for (const char* link : {"e.png", "f.png", "g.png"})
        EXPECT_TRUE(QFileInfo(QDir(attachments).filePath(QLatin1String(link))).isSymLink()) << link;
    EXPECT_TRUE(QFileInfo(QDir(attachments).filePath(QStringLiteral("d.png"))).isDir());

    // A missing directory scans as empty.
    EXPECT_EQ(BillAttachmentService::scanOrphanAttachmentsIn(conn, dir.file(QStringLiteral("none"))),
              OrphanAttachmentScan{});
}

TEST_F(BillAttachmentTest, RecordImagesAreNormalisedAndJournalled)
{
    const qint64 x = addAccount(QStringLiteral("X"), 0);
    const QString r = save(expense(100, x));
    // After trimming, the first two names are equal and are kept once, in the place of the first.
    const QStringList names{QStringLiteral(" a.jpg"), QStringLiteral("a.jpg"), QStringLiteral("b.png")};
    const QStringList stored{QStringLiteral("a.jpg"), QStringLiteral("b.png")};
    EXPECT_EQ(BillAttachmentService::storedImageNamesOf(runCommandIn(
                  conn, kNow, QStringLiteral("i1"), BillAttachmentService::setRecordImagesCommand(r, names))),
              stored);
    EXPECT_EQ(record(r)->images, QStringLiteral("a.jpg,b.png"));
    // The same id with the same content is a repeat and returns the stored names.
    EXPECT_EQ(BillAttachmentService::storedImageNamesOf(runCommandIn(
                  conn, kNow, QStringLiteral("i1"), BillAttachmentService::setRecordImagesCommand(r, names))),
              stored);
    // The same id with other content is refused, so an id cannot stand for two different changes.
    EXPECT_FAILURE(BillAttachmentService::storedImageNamesOf(runCommandIn(
                       conn, kNow, QStringLiteral("i1"), BillAttachmentService::setRecordImagesCommand(r, {}))),
                   conflict, "同一提交标识的内容发生变化");
    EXPECT_TRUE(
        BillAttachmentService::storedImageNamesOf(
            runCommandIn(conn, kNow, QStringLiteral("i2"), BillAttachmentService::setRecordImagesCommand(r, {})))
            .isEmpty());
    // An empty list leaves the column null and not an empty text.
    EXPECT_FALSE(record(r)->images.has_value());
    EXPECT_FAILURE(BillAttachmentService::storedImageNamesOf(
                       runCommandIn(conn, kNow, QStringLiteral("i3"),
                                    BillAttachmentService::setRecordImagesCommand(QStringLiteral("gone"), stored))),
                   conflict, "账单不存在或已删除");
    // Counted just before the refused command, which must not leave an entry of its own.
    const int journal = count(QStringLiteral("zm_write_command"));
    QStringList ten;
    // Ten different names, one above the limit of nine. Equal names would be merged first and
    // might stay below it.
    for (int i = 0; i < 10; ++i)
        ten << QStringLiteral("p%1.jpg").arg(i);
    EXPECT_FAILURE(BillAttachmentService::storedImageNamesOf(runCommandIn(
                       conn, kNow, QStringLiteral("i4"), BillAttachmentService::setRecordImagesCommand(r, ten))),
                   validation, "单笔账单最多添加 9 张图片");
    EXPECT_EQ(count(QStringLiteral("zm_write_command")), journal);
}

TEST(BillAttachmentAwaited, CleanupToolbarAndDeletionRunThroughTheDatabase)
{
    TempDir dir;
    const QString attachments = dir.file(QStringLiteral("att"));
    auto database =
        db::openDatabaseFile(dir.file(QStringLiteral("a.sqlite")), db::DatabaseOptions{[] { return kNow; }, {}});
    // The directory is handed over as a function, so the service asks for the path instead of
    // holding it.
    BillAttachmentService service(database, [attachments] { return attachments; });
    const QString name = await(service.saveImageBytes(webpBytes(), QStringLiteral("a.tiff")));
    // No record refers to the saved image yet, so it is an orphan at once.
    EXPECT_EQ(await(service.scanOrphanAttachments()).orphanFileNames, QStringList{name});
    // The name leading out of the directory is skipped, not refused, and one file is deleted.
    EXPECT_EQ(await(service.deleteUnreferencedAttachmentFiles({name, QStringLiteral("../x")})), 1);
    // The folder is empty by now, so the result equals a default one: no names and no bytes.
    EXPECT_EQ(await(service.cleanupOrphanAttachments(QStringLiteral("c"))), OrphanCleanupResult{});

    // With nothing saved yet, reading gives the defaults.
    EXPECT_EQ(await(service.getDiyToolbarConfig()), entry::DiyToolbarConfig::defaults());
    const entry::DiyToolbarConfig changed = entry::DiyToolbarConfig::defaults().copyWithDefaultAccount(true, 7);
    EXPECT_EQ(await(service.saveDiyToolbarConfig(QStringLiteral("t"), changed)), changed);
    // A repeat under the same id returns the same document instead of a conflict.
    EXPECT_EQ(await(service.saveDiyToolbarConfig(QStringLiteral("t"), changed)), changed);
    EXPECT_EQ(await(service.getDiyToolbarConfig()), changed);
    await(database->close());
}

TEST(BillAttachmentAwaited, TheScanReadsTheFolderBesideTheReferencesWithTheSameResultAndFailsOnAClosedDatabase)
{
    TempDir dir;
    const QString attachments = dir.file(QStringLiteral("att"));
    auto database =
        db::openDatabaseFile(dir.file(QStringLiteral("a.sqlite")), db::DatabaseOptions{[] { return kNow; }, {}});
    BillAttachmentService service(database, [attachments] { return attachments; });
    await(database->write([](db::Connection& c) {
        c.execute(
            QStringLiteral("INSERT INTO record (record_id, type, money_minor, record_time, account_book_id, images) "
                           "VALUES ('r', 0, 0, 0, 1, 'a.png,missing.png')"));
    }));
    QDir().mkpath(attachments);
    // a.png is referenced, p.png gets pinned and x.TMP is temporary, which leaves o.png with 3
    // bytes as the single orphan.
    for (const auto& [name, bytes] : {std::pair{"a.png", "1"}, {"o.png", "123"}, {"p.png", "1"}, {"x.TMP", "1"}}) {
        QFile f(QDir(attachments).filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    BillAttachmentService::pinDraftAttachment(QStringLiteral("p.png"));

    const OrphanAttachmentScan scan = await(service.scanOrphanAttachments());
    EXPECT_EQ(scan.orphanFileNames, QStringList{QStringLiteral("o.png")});
    EXPECT_EQ(scan.orphanBytes, 3);
    EXPECT_EQ(scan.referencedCount, 2);
    EXPECT_EQ(scan.missingReferencedNames, QStringList{QStringLiteral("missing.png")});
    // The awaited scan must equal the direct one on a connection. This comes before the unpinning,
    // since p.png would otherwise be an orphan in the second scan alone.
    EXPECT_EQ(scan, await(database->read([attachments](db::Connection& c) {
                  return BillAttachmentService::scanOrphanAttachmentsIn(c, attachments);
              })));
    BillAttachmentService::unpinDraftAttachment(QStringLiteral("p.png"));

    await(database->close());
    // Without the database there are no references to compare with, and each file would look like
    // an orphan, so the scan has to fail instead of giving a result.
    EXPECT_THROW(await(service.scanOrphanAttachments()), ProgrammingError);
}

// Awaits a save and notes, the moment it is back, that it ended and on
// which thread it resumed.
QCoro::Task<QString> saveAndNote(BillAttachmentService* service, QByteArray bytes, bool* inFlight, QThread** resumedOn)
{
    // The bytes are a by-value parameter, so the coroutine keeps its own copy across the
    // suspension. The pointers are not owned and have to outlive the task.
    QString name = co_await service->saveImageBytes(bytes, QStringLiteral("big.webp"));
    *inFlight = false;
    *resumedOn = QThread::currentThread();
    co_return name;
}

TEST(BillAttachmentAwaited, AMaximalSaveRunsOffTheEventLoopAndResumesOnIt)
{
    TempDir dir;
    const QString attachments = dir.file(QStringLiteral("att"));
    auto database =
        db::openDatabaseFile(dir.file(QStringLiteral("a.sqlite")), db::DatabaseOptions{[] { return kNow; }, {}});
    BillAttachmentService service(database, [attachments] { return attachments; });
    QByteArray bytes(int(kMaxAttachmentBytes), '\x5a');
    // Overwrites the first 12 bytes in place, so the content is recognised as WebP while the size
    // stays exactly at the limit.
    bytes.replace(0, 12, webpBytes());

    // A timer on this thread's loop counts its ticks while the save is out.
    bool inFlight = true;
    int ticksWhileSaving = 0;
    QTimer timer;
    timer.setInterval(1);
    // Ticks that arrive after the save has come back are not counted.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (inFlight)
            ++ticksWhileSaving;
    });
    timer.start();
    QThread* resumedOn = nullptr;
    // The awaited task writes through pointers to locals of this test, which stay valid because
    // await() returns after the task has ended.
    const QString name = await(saveAndNote(&service, bytes, &inFlight, &resumedOn));
    timer.stop();

    // A save that blocked this thread would keep the timer from firing until inFlight was false
    // again, and the count would be 0.
    EXPECT_GE(ticksWhileSaving, 1) << "the event loop stood still during the save";
    EXPECT_EQ(resumedOn, QThread::currentThread());
    // The whole content must be on disk, not just a part that was written when the save came back.
    EXPECT_EQ(QFileInfo(QDir(attachments).filePath(name)).size(), kMaxAttachmentBytes);
    await(database->close());
}

} // namespace
} // namespace zm::test
