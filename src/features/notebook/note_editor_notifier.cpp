/*
 * Drives the note editor: the first inputs that carry a database start a single load, the setters
 * keep the typed texts, and both writes go through m_action. Each write copies its arguments
 * before it first suspends, reaches NoteService through the provider container, and emits closed
 * only when the action reports success. m_action also supplies the busy flag and the liveness
 * handle that load() checks when it resumes.
 */
#include "features/notebook/note_editor_notifier.h"

#include "core/failure.h"
#include "features/notebook/notebook_providers.h"
#include "ui/kit/display_format.h"

#include <QDateTime>
#include <QPointer>

namespace zm::notebook {

NoteEditorNotifier::NoteEditorNotifier(QObject* parent) : fw::ScreenViewModel(parent) {}

// A load or a write may still be suspended here with a captured this, so the action is told that
// its owner is going.
NoteEditorNotifier::~NoteEditorNotifier() { m_action.ownerGone(); }

void NoteEditorNotifier::setNoteId(int id)
{
    // Negative ids stand for a new note: -1 becomes nullopt, while 0 and above are kept as the id.
    const std::optional<qint64> next = id >= 0 ? std::optional<qint64>(id) : std::nullopt;
    if (next == m_noteId)
        return;
    m_noteId = next;
    emit stateChanged();
}

void NoteEditorNotifier::setTitle(const QString& text)
{
    if (text == m_title)
        return;
    m_title = text;
    emit formChanged();
}

void NoteEditorNotifier::setBody(const QString& text)
{
    if (text == m_body)
        return;
    m_body = text;
    emit formChanged();
}

QString NoteEditorNotifier::timesText() const
{
    if (!m_createTime || !m_updateTime)
        return QString();
    return QStringLiteral("创建于 ") + ui::formatDateTime(QDateTime::fromMSecsSinceEpoch(*m_createTime))
        + QStringLiteral(" · 最后修改 ") + ui::formatDateTime(QDateTime::fromMSecsSinceEpoch(*m_updateTime));
}

void NoteEditorNotifier::inputsChanged()
{
    // Inputs can change many times. The flag is set before load() runs, so a later change cannot
    // load again and replace typed text with the stored note.
    if (!m_loadStarted && inputs().database()) {
        m_loadStarted = true;
        load();
    }
}

// A new note skips the whole block, reaches no await and stops loading at once. An existing one
// fills the form first and reports the state last, which also refreshes timesText.
QCoro::Task<> NoteEditorNotifier::load()
{
    const fw::Liveness alive = m_action.liveness();
    QPointer<fw::ProviderContainer> c = container();
    if (m_noteId && c) {
        try {
            const qint64 id = *m_noteId;
            std::shared_ptr<NoteService> service = co_await c->read(noteServiceProvider);
            const std::optional<db::Note> note = co_await service->getNote(id);
            // The editor may have been destroyed during the awaits, so no member is touched before
            // this check; the id was copied to a local for the same reason.
            if (!alive)
                co_return;
            // Thrown inside the try, so a missing note ends in m_loadError just like a failure of
            // the service.
            if (!note)
                throw Failure(FailureCode::conflict, QStringLiteral("便签不存在或已删除"));
            m_title = note->title.value_or(QString());
            m_body = note->content;
            m_createTime = note->createTime;
            m_updateTime = note->updateTime;
            emit formChanged();
        } catch (const Failure&) {
            if (!alive)
                co_return;
            m_loadError = failureMessageOf(std::current_exception());
        }
    }
    m_loading = false;
    emit stateChanged();
}

void NoteEditorNotifier::save() { saveAsync(); }

QCoro::Task<bool> NoteEditorNotifier::saveAsync()
{
    if (saving())
        co_return false;
    QPointer<fw::ProviderContainer> c = container();
    // A snapshot of the form: text typed while the save runs is not part of it.
    const NoteSaveDraft draft = draftOf(form());
    m_lastCommandId = m_commandIds.forPayload(draft.payload);
    // error() falls back to this text when the action has no error, so an old load failure would
    // show again if it stayed.
    m_loadError.clear();
    const QString commandId = m_lastCommandId;
    std::function<QCoro::Task<>()> body = [this, c, draft, commandId]() -> QCoro::Task<> {
        if (!c)
            throw Failure(FailureCode::cancelled, QStringLiteral("操作未完成，请重试。"));
        std::shared_ptr<NoteService> s = co_await m_action.step(c->read(noteServiceProvider));
        if (draft.noteId)
            co_await m_action.step(s->updateNote(commandId, *draft.noteId, draft.content, draft.title));
        else
            co_await m_action.step(s->createNote(commandId, draft.content, draft.title));
    };
    const bool ok = co_await m_action.run(std::move(body));
    if (ok)
        emit closed(); // after the busy flag cleared: the page may be left now
    co_return ok;
}

void NoteEditorNotifier::moveToTrash() { moveToTrashAsync(); }

QCoro::Task<bool> NoteEditorNotifier::moveToTrashAsync()
{
    // A new note has no stored row to move, so the call returns false and leaves the error as it
    // was.
    if (saving() || !m_noteId)
        co_return false;
    QPointer<fw::ProviderContainer> c = container();
    m_loadError.clear();
    const qint64 id = *m_noteId;
    const QString commandId = fw::freshUuid();
    std::function<QCoro::Task<>()> body = [this, c, id, commandId]() -> QCoro::Task<> {
        if (!c)
            throw Failure(FailureCode::cancelled, QStringLiteral("操作未完成，请重试。"));
        std::shared_ptr<NoteService> s = co_await m_action.step(c->read(noteServiceProvider));
        co_await m_action.step(s->moveToTrash(commandId, id));
    };
    const bool ok = co_await m_action.run(std::move(body));
    if (ok)
        emit closed(); // after the busy flag cleared: the page may be left now
    co_return ok;
}

} // namespace zm::notebook
