// Wishes (sort of new wishes, realized dates, missing and blank ids) and
// notes (trash times, refused edits, emptying the trash), with the journal.
#include "data/db/database.h"
#include "data/ledger/ledger_fixture.h"
#include "data/notebook/note_service.h"
#include "data/command/tool_commands.h"
#include "data/notebook/wish_service.h"

namespace zm::test {
using namespace zm::notebook;
namespace {

class WishServiceTest : public LedgerFixture {
protected:
    // Runs the create command and returns the new wish's id. Without a command id it takes the
    // next of w1, w2 and so on, so each call is a new submission; a test of replays has to pass
    // its own id.
    QString create(const QString& content, std::optional<qint64> sort = std::nullopt, qint64 now = kNow,
                   QString commandId = QString())
    {
        if (commandId.isEmpty())
            commandId = QStringLiteral("w%1").arg(++commandSeq);
        return runCommandIn(conn, now, commandId,
                            WishService::createWishCommand(WishDraft{
                                .content = content, .targetDate = 0, .value = Money::minor(100), .sort = sort}));
    }
    // Reads the stored row afresh on each call. The row must exist, since front() on an empty
    // result is undefined.
    db::Wish wish(const QString& id)
    {
        return conn.selectRows(db::WishesTable(), QStringLiteral("WHERE id = ?1"), {id}).front();
    }
    // Ids of the unrealized wishes in the order the service lists them, so that tests can compare
    // order and membership at once.
    QStringList openIds()
    {
        QStringList ids;
        for (const db::Wish& w : WishService::listWishes(conn, false))
            ids << w.id;
        return ids;
    }
};

TEST_F(WishServiceTest, NewWishesHeadTheOpenListAndReplaysMakeOne)
{
    const QString first = create(QStringLiteral("车"), std::nullopt, kNow, QStringLiteral("same"));
    EXPECT_EQ(first.size(), 36);
    EXPECT_EQ(wish(first).sort, 0);
    // The same command id with the same content is a replay: it returns the first wish's id and
    // adds no row.
    EXPECT_EQ(create(QStringLiteral("车"), std::nullopt, kNow, QStringLiteral("same")), first);
    // The same id with other content is refused instead of returning the first result, so a reused
    // id cannot hide a different wish.
    EXPECT_FAILURE(create(QStringLiteral("房"), std::nullopt, kNow, QStringLiteral("same")), conflict,
                   "同一提交标识的内容发生变化");
    const QString second = create(QStringLiteral("房"));
    // A new wish goes one below the smallest sort: 0 for the first, then -1.
    EXPECT_EQ(wish(second).sort, -1);
    runCommandIn(conn, kNow, QStringLiteral("r1"), WishService::setWishRealizedCommand(second, true));
    const QString third = create(QStringLiteral("表"));
    // The second wish is realized and off the open list, yet its -1 still counts, so the third
    // gets -2 and not -1.
    EXPECT_EQ(wish(third).sort, -2);
    // An explicit sort is kept; equal sorts list the newer wish first.
    const QString fourth = create(QStringLiteral("琴"), -2, kNow + 10);
    // Fourth and third share sort -2 and the later creation time wins; first follows with 0. The
    // realized second is missing.
    EXPECT_EQ(openIds(), (QStringList{fourth, third, first}));
    // At the smallest sort value the next wish does not wrap round.
    conn.execute(QStringLiteral("UPDATE wish SET sort = ?1 WHERE id = ?2"),
                 {std::numeric_limits<qint64>::min(), first});
    EXPECT_EQ(wish(create(QStringLiteral("底"))).sort, std::numeric_limits<qint64>::min());
}

TEST_F(WishServiceTest, RealizedDatesFollowTheState)
{
    const QString id = create(QStringLiteral("车"));
    // The clock stands at 0 here, but 0 is the stored date of an unrealized wish, so the service
    // stores 1 instead.
    runCommandIn(conn, 0, QStringLiteral("r1"), WishService::setWishRealizedCommand(id, true));
    EXPECT_TRUE(wish(id).isRealized);
    EXPECT_EQ(wish(id).realizedDate, 1);
    // Marking a realized wish again under a new command id is accepted and moves the date from 1
    // to the current time.
    runCommandIn(conn, kNow, QStringLiteral("r2"), WishService::setWishRealizedCommand(id, true));
    EXPECT_EQ(wish(id).realizedDate, kNow);
    // A realized wish whose date was lost gets the current time on edit.
    conn.execute(QStringLiteral("UPDATE wish SET realized_date = 0 WHERE id = ?1"), {id});
    runCommandIn(conn, kNow + 5, QStringLiteral("u1"),
                 WishService::updateWishCommand(id,
                                                WishDraft{.content = QStringLiteral(" 新车 "),
                                                          .targetDate = -1,
                                                          .value = Money::minor(500),
                                                          .icon = QStringLiteral(" ")}));
    EXPECT_EQ(wish(id).realizedDate, kNow + 5);
    // Edits trim the content, and an icon of blanks alone is stored as no icon.
    EXPECT_EQ(wish(id).content, QStringLiteral("新车"));
    EXPECT_FALSE(wish(id).icon.has_value());
    // Going back to unrealized must clear the date too, so that flag and date never disagree.
    runCommandIn(conn, kNow, QStringLiteral("r3"), WishService::setWishRealizedCommand(id, false));
    EXPECT_FALSE(wish(id).isRealized);
    EXPECT_EQ(wish(id).realizedDate, 0);
    // The reverse repair: an unrealized wish with a stray date of 77 loses it on the next edit.
    conn.execute(QStringLiteral("UPDATE wish SET realized_date = 77 WHERE id = ?1"), {id});
    runCommandIn(
        conn, kNow, QStringLiteral("u2"),
        WishService::updateWishCommand(
            id, WishDraft{.content = QStringLiteral("车"), .targetDate = 0, .value = Money::minor(500), .sort = 9}));
    EXPECT_EQ(wish(id).realizedDate, 0);
    // A sort given in an edit replaces the stored one.
    EXPECT_EQ(wish(id).sort, 9);

    // Ids are matched exactly. A leading blank is not trimmed away, so the wish counts as missing.
    EXPECT_FAILURE(
        runCommandIn(conn, kNow, QStringLiteral("u3"),
                     WishService::updateWishCommand(
                         QStringLiteral(" ") + id,
                         WishDraft{.content = QStringLiteral("车"), .targetDate = 0, .value = Money::minor(1)})),
        conflict, "心愿不存在或已删除");
    EXPECT_FAILURE(runCommandIn(conn, kNow, QStringLiteral("r4"),
                                WishService::setWishRealizedCommand(QStringLiteral("gone"), true)),
                   conflict, "心愿不存在或已删除");
    // A blank id is a validation failure, unlike an unknown one, which is a conflict for edits and
    // no error at all for a delete.
    EXPECT_FAILURE(runCommandIn(conn, kNow, QStringLiteral("d1"), WishService::deleteWishCommand(QStringLiteral("  "))),
                   validation, "心愿标识无效");
    // Deleting what is already gone succeeds, so a delete can be sent again under a new command
    // id.
    runCommandIn(conn, kNow, QStringLiteral("d2"), WishService::deleteWishCommand(QStringLiteral("gone")));
    runCommandIn(conn, kNow, QStringLiteral("d3"), WishService::deleteWishCommand(id));
    EXPECT_EQ(count(QStringLiteral("wish")), 0);
}

using NoteServiceTest = LedgerFixture;

TEST_F(NoteServiceTest, TrashKeepsItsFirstTimeAndTrashedNotesCannotBeEdited)
{
    // Commands return text; a note's id is a number, which resultAsId reads back from it.
    const qint64 id =
        resultAsId(runCommandIn(conn, kNow, QStringLiteral("c1"),
                                NoteService::createNoteCommand(QStringLiteral(" 内容 "), QStringLiteral(" "))));
    // A replay of c1 gives the same id, and the count below shows that no second note was written.
    EXPECT_EQ(resultAsId(runCommandIn(conn, kNow, QStringLiteral("c1"),
                                      NoteService::createNoteCommand(QStringLiteral(" 内容 "), QStringLiteral(" ")))),
              id);
    EXPECT_EQ(count(QStringLiteral("note")), 1);
    runCommandIn(conn, kNow + 1, QStringLiteral("t1"), NoteService::moveToTrashCommand(id));
    // Trashing a trashed note is accepted but keeps the first time: kNow + 1, not kNow + 2.
    runCommandIn(conn, kNow + 2, QStringLiteral("t2"), NoteService::moveToTrashCommand(id));
    EXPECT_EQ(NoteService::listNotes(conn, true).front().trashTime, kNow + 1);
    // This refusal must leave nothing in the journal: the same command id u1 is used again below,
    // after the restore, and then succeeds.
    EXPECT_FAILURE(runCommandIn(conn, kNow, QStringLiteral("u1"),
                                NoteService::updateNoteCommand(id, QStringLiteral("改"), std::nullopt)),
                   validation, "回收站中的便签请先恢复再编辑");
    runCommandIn(conn, kNow, QStringLiteral("x1"), NoteService::restoreFromTrashCommand(id));
    // Restoring a note that is not in the trash is accepted without effect.
    runCommandIn(conn, kNow, QStringLiteral("x2"), NoteService::restoreFromTrashCommand(id));
    runCommandIn(conn, kNow + 3, QStringLiteral("u1"),
                 NoteService::updateNoteCommand(id, QStringLiteral("改"), std::nullopt));
    const db::Note note = NoteService::listNotes(conn, false).front();
    EXPECT_EQ(note.content, QStringLiteral("改"));
    // The edit moves the update time to its own clock and leaves the creation time alone.
    EXPECT_EQ(note.updateTime, kNow + 3);
    EXPECT_EQ(note.createTime, kNow);
    EXPECT_FALSE(note.title.has_value());
    // A clock at 0 still marks the note as trashed.
    runCommandIn(conn, 0, QStringLiteral("t3"), NoteService::moveToTrashCommand(id));
    EXPECT_EQ(NoteService::listNotes(conn, true).front().trashTime, 1);

    // For a note that does not exist, edit, trash and restore are conflicts, while the permanent
    // delete at the end passes, since its goal is already met.
    EXPECT_FAILURE(runCommandIn(conn, kNow, QStringLiteral("u9"),
                                NoteService::updateNoteCommand(99, QStringLiteral("a"), std::nullopt)),
                   conflict, "便签不存在或已删除");
    EXPECT_FAILURE(runCommandIn(conn, kNow, QStringLiteral("t9"), NoteService::moveToTrashCommand(99)), conflict,
                   "便签不存在或已删除");
    EXPECT_FAILURE(runCommandIn(conn, kNow, QStringLiteral("x9"), NoteService::restoreFromTrashCommand(99)), conflict,
                   "便签不存在或已彻底删除");
    runCommandIn(conn, kNow, QStringLiteral("p9"), NoteService::deletePermanentlyCommand(99));
}

TEST_F(NoteServiceTest, EmptyingTheTrashLeavesActiveNotesAndReplaysItsCount)
{
    // Emptying an empty trash succeeds, with a count of 0 as its result.
    EXPECT_EQ(resultAsId(runCommandIn(conn, kNow, QStringLiteral("e0"), NoteService::emptyTrashCommand())), 0);
    QList<qint64> ids;
    for (int i = 0; i < 5; ++i)
        ids << resultAsId(runCommandIn(conn, kNow + i, QStringLiteral("n%1").arg(i),
                                       NoteService::createNoteCommand(QStringLiteral("便签%1").arg(i), std::nullopt)));
    // Trashes the first three notes at rising times, kNow + 10 to kNow + 12, so the trash order
    // can be told from the ids.
    for (int i = 0; i < 3; ++i)
        runCommandIn(conn, kNow + 10 + i, QStringLiteral("t%1").arg(i), NoteService::moveToTrashCommand(ids[i]));
    QList<qint64> active;
    for (const db::Note& n : NoteService::listNotes(conn, false))
        active << n.id;
    // Active notes list the newest first: the fifth note before the fourth.
    EXPECT_EQ(active, (QList<qint64>{ids[4], ids[3]}));
    // The trash lists the latest trashed first, which is the third note.
    EXPECT_EQ(NoteService::listNotes(conn, true).front().id, ids[2]);
    EXPECT_EQ(resultAsId(runCommandIn(conn, kNow, QStringLiteral("e1"), NoteService::emptyTrashCommand())), 3);
    runCommandIn(conn, kNow + 20, QStringLiteral("t9"), NoteService::moveToTrashCommand(ids[3]));
    // A replay of e1 returns the stored 3 and deletes nothing. The fourth note, trashed in
    // between, stays in the table, so two notes remain; a second real run would have left one.
    EXPECT_EQ(resultAsId(runCommandIn(conn, kNow, QStringLiteral("e1"), NoteService::emptyTrashCommand())), 3);
    EXPECT_EQ(count(QStringLiteral("note")), 2);
}

// Goes through the asynchronous service calls on a database of its own, where the tests above run
// the commands directly on a connection.
TEST(WishNoteAwaited, CommandsAndWatchesRunThroughTheDatabase)
{
    TempDir dir;
    auto database =
        db::openDatabaseFile(dir.file(QStringLiteral("w.sqlite")), db::DatabaseOptions{[] { return kNow; }, {}});
    WishService wishes(database);
    NoteService notes(database);
    QList<db::Wish> open;
    // The callback writes to open by reference, so open is declared before the subscription and
    // outlives it.
    auto subscription = wishes.watchUnrealizedWishes([&](QList<db::Wish> list) { open = std::move(list); });
    const QString id = await(wishes.createWish(
        QStringLiteral("c"), WishDraft{.content = QStringLiteral("车"), .targetDate = 0, .value = Money::minor(100)}));
    EXPECT_EQ(await(wishes.createWish(
                  QStringLiteral("c"),
                  WishDraft{.content = QStringLiteral("车"), .targetDate = 0, .value = Money::minor(100)})),
              id);
    // A watch reports on its own time after the write has completed, so the test waits for the
    // list instead of reading it at once.
    EXPECT_TRUE(waitUntil([&] { return open.size() == 1; }));
    await(wishes.markRealized(QStringLiteral("m"), id));
    // Realizing the wish takes it off the watched list; the row itself stays and is read back
    // below.
    EXPECT_TRUE(waitUntil([&] { return open.isEmpty(); }));
    EXPECT_TRUE(await(wishes.getWish(id))->isRealized);
    const qint64 note = await(notes.createNote(QStringLiteral("n"), QStringLiteral("内容"), std::nullopt));
    await(notes.moveToTrash(QStringLiteral("t"), note));
    EXPECT_EQ(await(notes.emptyTrash(QStringLiteral("e"))), 1);
    // Again a replay: the trash is empty by now, so a fresh run would have returned 0.
    EXPECT_EQ(await(notes.emptyTrash(QStringLiteral("e"))), 1);
    EXPECT_FALSE(await(notes.getNote(note)).has_value());
    // Ends the watch before the database closes, so no callback is left on a closed database.
    subscription.reset();
    await(database->close());
}

} // namespace
} // namespace zm::test
