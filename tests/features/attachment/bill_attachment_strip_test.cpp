// The bill-image strip over a real database file, a real attachments
// directory and the file access with a scripted open dialog: the picks (a
// picture stored under its content's name, the same picture again, a
// dismissed dialog, an empty, an unreadable and an oversized file, a tenth
// image), the editor's list changed only through the callback, the pins of
// the shown names and their release, the detail's stored list (one that
// does not parse shows nothing) and its direct write, also on a record
// deleted meanwhile.
#include "data/attachment/bill_attachment_service.h"
#include "data/db/connection.h"
#include "data/db/database.h"
#include "features/attachment/attachment_providers.h"
#include "features/attachment/bill_attachment_strip_notifier.h"
#include "features/backup/backup_public.h"
#include "features/framework/provider_container.h"
#include "features/framework/screen_inputs.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"
#include "support/scripted_chooser.h"
#include "support/test_support.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace zm::test {
using namespace zm::attachment;
namespace {

// Runs the image strip's notifier over a temporary folder that holds both the database and the
// attachments directory, with scripted answers in place of the open dialog. In delegated mode the
// notifier proposes a new list through a signal and goes on showing the old one until setImages is
// called; given a record id instead, it reads the stored list and writes removals itself. The
// fixture puts the directory and the file access into the container's state before a strip is
// attached. Pinned names are kept by the service and not by the container, so they have to be
// released by the strip itself.
QCoro::Task<QString> stripDirectory(QString path) { co_return path; }

// Different colours encode to different bytes and so get different stored names, while one result
// used twice stands for the same picture.
QByteArray pictureBytes(QColor colour)
{
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class BillAttachmentStripTest : public ::testing::Test {
protected:
    BillAttachmentStripTest()
    {
        QDir().mkpath(attachments);
        fw::ScreenInputs::injectDatabase(&container, database);
        // A local copy, so the lambda kept in the container owns its string and does not refer
        // back to the fixture.
        const QString path = attachments;
        container.setState(backupAttachmentsDirectoryOverrideProvider,
                           zm::BackupDirectoryOverride([path] { return stripDirectory(path); }));
        // The fixture keeps its own pointer to the chooser, so a test can change the answers after
        // the file access has been built.
        container.setState(backupFileAccessProvider, std::make_shared<files::FileAccess>(chooser));
    }
    ~BillAttachmentStripTest() override
    {
        // Work still running may use the database, so it must end before the close.
        waitUntil([&] { return container.isIdle(); });
        await(database->close());
    }
    // Leaves the file outside the attachments directory, as a picture the user would choose. The
    // file is closed, and so flushed, when the function returns.
    QString writeSource(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.file(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Puts bytes into the attachments directory without the strip or the dialog and returns the
    // stored name.
    QString store(const QByteArray& bytes) { return BillAttachmentService::saveImageBytesIn(attachments, bytes, {}); }
    // Deletes the record through a connection of its own: the application
    // gets no change notice.
    void deleteBehindTheApplication(const QString& id)
    {
        sqlite3* db = nullptr;
        // Opened without the create flag, so a wrong path fails here and does not leave a new
        // empty database behind.
        ASSERT_EQ(sqlite3_open_v2(dir.file(QStringLiteral("strip.sqlite")).toUtf8().constData(), &db,
                                  SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        // The application's connection may hold a lock for a moment; SQLite then retries for up to
        // 2000 ms before it reports busy.
        sqlite3_busy_timeout(db, 2000);
        const QByteArray sql = QStringLiteral("DELETE FROM record WHERE record_id = '%1'").arg(id).toUtf8();
        EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    // Tells two cases apart: "-" means there is no such record, an empty string means the record
    // has no images.
    QString imagesOf(const QString& id)
    {
        return await(database->read([id](db::Connection& c) {
            const std::vector<db::ResultRow> rows =
                c.select(QStringLiteral("SELECT coalesce(images, '') AS i FROM record WHERE record_id = ?1"), {id});
            return rows.empty() ? QStringLiteral("-") : rows.front().textValue(u"i").value_or(QString());
        }));
    }
    // An editor-mode strip: the lists it hands on land in `changes`, its
    // messages in `messages`.
    std::unique_ptr<BillAttachmentStripNotifier> editorStrip(const QStringList& images)
    {
        auto strip = std::make_unique<BillAttachmentStripNotifier>();
        // Mode and list are set before the container, so the strip starts as an editor's strip and
        // does not first look for a stored record.
        strip->setDelegated(true);
        strip->setImages(images);
        strip->setContainer(&container);
        QObject::connect(strip.get(), &BillAttachmentStripNotifier::changeRequested,
                         [this](const QStringList& l) { changes << l; });
        QObject::connect(strip.get(), &BillAttachmentStripNotifier::message,
                         [this](const QString& m) { messages << m; });
        return strip;
    }
    // The task ends after the file has been handled, so the signals can be checked next; whatever
    // the outcome, the strip must not stay busy.
    void pick(BillAttachmentStripNotifier& strip)
    {
        await(strip.pickAndAddTask());
        EXPECT_FALSE(strip.busy());
    }

    ScopedTimeZone zone{"Asia/Shanghai"};
    TempDir dir;
    // Needs `dir` above it; the constructor then creates the directory under this path.
    QString attachments = dir.file(QStringLiteral("attachments"));
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("strip.sqlite")));
    std::shared_ptr<ScriptedOpenChooser> chooser = std::make_shared<ScriptedOpenChooser>();
    fw::ProviderContainer container;
    QList<QStringList> changes;
    QStringList messages;
};

TEST_F(BillAttachmentStripTest, APickedPictureIsStoredUnderItsContentAndHandedToTheEditor)
{
    const QByteArray png = pictureBytes(Qt::red);
    chooser->answers = {writeSource(QStringLiteral("receipt.png"), png)};
    auto strip = editorStrip({});
    EXPECT_EQ(strip->headerText(), QStringLiteral("图片附件（0/9）"));
    pick(*strip);
    // The name is "img_", the first 24 hex digits of the content's SHA-256 (12 of its 32 bytes)
    // and the extension. The chosen file's own name, receipt, plays no part.
    const QString expected = QStringLiteral("img_")
        + QString::fromLatin1(QCryptographicHash::hash(png, QCryptographicHash::Sha256).toHex().left(24))
        + QStringLiteral(".png");
    ASSERT_EQ(changes, (QList<QStringList>{{expected}}));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(QFile::exists(QDir(attachments).filePath(expected)));
    // The open dialog offers the picture types only.
    ASSERT_EQ(chooser->asked.size(), 1);
    EXPECT_EQ(chooser->asked.front()->extensions, (QStringList{"jpg", "jpeg", "png", "webp", "gif", "bmp", "heic"}));
    // The editor's list is what the strip shows; nothing was written.
    EXPECT_TRUE(strip->shownImages().isEmpty());
    // Plays the editor's part: it hands the proposed list back, and from then on the strip shows
    // it.
    strip->setImages({expected});
    EXPECT_EQ(strip->shownImages(), QStringList{expected});
    EXPECT_EQ(strip->headerText(), QStringLiteral("图片附件（1/9）"));

    // The same picture again: one tile and the message.
    chooser->answers = {writeSource(QStringLiteral("again.png"), png)};
    pick(*strip);
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(messages, QStringList{QStringLiteral("该图片已在当前账单中")});

    // A removal goes to the callback only.
    strip->removeImage(expected);
    // The proposal is an empty list, while the strip still shows the picture because nobody has
    // handed the new list back.
    EXPECT_EQ(changes.last(), QStringList());
    EXPECT_EQ(strip->shownImages(), QStringList{expected});
}

TEST_F(BillAttachmentStripTest, PicksThatFailShowTheirMessageAndChangeNothing)
{
    const QString oversized = dir.file(QStringLiteral("film.png"));
    {
        QFile f(oversized);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte above the limit, the smallest size that must be refused.
        ASSERT_TRUE(f.resize(kMaxAttachmentBytes + 1)); // sparse: refused by its size
    }
    struct Case {
        const char* what;
        std::optional<QString> answer;
        QStringList expected; // the messages
    };
    const Case cases[] = {
        {"dismissed", std::nullopt, {}},
        {"empty", writeSource(QStringLiteral("empty.png"), QByteArray()), {QStringLiteral("图片内容不能为空")}},
        {"unreadable", dir.file(QStringLiteral("absent.png")), {QStringLiteral("无法读取所选文件")}},
        {"a directory", dir.path(), {QStringLiteral("无法读取所选文件")}},
        {"oversized", oversized, {QStringLiteral("单张图片大小不能超过 20 MB")}},
    };
    for (const Case& c : cases) {
        // Both lists belong to the fixture, so without clearing them a case would see the signals
        // of the one before.
        messages.clear();
        changes.clear();
        chooser->answers = {c.answer};
        auto strip = editorStrip({});
        pick(*strip);
        EXPECT_EQ(messages, c.expected) << c.what;
        EXPECT_TRUE(changes.isEmpty()) << c.what;
        EXPECT_TRUE(strip->shownImages().isEmpty()) << c.what;
    }
    // Checked once after the loop: none of the refused picks left a file behind.
    EXPECT_EQ(QDir(attachments).entryList(QDir::Files), QStringList());
}

TEST_F(BillAttachmentStripTest, NineImagesLeaveNoAddTileAndATenthIsRefusedBeforeThePick)
{
    QStringList nine;
    for (int i = 0; i < 9; ++i)
        nine << store(QByteArray("picture ") + QByteArray::number(i));
    auto strip = editorStrip(nine);
    EXPECT_EQ(strip->headerText(), QStringLiteral("图片附件（9/9）"));
    EXPECT_FALSE(strip->canAdd());
    // Called although canAdd() is false: the notifier refuses by itself and does not rely on a
    // hidden tile. The empty `asked` shows that the dialog was not opened.
    pick(*strip);
    EXPECT_EQ(messages, QStringList{QStringLiteral("单笔账单最多添加 9 张图片")});
    EXPECT_TRUE(chooser->asked.isEmpty());
    strip->setReadOnly(true);
    EXPECT_FALSE(strip->removable());
    // In read-only mode a removal proposes nothing, even when it is called directly.
    strip->removeImage(nine.front());
    EXPECT_TRUE(changes.isEmpty());
}

TEST_F(BillAttachmentStripTest, PinnedShownNamesFollowTheListAndAreReleasedWhenTheStripGoes)
{
    const QString a = store("a"), b = store("b"), c = store("c");
    const auto pinned = [] { return BillAttachmentService::pinnedDraftFileNames(); };
    {
        auto strip = editorStrip({a, b});
        strip->setPinDraft(true);
        EXPECT_EQ(strip->pinnedNames(), (QSet<QString>{a, b}));
        // The first call adds c and the second drops b, so the pins must both gain and lose a
        // name: {a, b}, {a, b, c}, {a, c}.
        strip->setImages({a, b, c});
        strip->setImages({a, c});
        EXPECT_EQ(strip->pinnedNames(), (QSet<QString>{a, c}));
        EXPECT_EQ(pinned(), (QSet<QString>{a, c}));
        // Without a callback (the detail) nothing stays pinned.
        strip->setDelegated(false);
        EXPECT_TRUE(strip->pinnedNames().isEmpty());
        // Going back to delegated mode pins the shown names again without a new setImages call.
        strip->setDelegated(true);
        EXPECT_EQ(pinned(), (QSet<QString>{a, c}));
    }
    // Pinned once each: one release each frees them all.
    EXPECT_TRUE(pinned().isEmpty());
}

TEST_F(BillAttachmentStripTest, TheDetailShowsTheStoredListAndWritesItAtOnce)
{
    const QString p1 = store(pictureBytes(Qt::red)), p2 = store(pictureBytes(Qt::blue));
    buildLedger(database, [&](LedgerBuilder& b) {
        const qint64 cash = b.account(QStringLiteral("现金"));
        b.expense(cash, 1250, localMs(2024, 3, 5, 9), {.id = QStringLiteral("A")});
        b.expense(cash, 300, localMs(2024, 3, 6, 9), {.id = QStringLiteral("bad")});
        // Written straight into the column: record A gets two names joined by a comma, and the
        // other one a lone bracket that is no valid list.
        b.connection().execute(QStringLiteral("UPDATE record SET images = ?1 WHERE record_id = 'A'"), {p1 + "," + p2});
        b.connection().execute(QStringLiteral("UPDATE record SET images = '[' WHERE record_id = 'bad'"));
    });

    BillAttachmentStripNotifier broken;
    broken.setRecordId(QStringLiteral("bad"));
    broken.setReadOnly(true);
    broken.setContainer(&container);
    waitUntil([&] { return container.isIdle(); });
    EXPECT_TRUE(broken.shownImages().isEmpty());
    EXPECT_EQ(broken.headerText(), QStringLiteral("图片附件（0/9）"));
    EXPECT_FALSE(broken.canAdd());

    BillAttachmentStripNotifier strip;
    strip.setRecordId(QStringLiteral("A"));
    // Pinning is asked for, but this strip is not delegated, so the set of pinned names stays
    // empty below.
    strip.setPinDraft(true);
    strip.setContainer(&container);
    QStringList shown;
    QObject::connect(&strip, &BillAttachmentStripNotifier::message, [&](const QString& m) { shown << m; });
    // Compares the order too: the names are shown as they stand in the column.
    ASSERT_TRUE(waitUntil([&] { return strip.shownImages() == QStringList{p1, p2}; }));
    EXPECT_TRUE(strip.pinnedNames().isEmpty());

    strip.removeImage(p1);
    // Both conditions are needed: the write has to end, and the strip has to read the shortened
    // list back.
    ASSERT_TRUE(waitUntil([&] { return !strip.busy() && strip.shownImages() == QStringList{p2}; }));
    EXPECT_EQ(imagesOf(QStringLiteral("A")), p2);
    EXPECT_TRUE(shown.isEmpty());

    // The record deleted from another connection, unseen by the strip: the
    // write is refused and the list stays.
    deleteBehindTheApplication(QStringLiteral("A"));
    strip.removeImage(p2);
    // Waits for the message, since the refusal comes from the write and not from a check made
    // before it.
    ASSERT_TRUE(waitUntil([&] { return !strip.busy() && !shown.isEmpty(); }));
    EXPECT_EQ(shown, QStringList{QStringLiteral("账单不存在或已删除")});
    // The other connection gave no change notice and the refused write changed nothing, so the
    // strip still shows the list it read last.
    EXPECT_EQ(strip.shownImages(), QStringList{p2});
}

} // namespace
} // namespace zm::test
