// The note editor's state: a new note (noteId -1) or one to edit, loaded
// once; the title and body as typed; the save under an id of the editor's
// own CommandIds (an unchanged form after a failure sends the same id) and
// the move to the trash under a fresh one. `closed` asks the page to close
// after a successful write; failures become `error` and the texts stay.
#pragma once

#include "features/framework/async_action.h"
#include "features/framework/command_ids.h"
#include "features/framework/screen_inputs.h"
#include "features/notebook/note_form.h"

#include <QCoro/QCoroTask>
#include <QtQml/qqmlregistration.h>

namespace zm::notebook {

class NoteEditorNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    // Set before the object completes: the note to edit, -1 for a new one.
    Q_PROPERTY(int noteId READ noteId WRITE setNoteId NOTIFY stateChanged)
    Q_PROPERTY(bool editing READ editing NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    // "创建于 … · 最后修改 …" once both times are known, else "".
    Q_PROPERTY(QString timesText READ timesText NOTIFY stateChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY formChanged)
    Q_PROPERTY(QString body READ body WRITE setBody NOTIFY formChanged)
    Q_PROPERTY(int titleLimit READ titleLimit CONSTANT)

public:
    explicit NoteEditorNotifier(QObject* parent = nullptr);
    ~NoteEditorNotifier() override;

    int noteId() const { return int(m_noteId.value_or(-1)); }
    void setNoteId(int id);
    bool editing() const { return m_noteId.has_value(); }
    bool loading() const { return m_loading; }
    bool saving() const { return m_action.busy(); }
    QString error() const { return m_action.hasError() ? m_action.errorMessage() : m_loadError; }
    QString timesText() const;
    QString title() const { return m_title; }
    void setTitle(const QString& text);
    QString body() const { return m_body; }
    void setBody(const QString& text);
    int titleLimit() const { return 100; }

    NoteForm form() const { return NoteForm{m_noteId, m_title, m_body}; }
    // The id of the last save sent (tests).
    QString lastCommandId() const { return m_lastCommandId; }

    // Saves (a call while a write runs does nothing); `closed` on success.
    Q_INVOKABLE void save();
    QCoro::Task<bool> saveAsync();
    // Moves the edited note to the trash; `closed` on success.
    Q_INVOKABLE void moveToTrash();
    QCoro::Task<bool> moveToTrashAsync();

signals:
    void stateChanged();
    void formChanged();
    void closed();

private:
    void inputsChanged() override;
    QCoro::Task<> load();

    std::optional<qint64> m_noteId;
    bool m_loading = true, m_loadStarted = false;
    QString m_loadError;
    QString m_title, m_body;
    std::optional<qint64> m_createTime, m_updateTime;
    QString m_lastCommandId;
    fw::CommandIds m_commandIds;
    fw::AsyncAction m_action{[this] { emit stateChanged(); }};
};

} // namespace zm::notebook
