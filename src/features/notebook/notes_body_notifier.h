// The notes tab's state: the search text (the app-wide NoteSearchQuery, so
// it survives a tab switch and goes when the hub closes), the filtered
// active notes as a list model, which empty state shows, and moving a note
// to the trash from its card (no question; a fresh command id per press).
// Brief messages arrive through `message`.
#pragma once

#include "features/framework/async_action.h"
#include "features/framework/screen_inputs.h"
#include "features/notebook/notebook_models.h"

#include <QCoro/QCoroTask>
#include <QtQml/qqmlregistration.h>

namespace zm::notebook {

class NotesBodyNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    // The text as typed, untrimmed; every change is the search text.
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    // The clear button shows while the text is not empty (spaces count).
    Q_PROPERTY(bool clearShown READ clearShown NOTIFY searchTextChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY statusChanged)
    Q_PROPERTY(QString error READ error NOTIFY statusChanged)
    // Empty list: the no-match state while the trimmed text is not empty,
    // else "还没有便签".
    Q_PROPERTY(bool searching READ searching NOTIFY statusChanged)
    Q_PROPERTY(zm::notebook::NoteCardModel* notes READ notes CONSTANT)

public:
    explicit NotesBodyNotifier(QObject* parent = nullptr);
    ~NotesBodyNotifier() override;

    QString searchText() const { return m_search; }
    void setSearchText(const QString& text);
    bool clearShown() const { return !m_search.isEmpty(); }
    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    bool searching() const { return m_searching; }
    NoteCardModel* notes() const { return m_notes; }

    // Empties the field and the search text.
    Q_INVOKABLE void clearSearch();
    Q_INVOKABLE void moveToTrash(int noteId);
    QCoro::Task<bool> moveToTrashAsync(qint64 noteId);

signals:
    void searchTextChanged();
    void statusChanged();
    void message(const QString& text);

private:
    void followInputs() override;
    void inputsChanged() override;

    QString m_search;
    bool m_loading = true;
    bool m_searching = false;
    QString m_error;
    NoteCardModel* m_notes;
    fw::AsyncAction m_action;
};

} // namespace zm::notebook
