// The desktop's file dialogs for FileAccess: a DialogFileChooser asks its
// page to show a Qt Quick FileDialog (saveRequested, openRequested,
// directoryRequested) and waits for the page's answer (chosen, dismissed,
// unavailable). One question is open at a time; a new one dismisses the
// previous. The wait always ends: with the page's answer (resumed on the
// next loop turn), with a Failure when the dialog cannot be shown, and as
// dismissed when the owner goes (dismissAll). Defined in file_access.cpp.
#pragma once

#include "data/files/file_access.h"

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <coroutine>

namespace zm {

class DialogFileChooser : public QObject, public files::FileChooser {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A page's view model owns its file dialogs.")

public:
    explicit DialogFileChooser(QObject* parent = nullptr);
    ~DialogFileChooser() override;

    QCoro::Task<std::optional<QString>> chooseSaveLocation(QString suggestedFileName,
                                                           std::optional<files::FileTypeGroup> group) override;
    QCoro::Task<std::optional<QString>> chooseDirectory(std::optional<QString> initialDirectory) override;
    QCoro::Task<std::optional<QString>> chooseOpenFile(std::optional<files::FileTypeGroup> group) override;

    // The page's answers to the open question; ignored when none is open.
    // A chosen URL that is not a local file counts as dismissed.
    Q_INVOKABLE void chosen(const QUrl& file);
    Q_INVOKABLE void dismissed();
    // The dialog could not be shown: the question fails with
    // storageUnavailable "无法打开文件对话框".
    Q_INVOKABLE void unavailable();

    // Ends a waiting question now as dismissed (the owner is going).
    void dismissAll();

    // The dialog's name filters for a type group: "label (*.a *.b)", or
    // none (every file) without a group.
    static QStringList nameFiltersOf(const std::optional<files::FileTypeGroup>& group);

signals:
    // Show a save dialog proposing `suggestedFile` (the name in the user's
    // documents folder).
    void saveRequested(const QStringList& nameFilters, const QUrl& suggestedFile);
    // Show an open dialog for one existing file, starting in `folder` (the
    // user's documents folder, else the home folder).
    void openRequested(const QStringList& nameFilters, const QUrl& folder);
    // Show a folder dialog starting in `initialFolder` (may be empty).
    void directoryRequested(const QUrl& initialFolder);

private:
    enum class Answer { none, chosen, dismissed, unavailable };
    struct AnswerWait {
        DialogFileChooser* chooser;
        bool await_ready() const noexcept { return !chooser->m_asking; }
        void await_suspend(std::coroutine_handle<> h) noexcept { chooser->m_waiting = h; }
        Answer await_resume() const noexcept { return chooser->m_answer; }
    };
    void begin();
    static QString startFolder();
    void answer(Answer answer, const QString& path = QString());
    std::optional<QString> result() const;

    bool m_asking = false;
    Answer m_answer = Answer::none;
    QString m_path;
    std::coroutine_handle<> m_waiting;
};

} // namespace zm
