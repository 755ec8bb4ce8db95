#include "data/notebook/note_service.h"

#include "data/db/tables/row_rules.h"
#include "data/command/tool_commands.h"
#include "domain/notebook/wish_note_rules.h"

namespace zm {

using db::Connection;

namespace {

const QString kNoteMissing = QStringLiteral("便签不存在或已删除");

std::optional<db::Note> findNote(Connection& db, qint64 id)
{
    auto rows = db.selectRows(db::NotesTable(), QStringLiteral("WHERE id = ?1"), {id});
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

Json noteCreatePayload(const QString& content, const std::optional<QString>& title)
{
    return Json::array({kCreateNoteCommand, tools::jsonOptional(title), tools::jsonText(content)});
}

Json noteUpdatePayload(qint64 id, const QString& content, const std::optional<QString>& title)
{
    return Json::array({kUpdateNoteCommand, id, tools::jsonOptional(title), tools::jsonText(content)});
}

QString runCreateNote(Connection& db, qint64 nowMs, const QString& content, const std::optional<QString>& title)
{
    const ValidatedNoteInput input = validateNoteInput(content, title);
    const qint64 id = db.insert(db::NotesTable(), db::NotesCompanion{.title = input.title,
                                                                     .content = input.content,
                                                                     .createTime = nowMs,
                                                                     .updateTime = nowMs,
                                                                     .trashTime = qint64(0)});
    return QString::number(id);
}

QString runUpdateNote(Connection& db, qint64 nowMs, qint64 id, const QString& content, const std::optional<QString>& title)
{
    const ValidatedNoteInput input = validateNoteInput(content, title);
    const auto note = findNote(db, id);
    if (!note)
        throw Failure(FailureCode::conflict, kNoteMissing);
    if (!isNoteActive(note->trashTime))
        throw Failure(FailureCode::validation, QStringLiteral("回收站中的便签请先恢复再编辑"));
    db.update(db::NotesTable(),
              db::NotesCompanion{.title = input.title, .content = input.content, .updateTime = nowMs, .trashTime = qint64(0)},
              QStringLiteral("id = ?"), {id});
    return QString::number(id);
}

QString runTrash(Connection& db, qint64 nowMs, qint64 id)
{
    const auto note = findNote(db, id);
    if (!note)
        throw Failure(FailureCode::conflict, kNoteMissing);
    if (note->trashTime < 1)
        db.update(db::NotesTable(), db::NotesCompanion{.trashTime = std::max<qint64>(nowMs, 1)}, QStringLiteral("id = ?"),
                  {id});
    return QString::number(id);
}

QString runRestore(Connection& db, qint64 id)
{
    if (!findNote(db, id))
        throw Failure(FailureCode::conflict, QStringLiteral("便签不存在或已彻底删除"));
    db.update(db::NotesTable(), db::NotesCompanion{.trashTime = qint64(0)}, QStringLiteral("id = ?"), {id});
    return QString::number(id);
}

QString runDeleteNote(Connection& db, qint64 id)
{
    db.deleteWhere(db::NotesTable(), QStringLiteral("id = ?"), {id});
    return QString::number(id);
}

QString runEmptyTrash(Connection& db)
{
    return QString::number(db.deleteWhere(db::NotesTable(), QStringLiteral("trash_time > 0")));
}

// The single-id commands: their payload and action.
Json idPayload(const char* name, qint64 id) { return Json::array({name, id}); }

} // namespace

QList<db::Note> NoteService::listNotes(Connection& db, bool trashed)
{
    const std::vector<db::Note> rows =
        db.selectRows(db::NotesTable(), trashed ? QStringLiteral("WHERE trash_time > 0") : QStringLiteral("WHERE trash_time <= 0"));
    const QList<db::Note> list(rows.begin(), rows.end());
    auto idOf = [](const db::Note& n) { return n.id; };
    auto updateOf = [](const db::Note& n) { return n.updateTime; };
    if (trashed)
        return sortTrashedNotes<db::Note>(list, [](const db::Note& n) { return n.trashTime; }, updateOf, idOf);
    return sortActiveNotes<db::Note>(list, updateOf, [](const db::Note& n) { return n.createTime; }, idOf);
}

qint64 NoteService::createNoteIn(Connection& db, qint64 nowMs, const QString& commandId, const QString& content,
                                 const std::optional<QString>& title)
{
    const CommandKey key = CommandKey::of(commandId, noteCreatePayload(content, title));
    return tools::resultAsId(
        executeCommand(db, key, nowMs, [&](Connection& c) { return runCreateNote(c, nowMs, content, title); }).result);
}

void NoteService::updateNoteIn(Connection& db, qint64 nowMs, const QString& commandId, qint64 id,
                               const QString& content, const std::optional<QString>& title)
{
    const CommandKey key = CommandKey::of(commandId, noteUpdatePayload(id, content, title));
    executeCommand(db, key, nowMs, [&](Connection& c) { return runUpdateNote(c, nowMs, id, content, title); });
}

void NoteService::moveToTrashIn(Connection& db, qint64 nowMs, const QString& commandId, qint64 id)
{
    const CommandKey key = CommandKey::of(commandId, idPayload(kMoveNoteToTrashCommand, id));
    executeCommand(db, key, nowMs, [&](Connection& c) { return runTrash(c, nowMs, id); });
}

void NoteService::restoreFromTrashIn(Connection& db, qint64 nowMs, const QString& commandId, qint64 id)
{
    const CommandKey key = CommandKey::of(commandId, idPayload(kRestoreNoteCommand, id));
    executeCommand(db, key, nowMs, [&](Connection& c) { return runRestore(c, id); });
}

void NoteService::deletePermanentlyIn(Connection& db, qint64 nowMs, const QString& commandId, qint64 id)
{
    const CommandKey key = CommandKey::of(commandId, idPayload(kDeleteNoteCommand, id));
    executeCommand(db, key, nowMs, [&](Connection& c) { return runDeleteNote(c, id); });
}

qint64 NoteService::emptyTrashIn(Connection& db, qint64 nowMs, const QString& commandId)
{
    const CommandKey key = CommandKey::of(commandId, Json::array({kEmptyNoteTrashCommand}));
    return tools::resultAsId(executeCommand(db, key, nowMs, [&](Connection& c) { return runEmptyTrash(c); }).result);
}

QCoro::Task<qint64> NoteService::createNote(QString commandId, QString content, std::optional<QString> title)
{
    Json payload = noteCreatePayload(content, title);
    auto action = [content, title](Connection& c, qint64 nowMs) { return runCreateNote(c, nowMs, content, title); };
    qint64 id = co_await runCommand<qint64>(m_db, std::move(commandId), std::move(payload), action, tools::resultAsId);
    co_return id;
}

QCoro::Task<> NoteService::updateNote(QString commandId, qint64 id, QString content, std::optional<QString> title)
{
    Json payload = noteUpdatePayload(id, content, title);
    auto action = [id, content, title](Connection& c, qint64 nowMs) { return runUpdateNote(c, nowMs, id, content, title); };
    co_await runCommand<void>(m_db, std::move(commandId), std::move(payload), action, tools::ignoreResult);
}

QCoro::Task<> NoteService::moveToTrash(QString commandId, qint64 id)
{
    auto action = [id](Connection& c, qint64 nowMs) { return runTrash(c, nowMs, id); };
    Json payload = idPayload(kMoveNoteToTrashCommand, id);
    co_await runCommand<void>(m_db, std::move(commandId), std::move(payload), action,
                              tools::ignoreResult);
}

QCoro::Task<> NoteService::restoreFromTrash(QString commandId, qint64 id)
{
    auto action = [id](Connection& c, qint64) { return runRestore(c, id); };
    Json payload = idPayload(kRestoreNoteCommand, id);
    co_await runCommand<void>(m_db, std::move(commandId), std::move(payload), action, tools::ignoreResult);
}

QCoro::Task<> NoteService::deletePermanently(QString commandId, qint64 id)
{
    auto action = [id](Connection& c, qint64) { return runDeleteNote(c, id); };
    Json payload = idPayload(kDeleteNoteCommand, id);
    co_await runCommand<void>(m_db, std::move(commandId), std::move(payload), action, tools::ignoreResult);
}

QCoro::Task<qint64> NoteService::emptyTrash(QString commandId)
{
    Json payload = Json::array({kEmptyNoteTrashCommand});
    auto action = [](Connection& c, qint64) { return runEmptyTrash(c); };
    qint64 n = co_await runCommand<qint64>(m_db, std::move(commandId), std::move(payload), action, tools::resultAsId);
    co_return n;
}

QCoro::Task<std::optional<db::Note>> NoteService::getNote(qint64 id)
{
    auto body = [id](Connection& c) { return findNote(c, id); };
    std::optional<db::Note> note = co_await m_db->read(std::move(body));
    co_return note;
}

std::unique_ptr<db::Subscription> NoteService::watchNote(qint64 id, std::function<void(std::optional<db::Note>)> onResult,
                                                         std::function<void(std::exception_ptr)> onError)
{
    auto query = [id](Connection& c) { return findNote(c, id); };
    return m_db->watch(query, std::move(onResult), std::move(onError));
}

std::unique_ptr<db::Subscription> NoteService::watchActiveNotes(std::function<void(QList<db::Note>)> onResult,
                                                                std::function<void(std::exception_ptr)> onError)
{
    auto query = [](Connection& c) { return listNotes(c, false); };
    return m_db->watch(query, std::move(onResult), std::move(onError));
}

std::unique_ptr<db::Subscription> NoteService::watchTrashedNotes(std::function<void(QList<db::Note>)> onResult,
                                                                 std::function<void(std::exception_ptr)> onError)
{
    auto query = [](Connection& c) { return listNotes(c, true); };
    return m_db->watch(query, std::move(onResult), std::move(onError));
}

} // namespace zm
