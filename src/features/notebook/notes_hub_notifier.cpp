/*
 * Turns the list of trashed notes into a count and a label, signalling only when the count
 * differs.
 */
#include "features/notebook/notes_hub_notifier.h"

#include "features/notebook/notebook_providers.h"

namespace zm::notebook {

void NotesHubNotifier::followInputs() { inputs().follow(trashedNotesProvider); }

void NotesHubNotifier::inputsChanged()
{
    const std::optional<QList<db::Note>> trashed = inputs().valueOf(trashedNotesProvider);
    // Without a list the count is 0, which trashText shows as the plain label.
    const int count = trashed ? int(trashed->size()) : 0;
    if (count != m_count) {
        m_count = count;
        emit trashCountChanged();
    }
}

QString NotesHubNotifier::trashText() const
{
    return m_count == 0 ? QStringLiteral("回收站") : QStringLiteral("回收站 (%1)").arg(m_count);
}

} // namespace zm::notebook
