// The notebook state over a ledger file: the search text and the filtered
// notes, the note cards, the note editor's saves and refusals, the trash,
// the wish editor, the wish cards' deadlines and groups, the banner, the
// hub's trash entry and the reset after a database replacement.
#include "data/db/tables/note_table.h"
#include "data/db/tables/wish_table.h"
#include "data/db/tables/write_command_table.h"
#include "features/framework/screen_inputs.h"
#include "features/notebook/note_editor_notifier.h"
#include "features/notebook/note_trash_notifier.h"
#include "features/notebook/notebook_providers.h"
#include "features/notebook/notes_body_notifier.h"
#include "features/notebook/notes_hub_notifier.h"
#include "features/notebook/wish_editor_notifier.h"
#include "features/notebook/wishes_body_notifier.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"
#include "support/test_support.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <limits>

namespace zm::test {
using namespace zm::notebook;
namespace {

// Runs the notifiers against a real database file in a temporary directory. The services write to
// the same database that the container hands to the notifiers, so a test can change data behind a
// notifier's back and wait for it to follow.
class NotebookNotifiersTest : public ::testing::Test {
protected:
    // The body runs after all members are built, so the database is already open when the
    // container receives it.
    NotebookNotifiersTest() { fw::ScreenInputs::injectDatabase(&container, database); }
    ~NotebookNotifiersTest() override
    {
        // Pending container work has to end before the database closes, or a query could still be
        // running on it. The members go afterwards in reverse order, so the temporary directory
        // outlives the database object and the container goes first.
        waitUntil([&] { return container.isIdle(); });
        await(database->close());
    }

    qint64 addNote(const QString& content, std::optional<QString> title = std::nullopt)
    {
        // A fresh UUID per call makes each one a new command, so two notes with equal texts are
        // still two notes.
        return await(notes.createNote(QUuid::createUuid().toString(QUuid::WithoutBraces), content, title));
    }
    void trash(qint64 id) { await(notes.moveToTrash(QUuid::createUuid().toString(QUuid::WithoutBraces), id)); }
    QString addWish(const QString& content, qint64 minor, qint64 target = 0, std::optional<qint64> sort = std::nullopt)
    {
        // The amount is in minor units, so 500 is 5.00, and a target of 0 means no date.
        WishDraft d{.content = content, .targetDate = target, .value = Money::minor(minor), .sort = sort};
        return await(wishes.createWish(QUuid::createUuid().toString(QUuid::WithoutBraces), d));
    }
    std::vector<db::Note> noteRows()
    {
        // Reads the table itself rather than a notifier's model, so a check sees what was stored,
        // trashed notes included.
        return await(database->read([](db::Connection& c) { return c.selectRows(db::NotesTable()); }));
    }
    std::vector<db::Wish> wishRows()
    {
        return await(database->read([](db::Connection& c) { return c.selectRows(db::WishesTable()); }));
    }
    // The rows of the command journal.
    qint64 journalRows()
    {
        // Comparing this count before and after an action shows whether it was recorded as a
        // command, even when the note or wish rows look the same.
        return await(
            database->read([](db::Connection& c) { return qint64(c.selectRows(db::WriteCommandsTable()).size()); }));
    }
    template <typename VM>
    void attach(VM& vm)
    {
        // Handing over the container starts the load, so an editor's note or wish id must be set
        // before this call. The ASSERT leaves just this helper when the wait fails; the test
        // itself goes on.
        vm.setContainer(&container);
        ASSERT_TRUE(waitUntil([&] { return !vm.loading(); }));
    }
    bool settle()
    {
        // Meant for steps whose result looks the same before and after, where waiting for a value
        // would succeed at once.
        return waitUntil([&] { return container.isIdle(); });
    }

    // Declared first because the initial value of the clock below is worked out in this zone.
    ScopedTimeZone zone{"Asia/Shanghai"};
    TempDir dir;
    // The clock of the database, moved by hand. The options hold a lambda that reads this member
    // on each call, so a new value counts for later writes and rows keep the times they already
    // have.
    qint64 now = localMs(2026, 1, 1, 8, 0);
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("notebook.sqlite")),
                                                                     db::DatabaseOptions{[this] { return now; }, {}});
    NoteService notes{database};
    WishService wishes{database};
    fw::ProviderContainer container;
};

