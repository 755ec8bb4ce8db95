// The note trash's state: the trashed notes as a list model (most recently
// trashed first), whether "清空回收站" may be pressed (not while the list is
// empty or loading), the texts of its two questions, and restore, delete for
// good and empty, each under a fresh command id once the screen's question
// was confirmed. Brief messages arrive through `message`.
#pragma once

#include "features/framework/async_action.h"
#include "features/framework/screen_inputs.h"
#include "features/notebook/notebook_models.h"

#include <QCoro/QCoroTask>
#include <QtQml/qqmlregistration.h>

namespace zm::notebook {

class NoteTrashNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool loading READ loading NOTIFY statusChanged)
    Q_PROPERTY(QString error READ error NOTIFY statusChanged)
    Q_PROPERTY(bool canEmpty READ canEmpty NOTIFY statusChanged)
    Q_PROPERTY(zm::notebook::NoteCardModel* notes READ notes CONSTANT)

public:
    explicit NoteTrashNotifier(QObject* parent = nullptr);
    ~NoteTrashNotifier() override;

    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    bool canEmpty() const { return !m_loading && m_notes->count() > 0; }
    NoteCardModel* notes() const { return m_notes; }

    // "「" + the note's display title + "」将被永久删除，无法恢复。"
    Q_INVOKABLE QString deletePrompt(int noteId) const;
    // "回收站内的 N 条便签将被永久删除，无法恢复。" with the count shown.
    Q_INVOKABLE QString emptyPrompt() const;

    Q_INVOKABLE void restore(int noteId);
    QCoro::Task<bool> restoreAsync(qint64 noteId);
    Q_INVOKABLE void deletePermanently(int noteId);
    QCoro::Task<bool> deletePermanentlyAsync(qint64 noteId);
    Q_INVOKABLE void emptyTrash();
    QCoro::Task<bool> emptyTrashAsync();

signals:
    void statusChanged();
    void message(const QString& text);

private:
    void followInputs() override;
    void inputsChanged() override;
    // Runs `write` on the note service; its text on success, the failure's
    // message otherwise.
    QCoro::Task<bool> runWrite(std::function<QCoro::Task<QString>(std::shared_ptr<NoteService>)> write);

    bool m_loading = true;
    QString m_error;
    NoteCardModel* m_notes;
    fw::AsyncAction m_action;
};

} // namespace zm::notebook
