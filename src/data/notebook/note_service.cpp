/*
 * Stores notes and moves them between the active list, the trash and deletion. Each change is a
 * Command that pairs a JSON payload with a body to run on a connection; the coroutine methods pass
 * it to awaitCommand together with the caller's command id. The bodies return their result as
 * text, which creating and emptying the trash turn back into a number. Reads and watches go past
 * the commands and share the same queries. A trash time above 0 marks a note as trashed
 * throughout.
 */
#include "data/notebook/note_service.h"

#include "data/db/tables/row_rules.h"
#include "data/catalog/command_values.h"
#include "data/command/tool_commands.h"
#include "domain/notebook/wish_note_rules.h"

namespace zm::notebook {

using db::Connection;

namespace {

const QString kNoteMissing = QStringLiteral("便签不存在或已删除");

// Finds trashed notes as well; callers that need an active one check the trash time themselves.
std::optional<db::Note> findNote(Connection& db, qint64 id)
{
    auto rows = db.selectRows(db::NotesTable(), QStringLiteral("WHERE id = ?1"), {id});
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

Json noteCreatePayload(const QString& content, const std::optional<QString>& title)
{
    // Built from the texts as given, before validation. Inputs that differ only in what validation
    // changes still give different payloads.
    return Json::array({kCreateNoteCommand, catalog::jsonOptional(title), catalog::jsonText(content)});
}

Json noteUpdatePayload(qint64 id, const QString& content, const std::optional<QString>& title)
{
    return Json::array({kUpdateNoteCommand, id, catalog::jsonOptional(title), catalog::jsonText(content)});
}

QString runCreateNote(Connection& db, qint64 nowMs, const QString& content, const std::optional<QString>& title)
{
    // Validation throws before the insert, so refused input leaves no row.
    const ValidatedNoteInput input = validateNoteInput(content, title);
    const qint64 id = db.insert(db::NotesTable(),
                                db::NotesCompanion{.title = input.title,
                                                   .content = input.content,
                                                   .createTime = nowMs,
                                                   .updateTime = nowMs,
                                                   .trashTime = qint64(0)});
    return QString::number(id);
}

QString runUpdateNote(Connection& db, qint64 nowMs, qint64 id, const QString& content,
                      const std::optional<QString>& title)
{
    // Checked before the lookup: bad input for a missing note fails with the validation's error,
    // not with the conflict.
    const ValidatedNoteInput input = validateNoteInput(content, title);
    const auto note = findNote(db, id);
    if (!note)
        throw Failure(FailureCode::conflict, kNoteMissing);
    // Editing does not restore silently, although the update below writes a trash time of 0.
    if (!isNoteActive(note->trashTime))
        throw Failure(FailureCode::validation, QStringLiteral("回收站中的便签请先恢复再编辑"));
    db.update(
        db::NotesTable(),
        db::NotesCompanion{.title = input.title, .content = input.content, .updateTime = nowMs, .trashTime = qint64(0)},
        QStringLiteral("id = ?"), {id});
    return QString::number(id);
}

QString runTrash(Connection& db, qint64 nowMs, qint64 id)
{
    const auto note = findNote(db, id);
    if (!note)
        throw Failure(FailureCode::conflict, kNoteMissing);
    // A second move to the trash keeps the first trash time and still succeeds. The lower bound of
    // 1 matters because 0 means active: a clock value of 0 is stored as 1. The update time is not
    // written.
    if (note->trashTime < 1)
        db.update(db::NotesTable(), db::NotesCompanion{.trashTime = std::max<qint64>(nowMs, 1)},
                  QStringLiteral("id = ?"), {id});
    return QString::number(id);
}

QString runRestore(Connection& db, qint64 id)
{
    // Only existence is checked, so restoring an active note succeeds. The update time is not
    // written, and the note returns with the one it had.
    if (!findNote(db, id))
        throw Failure(FailureCode::conflict, QStringLiteral("便签不存在或已彻底删除"));
    db.update(db::NotesTable(), db::NotesCompanion{.trashTime = qint64(0)}, QStringLiteral("id = ?"), {id});
    return QString::number(id);
}

QString runDeleteNote(Connection& db, qint64 id)
{
    // Asks neither whether the note exists nor whether it is in the trash. Repeating the deletion
    // succeeds and returns the same id.
    db.deleteWhere(db::NotesTable(), QStringLiteral("id = ?"), {id});
    return QString::number(id);
}

QString runEmptyTrash(Connection& db)
{
    // Returns the number of deleted rows, not an id; an empty trash gives "0".
    return QString::number(db.deleteWhere(db::NotesTable(), QStringLiteral("trash_time > 0")));
}

// The payload of a single-id command.
Json idPayload(const char* name, qint64 id) { return Json::array({name, id}); }

} // namespace

QList<db::Note> NoteService::listNotes(Connection& db, bool trashed)
{
    // The two conditions meet at 0, so a note is in one list or the other. The trashed one must
    // agree with the condition in runEmptyTrash, or emptying would leave listed notes behind.
    const std::vector<db::Note> rows = db.selectRows(
        db::NotesTable(), trashed ? QStringLiteral("WHERE trash_time > 0") : QStringLiteral("WHERE trash_time <= 0"));
    const QList<db::Note> list(rows.begin(), rows.end());
    auto idOf = [](const db::Note& n) { return n.id; };
    auto updateOf = [](const db::Note& n) { return n.updateTime; };
    // The rows come without an ORDER BY, and these rules alone set the order. Trashed notes are
    // sorted with the trash time, active ones with the creation time, both also with update time
    // and id.
    if (trashed)
        return sortTrashedNotes<db::Note>(
            list, [](const db::Note& n) { return n.trashTime; }, updateOf, idOf);
    return sortActiveNotes<db::Note>(
        list, updateOf, [](const db::Note& n) { return n.createTime; }, idOf);
}

Command NoteService::createNoteCommand(const QString& content, const std::optional<QString>& title)
{
    // The body runs after this function has returned, so it captures copies; references to the
    // arguments would dangle.
    return Command{noteCreatePayload(content, title),
                   [content, title](Connection& c, qint64 nowMs) { return runCreateNote(c, nowMs, content, title); }};
}

Command NoteService::updateNoteCommand(qint64 id, const QString& content, const std::optional<QString>& title)
{
    // Payload and body must be given the same values, since the payload describes what the body
    // will do.
    return Command{noteUpdatePayload(id, content, title), [id, content, title](Connection& c, qint64 nowMs) {
                       return runUpdateNote(c, nowMs, id, content, title);
                   }};
}

Command NoteService::moveToTrashCommand(qint64 id)
{
    return Command{idPayload(kMoveNoteToTrashCommand, id),
                   [id](Connection& c, qint64 nowMs) { return runTrash(c, nowMs, id); }};
}

Command NoteService::restoreFromTrashCommand(qint64 id)
{
    // The time is ignored because restoring writes no timestamp of its own.
    return Command{idPayload(kRestoreNoteCommand, id), [id](Connection& c, qint64) { return runRestore(c, id); }};
}

Command NoteService::deletePermanentlyCommand(qint64 id)
{
    return Command{idPayload(kDeleteNoteCommand, id), [id](Connection& c, qint64) { return runDeleteNote(c, id); }};
}

Command NoteService::emptyTrashCommand()
{
    return Command{Json::array({kEmptyNoteTrashCommand}), [](Connection& c, qint64) { return runEmptyTrash(c); }};
}

// The parameters are taken by value because a coroutine can outlive the caller's arguments once it
// suspends. The service is not copied, so it must stay alive while the task still uses its
// database pointer.
QCoro::Task<qint64> NoteService::createNote(QString commandId, QString content, std::optional<QString> title)
{
    const QString result = co_await awaitCommand(m_db, std::move(commandId), createNoteCommand(content, title));
    co_return resultAsId(result);
}

QCoro::Task<> NoteService::updateNote(QString commandId, qint64 id, QString content, std::optional<QString> title)
{
    // The returned id is dropped, as the caller already has it; a failure comes out of the
    // co_await as an exception.
    co_await awaitCommand(m_db, std::move(commandId), updateNoteCommand(id, content, title));
}

QCoro::Task<> NoteService::moveToTrash(QString commandId, qint64 id)
{
    co_await awaitCommand(m_db, std::move(commandId), moveToTrashCommand(id));
}

QCoro::Task<> NoteService::restoreFromTrash(QString commandId, qint64 id)
{
    co_await awaitCommand(m_db, std::move(commandId), restoreFromTrashCommand(id));
}

QCoro::Task<> NoteService::deletePermanently(QString commandId, qint64 id)
{
    co_await awaitCommand(m_db, std::move(commandId), deletePermanentlyCommand(id));
}

QCoro::Task<qint64> NoteService::emptyTrash(QString commandId)
{
    // Here the number read back is the count of deleted notes, even though it goes through the
    // reader for ids.
    const QString result = co_await awaitCommand(m_db, std::move(commandId), emptyTrashCommand());
    co_return resultAsId(result);
}

QCoro::Task<std::optional<db::Note>> NoteService::getNote(qint64 id)
{
    // Captures only the id, not the service, so the read depends on nothing but the connection it
    // is given.
    auto body = [id](Connection& c) { return findNote(c, id); };
    std::optional<db::Note> note = co_await m_db->read(std::move(body));
    co_return note;
}

std::unique_ptr<db::Subscription> NoteService::watchNote(qint64 id,
                                                         std::function<void(std::optional<db::Note>)> onResult,
                                                         std::function<void(std::exception_ptr)> onError)
{
    // Delivers none once the note is deleted, but a trashed note still arrives, with its trash
    // time set. The caller owns the returned subscription.
    auto query = [id](Connection& c) { return findNote(c, id); };
    return m_db->watch(query, std::move(onResult), std::move(onError));
}

std::unique_ptr<db::Subscription> NoteService::watchActiveNotes(std::function<void(QList<db::Note>)> onResult,
                                                                std::function<void(std::exception_ptr)> onError)
{
    // listNotes needs no service object, so the query captures nothing and can be run again at any
    // time.
    auto query = [](Connection& c) { return listNotes(c, false); };
    return m_db->watch(query, std::move(onResult), std::move(onError));
}

std::unique_ptr<db::Subscription> NoteService::watchTrashedNotes(std::function<void(QList<db::Note>)> onResult,
                                                                 std::function<void(std::exception_ptr)> onError)
{
    auto query = [](Connection& c) { return listNotes(c, true); };
    return m_db->watch(query, std::move(onResult), std::move(onError));
}

} // namespace zm::notebook