// ---- the notes list --------------------------------------------------------------------

TEST_F(NotebookNotifiersTest, SearchFiltersCaseInsensitivelyAndBlankTextFiltersNothing)
{
    {
        // The block ends this notifier before any note is added.
        NotesBodyNotifier empty;
        attach(empty);
        EXPECT_EQ(empty.notes()->count(), 0);
        EXPECT_FALSE(empty.searching()); // "还没有便签"
    }
    // One note matches through its title in another case, the next through "pineapple" in its
    // body, and the third not at all.
    const qint64 pie = addNote(QStringLiteral("crust"), QStringLiteral("APPLE pie"));
    const qint64 fruit = addNote(QStringLiteral("buy pineapple\nand milk"));
    addNote(QStringLiteral("bananas"), QStringLiteral("shop"));
    NotesBodyNotifier vm;
    attach(vm);
    ASSERT_TRUE(waitUntil([&] { return vm.notes()->count() == 3; }));

    vm.setSearchText(QStringLiteral("   "));
    EXPECT_TRUE(vm.clearShown());
    // The count was already 3, so waiting for 3 would prove nothing; the container has to go idle
    // before the check means anything. A blank text shows the clear button but does not count as a
    // search.
    ASSERT_TRUE(settle());
    EXPECT_EQ(vm.notes()->count(), 3);
    EXPECT_FALSE(vm.searching());
    EXPECT_EQ(NoteSearchQuery::of(container), QStringLiteral("   ")); // stored untrimmed

    vm.setSearchText(QStringLiteral("apple"));
    ASSERT_TRUE(waitUntil([&] { return vm.notes()->count() == 2; }));
    QList<qint64> found{vm.notes()->noteAt(0)->id, vm.notes()->noteAt(1)->id};
    // Both notes carry the same update time, so the ids are sorted to keep the check independent
    // of their order.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (QList<qint64>{pie, fruit}));

    vm.setSearchText(QStringLiteral("kiwi"));
    ASSERT_TRUE(waitUntil([&] { return vm.notes()->count() == 0; }));
    EXPECT_TRUE(vm.searching()); // "未找到匹配的便签"

    vm.clearSearch();
    EXPECT_FALSE(vm.clearShown());
    ASSERT_TRUE(waitUntil([&] { return vm.notes()->count() == 3; }));
}

TEST_F(NotebookNotifiersTest, ClosingTheTabForgetsTheSearchTextAndAReplacementClearsIt)
{
    addNote(QStringLiteral("a"));
    {
        NotesBodyNotifier vm;
        attach(vm);
        vm.setSearchText(QStringLiteral("zzz"));
        ASSERT_TRUE(settle());
    }
    // With its notifier gone the query provider has no user left, and the container drops it a
    // little later, hence the wait. A notifier attached before that could still find the old text.
    ASSERT_TRUE(waitUntil([&] { return !container.exists(noteSearchQueryProvider.id()); }));
    NotesBodyNotifier again;
    attach(again);
    EXPECT_EQ(again.searchText(), QString());

    again.setSearchText(QStringLiteral("zzz"));
    // The filter has to take effect first: "zzz" matches nothing, so the count of 1 after the
    // reset shows that the filter went along with the text.
    ASSERT_TRUE(settle());
    notebook::resetChoicesAfterReplace(container);
    notebook::resetAfterReplace(container);
    ASSERT_TRUE(waitUntil([&] { return again.searchText().isEmpty() && again.notes()->count() == 1; }));
}

