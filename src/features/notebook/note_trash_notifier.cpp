/*
 * Feeds the trash list from trashedNotesProvider and runs its three writes through one shared
 * path. Each write method makes its command id, wraps a helper coroutine that returns the success
 * text, and hands it to runWrite, which fetches the service and emits either that text or the
 * failure's message. No write edits the model: rows change only when the provider delivers a new
 * list to inputsChanged().
 */
#include "features/notebook/note_trash_notifier.h"

#include "core/failure.h"
#include "features/framework/command_ids.h"
#include "features/notebook/notebook_providers.h"

#include <QPointer>

namespace zm::notebook {

namespace {

// Like its two siblings it takes its arguments by value, so they live in the coroutine frame and
// do not depend on the lambda that made the call.
QCoro::Task<QString> restoreNote(std::shared_ptr<NoteService> service, QString commandId, qint64 id)
{
    co_await service->restoreFromTrash(commandId, id);
    co_return QStringLiteral("便签已恢复");
}

QCoro::Task<QString> deleteNote(std::shared_ptr<NoteService> service, QString commandId, qint64 id)
{
    co_await service->deletePermanently(commandId, id);
    co_return QStringLiteral("便签已彻底删除");
}

QCoro::Task<QString> emptyNotes(std::shared_ptr<NoteService> service, QString commandId)
{
    // The number comes from the service, not from the model, so it can differ from the one
    // emptyPrompt() showed.
    const qint64 deleted = co_await service->emptyTrash(commandId);
    co_return QStringLiteral("已清空回收站（共删除 %1 条）").arg(deleted);
}

} // namespace

NoteTrashNotifier::NoteTrashNotifier(QObject* parent)
    : fw::ScreenViewModel(parent), m_notes(new NoteCardModel(NoteCardModel::TimeShown::trashed, this))
{}

NoteTrashNotifier::~NoteTrashNotifier() { m_action.ownerGone(); }

void NoteTrashNotifier::followInputs() { inputs().follow(trashedNotesProvider); }

void NoteTrashNotifier::inputsChanged()
{
    fw::ProviderContainer* c = container();
    if (!c)
        return;
    const std::optional<QList<db::Note>> notes = inputs().valueOf(trashedNotesProvider);
    // Read before setNotes() because canEmpty() depends on the row count.
    const bool couldEmpty = canEmpty();
    if (notes)
        m_notes->setNotes(*notes);
    const QString error = inputs().errorMessage();
    // Loading means neither a value nor an error yet. Without a value the rows already shown stay
    // in place.
    const bool loading = !notes && error.isEmpty();
    // canEmpty is compared separately because it can change alone: going from 3 notes to 0 leaves
    // loading and error equal but turns it from true to false. Going from 3 to 2 emits nothing
    // here.
    if (loading != m_loading || error != m_error || couldEmpty != canEmpty()) {
        m_loading = loading;
        m_error = error;
        emit statusChanged();
    }
}

QString NoteTrashNotifier::deletePrompt(int noteId) const
{
    // The title is resolved from the model's current rows; an id no longer among them leaves the
    // brackets empty, "「」".
    const std::optional<db::Note> note = m_notes->noteById(noteId);
    const QString title = note ? resolveNoteDisplayTitle(note->content, note->title) : QString();
    return QStringLiteral("「") + title + QStringLiteral("」将被永久删除，无法恢复。");
}

QString NoteTrashNotifier::emptyPrompt() const
{
    return QStringLiteral("回收站内的 %1 条便签将被永久删除，无法恢复。").arg(m_notes->count());
}

QCoro::Task<bool> NoteTrashNotifier::runWrite(std::function<QCoro::Task<QString>(std::shared_ptr<NoteService>)> write)
{
    QPointer<fw::ProviderContainer> c = container();
    std::function<QCoro::Task<>()> body = [this, c, write]() -> QCoro::Task<> {
        if (!c)
            co_return;
        std::shared_ptr<NoteService> service = co_await m_action.step(c->read(noteServiceProvider));
        // The message follows the finished write, so a write that throws never announces success;
        // its exception goes to the failure handler below.
        const QString text = co_await m_action.step(write(service));
        emit message(text);
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) { emit message(failureMessageOf(e)); };
    const bool ok = co_await m_action.launch(std::move(body), std::move(failed));
    co_return ok;
}

// The returned task is dropped: a QCoro task starts at once and runs on without its handle, and
// the outcome reaches QML through message.
void NoteTrashNotifier::restore(int noteId) { restoreAsync(noteId); }

QCoro::Task<bool> NoteTrashNotifier::restoreAsync(qint64 noteId)
{
    const QString commandId = fw::freshUuid();
    std::function<QCoro::Task<QString>(std::shared_ptr<NoteService>)> write =
        [commandId, noteId](std::shared_ptr<NoteService> s) { return restoreNote(std::move(s), commandId, noteId); };
    const bool ok = co_await runWrite(std::move(write));
    co_return ok;
}

void NoteTrashNotifier::deletePermanently(int noteId) { deletePermanentlyAsync(noteId); }

QCoro::Task<bool> NoteTrashNotifier::deletePermanentlyAsync(qint64 noteId)
{
    const QString commandId = fw::freshUuid();
    std::function<QCoro::Task<QString>(std::shared_ptr<NoteService>)> write =
        [commandId, noteId](std::shared_ptr<NoteService> s) { return deleteNote(std::move(s), commandId, noteId); };
    const bool ok = co_await runWrite(std::move(write));
    co_return ok;
}

void NoteTrashNotifier::emptyTrash() { emptyTrashAsync(); }

QCoro::Task<bool> NoteTrashNotifier::emptyTrashAsync()
{
    const QString commandId = fw::freshUuid();
    std::function<QCoro::Task<QString>(std::shared_ptr<NoteService>)> write =
        [commandId](std::shared_ptr<NoteService> s) { return emptyNotes(std::move(s), commandId); };
    const bool ok = co_await runWrite(std::move(write));
    co_return ok;
}

} // namespace zm::notebook
