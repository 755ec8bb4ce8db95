/*
 * Keeps the notes tab's field and cards in step with the app-wide search text and the list it
 * filters. Typing writes the text to the provider, and the filtered notes come back through
 * inputsChanged. The text is held both here and in the provider; comparing before each emit keeps
 * the two from echoing each other. Trashing a note runs as a coroutine in m_action and reports
 * through message.
 */
#include "features/notebook/notes_body_notifier.h"

#include "core/failure.h"
#include "features/framework/command_ids.h"
#include "features/notebook/notebook_providers.h"

#include <QPointer>

namespace zm::notebook {

NotesBodyNotifier::NotesBodyNotifier(QObject* parent)
    : fw::ScreenViewModel(parent), m_notes(new NoteCardModel(NoteCardModel::TimeShown::updated, this))
{}

// Bodies of the action capture this and may still be suspended, so it has to learn that the owner
// is going.
NotesBodyNotifier::~NotesBodyNotifier() { m_action.ownerGone(); }

void NotesBodyNotifier::followInputs()
{
    inputs().follow(noteSearchQueryProvider);
    inputs().follow(filteredActiveNotesProvider);
}

void NotesBodyNotifier::inputsChanged()
{
    fw::ProviderContainer* c = container();
    if (!c)
        return;
    const QString held = NoteSearchQuery::of(*c);
    if (held != m_search) {
        m_search = held;
        emit searchTextChanged();
    }
    const std::optional<QList<db::Note>> notes = inputs().valueOf(filteredActiveNotesProvider);
    QString error = inputs().errorMessage();
    if (error.isEmpty()) {
        // When inputs() reports no error, the filtered list's own snapshot is asked as well: a
        // failure missed here would leave loading true with no list to come.
        const fw::ProviderSnapshot s = c->snapshot(filteredActiveNotesProvider, false);
        if (s.status == fw::ProviderStatus::error)
            error = s.errorMessage;
    }
    // Without a value the model keeps the cards it has.
    if (notes)
        m_notes->setNotes(*notes);
    const bool loading = !notes && error.isEmpty();
    const bool searching = !m_search.trimmed().isEmpty();
    if (loading != m_loading || error != m_error || searching != m_searching) {
        m_loading = loading;
        m_error = error;
        m_searching = searching;
        emit statusChanged();
    }
}

void NotesBodyNotifier::setSearchText(const QString& text)
{
    if (text == m_search)
        return;
    // Stored before the provider is written, so an inputsChanged caused by that write finds equal
    // texts and does not emit again.
    m_search = text;
    emit searchTextChanged();
    if (fw::ProviderContainer* c = container())
        NoteSearchQuery::set(*c, text);
}

void NotesBodyNotifier::clearSearch()
{
    if (!m_search.isEmpty()) {
        m_search.clear();
        emit searchTextChanged();
    }
    if (fw::ProviderContainer* c = container())
        NoteSearchQuery::clear(*c);
}

void NotesBodyNotifier::moveToTrash(int noteId) { moveToTrashAsync(noteId); }

QCoro::Task<bool> NotesBodyNotifier::moveToTrashAsync(qint64 noteId)
{
    QPointer<fw::ProviderContainer> c = container();
    const QString commandId = fw::freshUuid();
    std::function<QCoro::Task<>()> body = [this, c, noteId, commandId]() -> QCoro::Task<> {
        if (!c)
            co_return;
        std::shared_ptr<NoteService> service = co_await m_action.step(c->read(noteServiceProvider));
        co_await m_action.step(service->moveToTrash(commandId, noteId));
        emit message(QStringLiteral("便签已移入回收站"));
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) { emit message(failureMessageOf(e)); };
    const bool ok = co_await m_action.launch(std::move(body), std::move(failed));
    co_return ok;
}

} // namespace zm::notebook