TEST_F(NotebookNotifiersTest, CardsShowTitleFallbacksAndOneLinePreviews)
{
    // Longer than the 24 characters a title may take from the body. The blank lines in front of it
    // must be skipped, or the title would come out empty.
    const QString longLine = QString(30, QChar(u'字'));
    addNote(QStringLiteral("\n  \n") + longLine + QStringLiteral("\nsecond"));
    // One second later, so that the second note is the more recent and lands at index 0.
    now += 1000;
    QString body;
    // The thirty lines make 200 characters with their breaks: ten of 6 and twenty of 7. The
    // preview keeps 80 of them and adds the ellipsis, which gives the 81 expected below.
    for (int i = 0; i < 30; ++i)
        body += QStringLiteral("line%1\n").arg(i);
    addNote(body, QStringLiteral("清单"));

    NotesBodyNotifier vm;
    attach(vm);
    ASSERT_TRUE(waitUntil([&] { return vm.notes()->count() == 2; }));
    const NoteCardModel& m = *vm.notes(); // newest update first
    EXPECT_EQ(m.displayTitleAt(0), QStringLiteral("清单"));
    const QString preview = m.snippetAt(0);
    EXPECT_FALSE(preview.contains(QLatin1Char('\n')));
    EXPECT_EQ(preview.size(), 81);
    EXPECT_TRUE(preview.endsWith(QChar(0x2026)));
    EXPECT_EQ(m.displayTitleAt(1), QString(24, QChar(u'字')) + QChar(0x2026));
    EXPECT_EQ(m.timeTextAt(1), QStringLiteral("2026-01-01 08:00"));

    // A stored note with a blank title and body (the service refuses to
    // write one; an older file may hold it).
    NoteCardModel blank(NoteCardModel::TimeShown::updated);
    db::Note n;
    n.id = 9;
    n.title = QStringLiteral("  ");
    n.content = QStringLiteral(" \n ");
    // The model is filled directly, since it needs no container to work out its texts.
    blank.setNotes({n});
    EXPECT_EQ(blank.displayTitleAt(0), QStringLiteral("无标题便签"));
    EXPECT_EQ(blank.snippetAt(0), QString());
}

TEST_F(NotebookNotifiersTest, MovingANoteToTheTrashFromItsCardSaysSo)
{
    const qint64 id = addNote(QStringLiteral("a"));
    NotesBodyNotifier vm;
    attach(vm);
    // The spy must exist before the move, as it records just what is emitted after its creation.
    // takeFirst removes the message it reads, so a later check sees the next one.
    QSignalSpy messages(&vm, &NotesBodyNotifier::message);
    EXPECT_TRUE(await(vm.moveToTrashAsync(id)));
    EXPECT_EQ(messages.takeFirst().at(0).toString(), QStringLiteral("便签已移入回收站"));
    ASSERT_TRUE(waitUntil([&] { return vm.notes()->count() == 0; }));
    // The row stays in the table; a trash time above 0 is what marks it as trashed and hides it
    // from the list.
    EXPECT_GT(noteRows().front().trashTime, 0);
    // Every press is a new command: a second press on the trashed note is no error.
    const qint64 journal = journalRows();
    EXPECT_TRUE(await(vm.moveToTrashAsync(id)));
    EXPECT_EQ(journalRows(), journal + 1);
}

// ---- the note editor -------------------------------------------------------------------

