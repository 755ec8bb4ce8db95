// NoteService: the only writer of the note table. Notes are created and
// edited while active, moved to the trash and restored, deleted one by one
// or all trashed ones at once, each as an idempotent command; a single note
// and the active and trashed lists are read once or watched.
#pragma once

#include "data/db/database.h"
#include "data/db/tables/note_table.h"
#include "data/command/command.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace zm::notebook {

inline const char* const kCreateNoteCommand = "create-note-v1";
inline const char* const kUpdateNoteCommand = "update-note-v1";
inline const char* const kMoveNoteToTrashCommand = "move-note-trash-v1";
inline const char* const kRestoreNoteCommand = "restore-note-trash-v1";
inline const char* const kDeleteNoteCommand = "delete-note-perm-v1";
inline const char* const kEmptyNoteTrashCommand = "empty-note-trash-v1";

class NoteService {
public:
    explicit NoteService(std::shared_ptr<db::AppDatabase> database) : m_db(std::move(database)) {}

    // Returns the new note's id. Fails with the input checks and the command's.
    QCoro::Task<qint64> createNote(QString commandId, QString content, std::optional<QString> title);
    // Fails with conflict "便签不存在或已删除" and validation
    // "回收站中的便签请先恢复再编辑".
    QCoro::Task<> updateNote(QString commandId, qint64 id, QString content, std::optional<QString> title);
    // A note already in the trash keeps its first trash time.
    QCoro::Task<> moveToTrash(QString commandId, qint64 id);
    // Fails with conflict "便签不存在或已彻底删除".
    QCoro::Task<> restoreFromTrash(QString commandId, qint64 id);
    // A missing note is no error.
    QCoro::Task<> deletePermanently(QString commandId, qint64 id);
    // Returns the number of notes deleted (a replay: the first run's).
    QCoro::Task<qint64> emptyTrash(QString commandId);

    QCoro::Task<std::optional<db::Note>> getNote(qint64 id);
    std::unique_ptr<db::Subscription> watchNote(qint64 id, std::function<void(std::optional<db::Note>)> onResult,
                                                std::function<void(std::exception_ptr)> onError = nullptr);
    std::unique_ptr<db::Subscription> watchActiveNotes(std::function<void(QList<db::Note>)> onResult,
                                                       std::function<void(std::exception_ptr)> onError = nullptr);
    std::unique_ptr<db::Subscription> watchTrashedNotes(std::function<void(QList<db::Note>)> onResult,
                                                        std::function<void(std::exception_ptr)> onError = nullptr);

    // ---- the commands as values (run awaited above, or with runCommandIn
    // inside a caller's transaction); results: the note's id, or the number
    // deleted by emptyTrashCommand, as decimal text (resultAsId) ----
    static Command createNoteCommand(const QString& content, const std::optional<QString>& title);
    static Command updateNoteCommand(qint64 id, const QString& content, const std::optional<QString>& title);
    static Command moveToTrashCommand(qint64 id);
    static Command restoreFromTrashCommand(qint64 id);
    static Command deletePermanentlyCommand(qint64 id);
    static Command emptyTrashCommand();

    // Active notes (trashed false) or trashed ones (true), in list order.
    static QList<db::Note> listNotes(db::Connection& db, bool trashed);

private:
    std::shared_ptr<db::AppDatabase> m_db;
};

} // namespace zm::notebook
