/*
 * Follows attachment files through an editing session, then checks what happens after a successful
 * save: counting remarks and pushing the widget snapshot. An image is first stored as a file and
 * then handed to the editor by name, which stages it and pins it as a draft. A save, a removal or
 * an abandoned session releases the pin, and the file is deleted when no record needs it. Some of
 * that file work runs in the background, so tests wait for it before they look at the disk.
 */
#include "features/record_editor/editor_fixture.h"

#include "data/db/tables/remark_table.h"
#include "data/attachment/bill_attachment_service.h"
#include "domain/entry/entry_preferences.h"

#include <QFileInfo>

namespace zm::test {
using namespace zm::editor;
namespace {

using editor::RecordEditorNotifier;
using editor::RecordEditorParams;

// Points the editor and the attachment service at one folder inside the fixture's directory. Pins
// are read through a static call on the service, so they can be checked even after the editor is
// gone.
class EditorImages : public EditorFixture {
protected:
    QString attachmentsDir() const { return dir.file(QStringLiteral("attachments")); }
    // Stores `bytes` as an attachment file and returns its name.
    QString storeImage(const QByteArray& bytes)
    {
        // The result is a bare file name, which is what the editor, the images column and
        // fileExists work with; the folder is added where a file is touched.
        return attachment::BillAttachmentService::saveImageBytesIn(attachmentsDir(), bytes,
                                                                   QStringLiteral("photo.png"));
    }
    bool fileExists(const QString& name) const { return QFileInfo::exists(attachmentsDir() + "/" + name); }
    std::unique_ptr<RecordEditorNotifier> openWithImages(RecordEditorParams p = {})
    {
        auto m = open(std::move(p));
        // The editor deletes files itself, so it must be given the folder that storeImage writes
        // to, before any image is added.
        m->setAttachmentDirectory(attachmentsDir());
        return m;
    }
    static void settle(RecordEditorNotifier& m)
    {
        // Removing an image and closing return before their file work is done. A timeout is
        // recorded as a failure, but the test goes on.
        EXPECT_TRUE(waitUntil([&] { return m.pendingImageWork() == 0; }));
    }
    static bool pinned(const QString& name)
    {
        return attachment::BillAttachmentService::pinnedDraftFileNames().contains(name);
    }
};

TEST_F(EditorImages, ImagesAddedInASessionArePinnedUntilSavedAndADroppedOneIsDeleted)
{
    auto m = openWithImages();
    // The strip hands the editor its new list.
    const QString kept = storeImage("receipt bytes");
    // A list set as a whole stages and pins a new name just as addImage does for a single one.
    m->setImages({kept});
    ASSERT_EQ(m->images(), QStringList{kept});
    const QString dropped = storeImage("second image");
    m->addImage(dropped);
    EXPECT_EQ(m->stagedImages(), (QStringList{kept, dropped}));
    EXPECT_TRUE(m->showImages());
    EXPECT_TRUE(pinned(kept));
    EXPECT_TRUE(pinned(dropped));

    // Refusals leave the list as it is.
    QStringList messages;
    QObject::connect(m.get(), &RecordEditorNotifier::imageMessage, [&](const QString& t) { messages << t; });
    m->addImage(kept);
    // The duplicate is answered with one message, and the earlier additions have produced none,
    // since the list holds exactly this text.
    EXPECT_EQ(messages, QStringList{QStringLiteral("该图片已在当前账单中")});

    // Dropping a staged image releases it and deletes its file.
    m->removeImage(dropped);
    settle(*m);
    EXPECT_FALSE(pinned(dropped));
    EXPECT_FALSE(fileExists(dropped));

    m->selectCategory(food);
    type(*m, {"8"});
    const QString id = save(*m);
    ASSERT_FALSE(id.isEmpty()) << m->errorMessage().toStdString();
    // Only the image still in the form reaches the record; the dropped one must not be named
    // there.
    EXPECT_EQ(records().front().images, kept);
    // The saved record now refers to the file, so the pin has done its work and the file has to
    // survive without it.
    EXPECT_FALSE(pinned(kept));
    EXPECT_TRUE(m->stagedImages().isEmpty());
    EXPECT_TRUE(fileExists(kept));
}

TEST_F(EditorImages, AtMostNineImages)
{
    auto m = openWithImages();
    QStringList messages;
    QObject::connect(m.get(), &RecordEditorNotifier::imageMessage, [&](const QString& t) { messages << t; });
    // The additions with i = 0 to 8 fill the list; the tenth, i = 9, is refused with a single
    // message.
    for (int i = 0; i < 10; ++i)
        m->addImage(storeImage(QByteArray("image ") + QByteArray::number(i)));
    EXPECT_EQ(m->images().size(), 9);
    EXPECT_EQ(messages, QStringList{QStringLiteral("单笔账单最多添加 9 张图片")});
    m->requestClose();
    settle(*m);
}

TEST_F(EditorImages, ClosingWithoutSavingDeletesNewImagesAndKeepsTheRecordsOwn)
{
    const QString own = storeImage("stored image");
    insertRecord("r1", 0, 500, cash, food);
    exec(QStringLiteral("UPDATE record SET images = ?1 WHERE record_id = 'r1'"), {own});
    RecordEditorParams p;
    p.recordId = QStringLiteral("r1");
    auto m = openWithImages(p);
    // An image loaded from the record is shown but not staged: this session did not add it, so it
    // must not delete it on closing.
    ASSERT_EQ(m->images(), QStringList{own});
    EXPECT_TRUE(m->stagedImages().isEmpty());

    const QString added = storeImage("added while editing");
    m->addImage(added);
    m->removeImage(own); // the record still refers to it: it stays
    EXPECT_EQ(m->stagedImages(), QStringList{added});
    // The starting text tells the outcomes apart: it stays while the editor is open, becomes null
    // on a close without a result, and would be an id after a save.
    QVariant closedWith = QStringLiteral("not closed");
    QObject::connect(m.get(), &RecordEditorNotifier::closeRequested, [&](const QVariant& r) { closedWith = r; });
    int asked = 0;
    QObject::connect(m.get(), &RecordEditorNotifier::discardConfirmationRequested, [&] { ++asked; });
    // The changed form is not dropped silently: the close asks first.
    m->requestClose();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(closedWith.toString(), QStringLiteral("not closed"));
    EXPECT_TRUE(fileExists(added));
    // Confirming the discard closes with a null result and lets go of the image added in this
    // session.
    m->discardAndClose();
    EXPECT_TRUE(closedWith.isNull());
    settle(*m);
    EXPECT_FALSE(fileExists(added));
    EXPECT_FALSE(pinned(added));
    // The image was taken out of the form, but that edit was never saved, so r1 still names the
    // file.
    EXPECT_TRUE(fileExists(own));

    // An editor that goes away without closing releases its images as well.
    auto second = openWithImages(p);
    const QString again = storeImage("added and abandoned");
    second->addImage(again);
    second.reset();
    // The editor is gone and cannot report its pending work, so the file itself is polled.
    EXPECT_TRUE(waitUntil([&] { return !fileExists(again); }));
    EXPECT_FALSE(pinned(again));
}

TEST_F(EditorImages, SavingAnEditDeletesImagesNoRecordUsesAnyMore)
{
    const QString onlyHere = storeImage("only in r1");
    const QString shared = storeImage("in r1 and r2");
    insertRecord("r1", 0, 500, cash, food);
    insertRecord("r2", 0, 700, cash, food);
    // The images column holds several names joined by commas.
    exec(QStringLiteral("UPDATE record SET images = ?1 WHERE record_id = 'r1'"), {onlyHere + "," + shared});
    exec(QStringLiteral("UPDATE record SET images = ?1 WHERE record_id = 'r2'"), {shared});
    RecordEditorParams p;
    p.recordId = QStringLiteral("r1");
    auto m = openWithImages(p);
    // Both images came from the record and neither is staged, so emptying the list deletes nothing
    // until the edit is saved.
    m->setImages({});
    settle(*m);
    EXPECT_TRUE(fileExists(onlyHere)); // not before the save
    ASSERT_EQ(save(*m), QStringLiteral("r1")) << m->errorMessage().toStdString();
    // No row names the first file any more, while r2 still names the shared one. There is no
    // settle here: the clean-up must be finished once the save has returned.
    EXPECT_FALSE(fileExists(onlyHere));
    EXPECT_TRUE(fileExists(shared));
}

TEST_F(EditorImages, ARefusedSaveKeepsStagedImagesPinned)
{
    auto m = openWithImages();
    const QString name = storeImage("waiting for a category");
    m->addImage(name);
    type(*m, {"5"});
    // The amount is filled in, so the missing category is what stops the save.
    EXPECT_TRUE(save(*m).isEmpty());
    EXPECT_EQ(m->errorMessage(), QStringLiteral("请选择分类"));
    EXPECT_TRUE(pinned(name));
    EXPECT_EQ(m->stagedImages(), QStringList{name});
    // The orphan clean-up spares it meanwhile.
    attachment::BillAttachmentService service(database, [this] { return attachmentsDir(); });
    // The name is offered for deletion although no record refers to it; the pin alone keeps the
    // file on disk.
    await(service.deleteUnreferencedAttachmentFiles({name}));
    EXPECT_TRUE(fileExists(name));
    m->selectCategory(food);
    ASSERT_FALSE(save(*m).isEmpty());
    // The second attempt succeeds, and only then does the pin go.
    EXPECT_FALSE(pinned(name));
}

// Covers the side effects of a successful save, which must neither run for a refused save nor
// spoil a finished one.
class EditorAfterSave : public EditorFixture {
protected:
    void enableFrequentRemarks(bool on)
    {
        // Changes a single action of the default toolbar and stores the encoded result, leaving
        // the other actions as they are by default. The tests call this before they open the
        // editor.
        setPreference(
            QStringLiteral("record_diy_toolbar"),
            entry::DiyToolbarConfig::defaults().setEnabled(entry::DiyToolbarAction::frequentRemarks, on).encode());
    }
    std::vector<db::Remark> remarks()
    {
        // Sorting by id gives the rows a fixed order, so tests may address them by index.
        auto body = [](db::Connection& c) { return c.selectRows(db::RemarksTable(), QStringLiteral("ORDER BY id")); };
        return await(database->read(body));
    }
};

TEST_F(EditorAfterSave, RemarkUseIsCountedOncePerSavedRecordOfItsCategory)
{
    enableFrequentRemarks(true);
    auto m = open();
    m->selectCategory(food);
    type(*m, {"1", "2"});
    m->setRemark(QStringLiteral("  午饭 "));
    // The second argument keeps the editor open for another record, which is why the same model is
    // filled again below.
    ASSERT_FALSE(save(*m, true).isEmpty());
    m->selectCategory(food);
    type(*m, {"1", "2"});
    m->setRemark(QStringLiteral("午饭"));
    ASSERT_FALSE(save(*m, true).isEmpty());
    auto rows = remarks();
    // The two remarks differ only in surrounding blanks, so trimming makes them one row used
    // twice.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].content, QStringLiteral("午饭"));
    EXPECT_EQ(rows[0].recordCatId, food);
    EXPECT_EQ(rows[0].usedTimes, 2);

    // Transfers and empty remarks count nothing.
    const qint64 bank = addAccount(QStringLiteral("银行卡"));
    // Type 2 is a transfer. Its remark is saved with the record but must not join the frequent
    // remarks of a category, so the count stays at one.
    m->switchType(2);
    m->selectFromAccount(cash);
    m->selectToAccount(bank);
    type(*m, {"3"});
    m->setRemark(QStringLiteral("转给自己"));
    ASSERT_FALSE(save(*m, true).isEmpty()) << m->errorMessage().toStdString();
    EXPECT_EQ(remarks().size(), 1u);
}

TEST_F(EditorAfterSave, RemarksAreNotCountedWhenTheToolbarHasNoFrequentRemarks)
{
    enableFrequentRemarks(false);
    auto m = open();
    m->selectCategory(food);
    type(*m, {"4"});
    m->setRemark(QStringLiteral("咖啡"));
    ASSERT_FALSE(save(*m).isEmpty());
    EXPECT_TRUE(remarks().empty());
}

TEST_F(EditorAfterSave, TheWidgetSnapshotIsPushedAfterEachSavedRecordAndItsFailureIsIgnored)
{
    auto m = open();
    int pushes = 0;
    bool fail = false;
    // Both variables are captured by reference, so setting fail later changes the hook already
    // installed. The counter rises before the throw, so a failed push is counted too.
    m->setWidgetSnapshotSync([&]() -> QCoro::Task<> {
        ++pushes;
        if (fail)
            throw Failure(FailureCode::storageUnavailable, QStringLiteral("widget host gone"));
        // This makes the lambda a coroutine: the Failure is held in the task and comes out where
        // the task is awaited, not at the call.
        co_return;
    });
    type(*m, {"5"});
    EXPECT_TRUE(save(*m, true).isEmpty()); // refused: no category
    EXPECT_EQ(pushes, 0);
    m->selectCategory(food);
    ASSERT_FALSE(save(*m, true).isEmpty());
    EXPECT_EQ(pushes, 1);

    fail = true;
    m->selectCategory(food);
    type(*m, {"6"});
    QVariant closedWith;
    QObject::connect(m.get(), &RecordEditorNotifier::closeRequested, [&](const QVariant& r) { closedWith = r; });
    const QString id = save(*m);
    ASSERT_FALSE(id.isEmpty());
    // The push was attempted and threw, yet the record is kept, the editor closes with its id and
    // no error is shown.
    EXPECT_EQ(pushes, 2);
    EXPECT_EQ(closedWith.toString(), id);
    EXPECT_TRUE(m->errorMessage().isEmpty());
}

} // namespace
} // namespace zm::test