TEST_F(NotebookNotifiersTest, NoteEditorSavesOnceAndRefusesWithTheServiceTexts)
{
    {
        NoteEditorNotifier vm;
        attach(vm);
        QSignalSpy closed(&vm, &NoteEditorNotifier::closed);
        vm.setTitle(QStringLiteral("   "));
        vm.setBody(QStringLiteral("西红柿 鸡蛋"));
        vm.save();
        vm.save(); // ignored while the first runs
        // wait() notices just the signals that arrive after it starts, so the count covers one
        // that came earlier.
        ASSERT_TRUE(closed.wait(5000) || closed.count() == 1);
        ASSERT_TRUE(settle());
        EXPECT_EQ(closed.count(), 1);
        ASSERT_EQ(noteRows().size(), 1u);
        // The draft passes the three spaces on as typed, and the row ends up without a title, so
        // the blank is turned into none on the way to the table.
        EXPECT_FALSE(noteRows().front().title.has_value());
        // A single journal row shows that the second press sent no command of its own, which the
        // note count alone would not tell apart from a repeated command.
        EXPECT_EQ(journalRows(), 1);
    }
    struct Case {
        QString title, body;
        const char* message;
    };
    // Each long text is one character over its limit, 101 against 100 and 20001 against 20000. The
    // typed texts must survive the refusal so that the user can shorten them.
    const Case cases[] = {
        {QStringLiteral("t"), QString(), "请输入便签内容"},
        {QString(101, QLatin1Char('t')), QStringLiteral("b"), "便签标题不能超过 100 个字符"},
        {QString(), QString(20001, QLatin1Char('b')), "便签内容不能超过 20000 个字符"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        NoteEditorNotifier vm;
        attach(vm);
        vm.setTitle(c.title);
        vm.setBody(c.body);
        EXPECT_FALSE(await(vm.saveAsync()));
        EXPECT_EQ(vm.error(), QString::fromUtf8(c.message));
        EXPECT_EQ(vm.title(), c.title);
        EXPECT_EQ(vm.body(), c.body);
        // An unchanged form after a failure sends the same id.
        const QString first = vm.lastCommandId();
        EXPECT_FALSE(await(vm.saveAsync()));
        EXPECT_EQ(vm.lastCommandId(), first);
    }
    // This is still the note from the first block: neither the refusals nor their repeats wrote
    // anything.
    EXPECT_EQ(noteRows().size(), 1u);
}

TEST_F(NotebookNotifiersTest, NoteEditorLoadsAndRefusesMissingAndTrashedNotes)
{
    // Set before the note is written, because both times in the editor's text come from this
    // clock.
    now = localMs(2026, 1, 2, 9, 30);
    const qint64 id = addNote(QStringLiteral("body"), QStringLiteral("买菜"));
    {
        NoteEditorNotifier vm;
        vm.setNoteId(999);
        attach(vm);
        EXPECT_EQ(vm.error(), QStringLiteral("便签不存在或已删除"));
        EXPECT_EQ(vm.timesText(), QString());
        vm.setBody(QStringLiteral("x"));
        // After a failed load the save must keep refusing. Treating the form as a new note would
        // bring a deleted note back under another id.
        EXPECT_FALSE(await(vm.saveAsync()));
        EXPECT_EQ(vm.error(), QStringLiteral("便签不存在或已删除"));
    }
    NoteEditorNotifier vm;
    vm.setNoteId(int(id));
    attach(vm);
    EXPECT_EQ(vm.title(), QStringLiteral("买菜"));
    EXPECT_EQ(vm.body(), QStringLiteral("body"));
    EXPECT_EQ(vm.timesText(), QStringLiteral("创建于 2026-01-02 09:30 · 最后修改 2026-01-02 09:30"));
    // The service is called directly, so the editor still holds the form it loaded. The refusal
    // follows the stored state at the time of saving, and the typed body is kept.
    trash(id); // moved to the trash while the editor is open
    vm.setBody(QStringLiteral("body 2"));
    EXPECT_FALSE(await(vm.saveAsync()));
    EXPECT_EQ(vm.error(), QStringLiteral("回收站中的便签请先恢复再编辑"));
    EXPECT_EQ(vm.body(), QStringLiteral("body 2"));
}

// ---- the trash -------------------------------------------------------------------------

TEST_F(NotebookNotifiersTest, TrashEmptiesWhatItShowsAndCannotEmptyWhileEmptyOrLoading)
{
    NoteTrashNotifier vm;
    // Before a container is set the notifier counts as loading, and emptying must not be offered
    // while the number of notes is unknown.
    EXPECT_FALSE(vm.canEmpty()); // loading
    attach(vm);
    EXPECT_FALSE(vm.canEmpty());
    EXPECT_EQ(vm.notes()->count(), 0);
    for (int i = 0; i < 3; ++i)
        trash(addNote(QStringLiteral("n%1").arg(i)));
    ASSERT_TRUE(waitUntil([&] { return vm.notes()->count() == 3; }));
    EXPECT_TRUE(vm.canEmpty());
    // The prompt names the number of notes on show, so the model has to have caught up with all
    // three first.
    EXPECT_EQ(vm.emptyPrompt(), QStringLiteral("回收站内的 3 条便签将被永久删除，无法恢复。"));
    EXPECT_EQ(vm.notes()->timeTextAt(0), QStringLiteral("删除于 2026-01-01 08:00"));
    QSignalSpy messages(&vm, &NoteTrashNotifier::message);
    EXPECT_TRUE(await(vm.emptyTrashAsync()));
    EXPECT_EQ(messages.takeFirst().at(0).toString(), QStringLiteral("已清空回收站（共删除 3 条）"));
    ASSERT_TRUE(waitUntil([&] { return vm.notes()->count() == 0; }));
    EXPECT_FALSE(vm.canEmpty());
    // Emptying removes the rows themselves, unlike a move to the trash, which leaves them in the
    // table.
    EXPECT_TRUE(noteRows().empty());
}

TEST_F(NotebookNotifiersTest, TrashRestoresKeepingTheUpdateTimeAndDeletesForGood)
{
    const qint64 older = addNote(QStringLiteral("西红柿"), QStringLiteral("买菜"));
    // The clock moves between the steps to keep their times apart: the older note is written at
    // 08:00, the newer at 08:01, the trashing happens at 08:02 and the restore at 08:03.
    now += 60'000;
    addNote(QStringLiteral("newer"));
    const qint64 updated = noteRows().front().updateTime;
    now += 60'000;
    trash(older);
    NoteTrashNotifier vm;
    attach(vm);
    ASSERT_TRUE(waitUntil([&] { return vm.notes()->count() == 1; }));
    EXPECT_EQ(vm.deletePrompt(int(older)), QStringLiteral("「买菜」将被永久删除，无法恢复。"));

    QSignalSpy messages(&vm, &NoteTrashNotifier::message);
    now += 60'000;
    EXPECT_TRUE(await(vm.restoreAsync(older)));
    EXPECT_EQ(messages.takeFirst().at(0).toString(), QStringLiteral("便签已恢复"));
    NotesBodyNotifier list;
    attach(list);
    ASSERT_TRUE(waitUntil([&] { return list.notes()->count() == 2; }));
    // The list puts the latest update first. Had the restore touched the update time, this note
    // would carry 08:03 and stand at index 0 instead of behind the newer one.
    EXPECT_EQ(list.notes()->noteAt(1)->id, older); // its old place
    EXPECT_EQ(list.notes()->noteAt(1)->updateTime, updated);

    trash(older);
    ASSERT_TRUE(waitUntil([&] { return vm.notes()->count() == 1; }));
    EXPECT_TRUE(await(vm.deletePermanentlyAsync(older)));
    EXPECT_EQ(messages.takeFirst().at(0).toString(), QStringLiteral("便签已彻底删除"));
    EXPECT_EQ(noteRows().size(), 1u);
    // Restoring a note deleted meanwhile.
    EXPECT_FALSE(await(vm.restoreAsync(older)));
    EXPECT_EQ(messages.takeFirst().at(0).toString(), QStringLiteral("便签不存在或已彻底删除"));
}

// ---- the wish editor -------------------------------------------------------------------

TEST_F(NotebookNotifiersTest, WishEditorAsksForTheAmountThenStoresAZeroWishAndKeepsSortAndStateOnEdit)
{
    {
        WishEditorNotifier vm;
        attach(vm);
        vm.setContent(QStringLiteral("降噪耳机"));
        // The amount field starts empty (its placeholder reads 0.00): a save
        // before anything is typed asks for the amount and writes nothing.
        EXPECT_EQ(vm.amountText(), QString());
        EXPECT_FALSE(await(vm.saveAsync()));
        EXPECT_EQ(vm.error(), QStringLiteral("请输入目标金额"));
        EXPECT_TRUE(wishRows().empty());
        vm.setAmountText(QStringLiteral("0"));
        vm.save();
        vm.save();
        // Waits for the row as well as for the end of saving, since either one alone could be seen
        // while the other is still pending.
        ASSERT_TRUE(waitUntil([&] { return !vm.saving() && wishRows().size() == 1; }));
        ASSERT_TRUE(settle());
    }
    ASSERT_EQ(wishRows().size(), 1u);
    const db::Wish first = wishRows().front();
    EXPECT_EQ(BigInt(first.valueMinor), BigInt(0));
    EXPECT_EQ(first.icon, QStringLiteral("star"));
    EXPECT_EQ(first.targetDate, 0);
    EXPECT_EQ(first.sort, 0);
    // One journal row for three attempts: the refused save recorded nothing, and neither did the
    // second press.
    EXPECT_EQ(journalRows(), 1);

    // Sort -7 and the realized state are not fields this test edits, so they show whether a save
    // writes back more than the form holds.
    const QString id = addWish(QStringLiteral("旅行"), 500, localMs(2026, 2, 1), -7);
    await(wishes.markRealized(QStringLiteral("r1"), id));
    WishEditorNotifier vm;
    vm.setWishId(id);
    attach(vm);
    EXPECT_EQ(vm.amountText(), QStringLiteral("5.00"));
    EXPECT_EQ(vm.targetDateText(), QStringLiteral("2026-02-01"));
    // The refused text stays in the field as typed; it is neither rounded nor put back to 5.00.
    vm.setAmountText(QStringLiteral("12.345"));
    EXPECT_FALSE(await(vm.saveAsync()));
    EXPECT_EQ(vm.error(), QStringLiteral("金额超出指定小数位，请显式指定舍入"));
    EXPECT_EQ(vm.amountText(), QStringLiteral("12.345"));
    vm.setAmountText(QStringLiteral("12.5"));
    vm.clearTargetDate();
    EXPECT_TRUE(await(vm.saveAsync()));
    // The table also holds the wish from the first part, so the edited one is picked out by its
    // id.
    for (const db::Wish& w : wishRows()) {
        if (w.id != id)
            continue;
        EXPECT_EQ(BigInt(w.valueMinor), BigInt(1250));
        EXPECT_EQ(w.sort, -7);
        EXPECT_TRUE(w.isRealized);
        EXPECT_EQ(w.targetDate, 0);
    }
}

TEST_F(NotebookNotifiersTest, WishEditorShowsUnknownIconsAsTheDefaultAndRefusesLongContent)
{
    const QString id = addWish(QStringLiteral("x"), 100);
    // Plain SQL stores a key that the icon table does not know, so the editor has to load a value
    // its own picker does not offer.
    await(database->write(
        [id](db::Connection& c) { c.execute(QStringLiteral("UPDATE wish SET icon = 'xyz' WHERE id = ?1"), {id}); }));
    WishEditorNotifier vm;
    vm.setWishId(id);
    attach(vm);
    EXPECT_EQ(vm.iconLabel(), QStringLiteral("默认图标"));
    EXPECT_EQ(vm.iconName(), QStringLiteral("auto_awesome"));
    vm.pickIcon(QStringLiteral("travel"));
    EXPECT_EQ(vm.iconLabel(), QStringLiteral("旅行"));
    vm.setContent(QString(101, QLatin1Char('c')));
    EXPECT_FALSE(await(vm.saveAsync()));
    EXPECT_EQ(vm.error(), QStringLiteral("心愿内容不能超过 100 个字符"));

    // A missing wish shows its error straight after loading, without a save.
    WishEditorNotifier missing;
    missing.setWishId(QStringLiteral("gone"));
    attach(missing);
    EXPECT_EQ(missing.error(), QStringLiteral("心愿不存在或已删除"));
}

// ---- the wishes list -------------------------------------------------------------------

TEST_F(NotebookNotifiersTest, DeadlineChipsCountLocalCalendarDays)
{
    struct Case {
        const char* zone;
        QDateTime now;
        QDate target;
        const char* label;
        WishDeadlineStatus status;
    };
    // Days are counted on the calendar, not in blocks of 24 hours: at 23:59 a target on the next
    // day is one minute away and still reads as one day left. The New York rows surround a day of
    // 23 hours, where dividing milliseconds by a full day could go wrong.
    const Case cases[] = {
        {"Asia/Shanghai", localDt(2026, 1, 1, 23, 59), QDate(2026, 1, 2), "剩余 1 天", WishDeadlineStatus::upcoming},
        {"Asia/Shanghai", localDt(2026, 1, 1, 0, 0), QDate(2026, 1, 1), "今天到期", WishDeadlineStatus::dueToday},
        {"Asia/Shanghai", localDt(2026, 1, 1, 23, 59), QDate(2026, 1, 1), "今天到期", WishDeadlineStatus::dueToday},
        {"Asia/Shanghai", localDt(2026, 1, 4, 12, 0), QDate(2026, 1, 1), "已逾期 3 天", WishDeadlineStatus::overdue},
        {"America/New_York", localDt(2026, 3, 8, 0, 30), QDate(2026, 3, 8), "今天到期", WishDeadlineStatus::dueToday},
        {"America/New_York", localDt(2026, 3, 8, 23, 30), QDate(2026, 3, 8), "今天到期", WishDeadlineStatus::dueToday},
        {"America/New_York", localDt(2026, 3, 7, 23, 30), QDate(2026, 3, 8), "剩余 1 天", WishDeadlineStatus::upcoming},
    };
    for (const Case& c : cases) {
        // The zone must be in place before the target's start of day is worked out, as that
        // depends on it.
        ScopedTimeZone z{c.zone};
        SCOPED_TRACE(std::string(c.zone) + " " + c.now.toString().toStdString());
        db::Wish w;
        w.id = QStringLiteral("w");
        w.content = QStringLiteral("c");
        w.createDate = c.now.toMSecsSinceEpoch();
        w.targetDate = c.target.startOfDay(Qt::LocalTime).toMSecsSinceEpoch();
        // The zone changed after the values were made: read them again in it.
        const QDateTime at(c.now.date(), c.now.time(), Qt::LocalTime);
        // The card is made from a row and a given time alone, so no container or clock is
        // involved.
        const WishCard card = WishesBodyNotifier::cardOf(w, at.toMSecsSinceEpoch());
        EXPECT_EQ(card.deadlineText, QString::fromUtf8(c.label));
        EXPECT_EQ(card.deadline, c.status);
        EXPECT_EQ(card.targetText, QStringLiteral("目标 ") + c.target.toString(QStringLiteral("yyyy-MM-dd")));
    }
}

TEST_F(NotebookNotifiersTest, RealizingMovesAWishFirstAmongTheRealizedAndReopeningPutsItBack)
{
    // Due on 29 December and looked at on 1 January, which makes it three days overdue. It has
    // sort 2 and the next wish sort 1, so it comes second although it was added first.
    const QString overdue = addWish(QStringLiteral("相机"), 100, localMs(2025, 12, 29), 2);
    now += 1000;
    const QString other = addWish(QStringLiteral("书"), 200, 0, 1);
    const QString done = addWish(QStringLiteral("旧"), 300, 0, 0);
    await(wishes.markRealized(QStringLiteral("r-old"), done));
    now = localMs(2026, 1, 1, 10, 0);

    WishesBodyNotifier vm;
    attach(vm);
    ASSERT_TRUE(waitUntil([&] { return vm.openWishes()->count() == 2 && vm.realizedWishes()->count() == 1; }));
    EXPECT_EQ(vm.openWishes()->cards().at(0).id, other);
    EXPECT_EQ(vm.openWishes()->cards().at(1).deadlineText, QStringLiteral("已逾期 3 天"));
    EXPECT_EQ(vm.deletePrompt(overdue), QStringLiteral("删除「相机」后不可恢复。"));

    QSignalSpy messages(&vm, &WishesBodyNotifier::message);
    EXPECT_TRUE(await(vm.realizeAsync(overdue)));
    EXPECT_EQ(messages.takeFirst().at(0).toString(), QStringLiteral("已标记心愿为已实现"));
    ASSERT_TRUE(waitUntil([&] { return vm.realizedWishes()->count() == 2; }));
    // The latest realization comes first: this wish was realized at 10:00, the old one shortly
    // after 08:00. A realized wish shows its realization date in place of the target and the
    // deadline.
    const WishCard realized = vm.realizedWishes()->cards().at(0);
    EXPECT_EQ(realized.id, overdue);
    EXPECT_EQ(realized.dateText, QStringLiteral("实现于 2026-01-01"));
    EXPECT_EQ(realized.targetText, QString());
    EXPECT_EQ(realized.deadlineText, QString());

    EXPECT_TRUE(await(vm.reopenAsync(overdue)));
    EXPECT_EQ(messages.takeFirst().at(0).toString(), QStringLiteral("已移回待实现"));
    ASSERT_TRUE(waitUntil([&] { return vm.openWishes()->count() == 2; }));
    EXPECT_EQ(vm.openWishes()->cards().at(1).id, overdue); // sort 2 after sort 1
    // The chip returns because realizing hid the target date without clearing it.
    EXPECT_EQ(vm.openWishes()->cards().at(1).deadlineText, QStringLiteral("已逾期 3 天"));

    EXPECT_TRUE(await(vm.deleteWishAsync(other)));
    EXPECT_EQ(messages.takeFirst().at(0).toString(), QStringLiteral("心愿已删除"));
    // Deleted through the service, which puts no message of this notifier into the spy, so the
    // next message read is the one from the failed realize.
    await(wishes.deleteWish(QStringLiteral("d2"), overdue));
    EXPECT_FALSE(await(vm.realizeAsync(overdue)));
    EXPECT_EQ(messages.takeFirst().at(0).toString(), QStringLiteral("心愿不存在或已删除"));
}

TEST_F(NotebookNotifiersTest, BannerCoversBothGroupsAndAddsBeyondSixtyFourBits)
{
    WishesBodyNotifier vm;
    attach(vm);
    EXPECT_EQ(vm.unrealizedCountText(), QStringLiteral("待实现（0 项）"));
    EXPECT_EQ(vm.realizedCountText(), QStringLiteral("已实现（0 项）"));
    EXPECT_EQ(vm.unrealizedTotalText(), QStringLiteral("¥0.00"));
    EXPECT_EQ(vm.realizedTotalText(), QStringLiteral("¥0.00"));

    const qint64 max = std::numeric_limits<qint64>::max();
    // Two wishes of 2^63 - 1 minor units add up to 18446744073709551614, shown as
    // 184467440737095516.14. A sum held in qint64 would overflow on the second wish.
    addWish(QStringLiteral("a"), max);
    addWish(QStringLiteral("b"), max);
    const QString done = addWish(QStringLiteral("c"), 150);
    await(wishes.markRealized(QStringLiteral("r"), done));
    // Switching the list to the realized group must leave the banner alone: both counts and both
    // totals are still checked below.
    vm.setShowRealized(true);
    ASSERT_TRUE(waitUntil([&] { return vm.realizedCountText() == QStringLiteral("已实现（1 项）"); }));
    EXPECT_EQ(vm.unrealizedCountText(), QStringLiteral("待实现（2 项）"));
    EXPECT_EQ(vm.unrealizedTotalText(), QStringLiteral("¥184467440737095516.14"));
    EXPECT_EQ(vm.realizedTotalText(), QStringLiteral("¥1.50"));
}

TEST_F(NotebookNotifiersTest, HubTrashEntryFollowsTheTrashCount)
{
    NotesHubNotifier hub;
    hub.setContainer(&container);
    ASSERT_TRUE(settle());
    EXPECT_EQ(hub.trashText(), QStringLiteral("回收站"));
    // The hub is already running, so the count has to reach it through the container. The number
    // stands in the text only while it is above zero.
    for (int i = 0; i < 3; ++i)
        trash(addNote(QStringLiteral("n")));
    ASSERT_TRUE(waitUntil([&] { return hub.trashCount() == 3; }));
    EXPECT_EQ(hub.trashText(), QStringLiteral("回收站 (3)"));
    // Emptied through the service rather than the trash page, and the entry must still drop its
    // number.
    await(notes.emptyTrash(QStringLiteral("e")));
    ASSERT_TRUE(waitUntil([&] { return hub.trashCount() == 0; }));
    EXPECT_EQ(hub.trashText(), QStringLiteral("回收站"));
}

} // namespace
} // namespace zm::test
