/*
 * Checks where a file may be saved and turns the page's file dialogs into awaitable questions. A
 * question runs begin(), emits its signal and waits; the page's answer is recorded in the shared
 * members and the coroutine is resumed, after which result() turns it into a path, none or a
 * Failure. m_asking tells whether an answer is still wanted, and m_waiting holds the suspended
 * coroutine.
 */
#include "platform/file_access.h"

#include "platform/dialog_file_chooser.h"

#include "core/failure.h"

#include <QDesktopServices>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace zm {

QString saveFailedMessage(const QString& reason) { return kSaveFailedMessage + QStringLiteral("：") + reason; }

QString defaultSaveFolder()
{
    // Qt can name a pictures folder that does not exist, so the name alone is not enough.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        return pictures;
    return QDir::homePath();
}

namespace {

// Why the file at `path` cannot be written: its folder is missing or not
// writable; empty when the folder looks fine.
QString folderProblem(const QString& path)
{
    // Only the folder is examined, not the file: "/home/u/a.png" checks "/home/u".
    const QFileInfo folder(QFileInfo(path).absolutePath());
    // A missing folder is not writable either, so this test comes first to give the more exact
    // reason.
    if (!folder.isDir())
        return QStringLiteral("文件夹不存在：") + QDir::toNativeSeparators(folder.absoluteFilePath());
    if (!folder.isWritable())
        return QStringLiteral("没有写入权限：") + QDir::toNativeSeparators(folder.absoluteFilePath());
    return QString();
}

} // namespace

QString localSaveTarget(const QUrl& target)
{
    if (!target.isLocalFile())
        throw Failure(FailureCode::storageUnavailable, saveFailedMessage(QStringLiteral("不是本机文件")));
    const QString path = target.toLocalFile();
    const QString problem = folderProblem(path);
    if (!problem.isEmpty())
        throw Failure(FailureCode::storageUnavailable, saveFailedMessage(problem));
    return path;
}

files::DirectoryOpener desktopDirectoryOpener()
{
    // fromLocalFile takes the text as a path, so a "#" or "?" in a folder name stays part of it
    // instead of starting a fragment or query.
    return [](const QString& directory) { return QDesktopServices::openUrl(QUrl::fromLocalFile(directory)); };
}

// ---- DialogFileChooser ----

DialogFileChooser::DialogFileChooser(QObject* parent) : QObject(parent) {}

// A coroutine still waiting is resumed here, while the members that result() reads are alive.
DialogFileChooser::~DialogFileChooser() { dismissAll(); }

QStringList DialogFileChooser::nameFiltersOf(const std::optional<files::FileTypeGroup>& group)
{
    if (!group || group->extensions.isEmpty())
        return {};
    QStringList patterns;
    for (const QString& e : group->extensions)
        patterns << QStringLiteral("*.") + e.toLower();
    // The label already names the patterns ("JSON 数据文件 (*.json)"); the
    // dialog reads the ones in the last parentheses, so give it plain ones.
    QString label = group->label;
    // Only the last parenthesis goes: "Data (old) (*.csv)" becomes "Data (old)". A label that
    // begins with its only parenthesis is kept whole, since cutting it would leave nothing.
    const qsizetype open = label.lastIndexOf(u'(');
    if (open > 0)
        label = label.left(open).trimmed();
    // Both values go in with one arg call, so a "%2" inside the label is not replaced. The label
    // "Images (*.png)" with the extensions PNG and jpg gives "Images (*.png *.jpg)".
    return {QStringLiteral("%1 (%2)").arg(label, patterns.join(u' '))};
}

void DialogFileChooser::begin()
{
    // A question still open (its dialog replaced) ends as dismissed.
    dismissAll();
    // Set after dismissAll, which clears it, and before the caller emits its signal, because
    // answer() ignores a page that replies while this is false.
    m_asking = true;
    m_answer = Answer::none;
    m_path.clear();
}

QString DialogFileChooser::startFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

std::optional<QString> DialogFileChooser::result() const
{
    // Runs inside the awaiting coroutine, so the Failure thrown here surfaces at the caller's
    // co_await.
    switch (m_answer) {
    case Answer::chosen: return m_path;
    case Answer::unavailable: throw Failure(FailureCode::storageUnavailable, QStringLiteral("无法打开文件对话框"));
    default: return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> DialogFileChooser::chooseSaveLocation(QString suggestedFileName,
                                                                          std::optional<files::FileTypeGroup> group)
{
    begin();
    emit saveRequested(nameFiltersOf(group), QUrl::fromLocalFile(QDir(startFolder()).filePath(suggestedFileName)));
    // If the page answered while the signal was being emitted, m_asking is already false and the
    // wait ends without suspending.
    co_await AnswerWait{this};
    co_return result();
}

QCoro::Task<std::optional<QString>> DialogFileChooser::chooseDirectory(std::optional<QString> initialDirectory)
{
    begin();
    emit directoryRequested(initialDirectory ? QUrl::fromLocalFile(*initialDirectory) : QUrl());
    co_await AnswerWait{this};
    co_return result();
}

QCoro::Task<std::optional<QString>> DialogFileChooser::chooseOpenFile(std::optional<files::FileTypeGroup> group)
{
    begin();
    emit openRequested(nameFiltersOf(group), QUrl::fromLocalFile(startFolder()));
    co_await AnswerWait{this};
    co_return result();
}

void DialogFileChooser::chosen(const QUrl& file)
{
    if (file.isLocalFile())
        answer(Answer::chosen, file.toLocalFile());
    else
        answer(Answer::dismissed);
}

void DialogFileChooser::dismissed() { answer(Answer::dismissed); }

void DialogFileChooser::unavailable() { answer(Answer::unavailable); }

void DialogFileChooser::answer(Answer answer, const QString& path)
{
    if (!m_asking)
        return;
    // Cleared first, so a second answer to the same question, such as a dismissal after a choice,
    // is ignored.
    m_asking = false;
    m_answer = answer;
    m_path = path;
    if (!m_waiting)
        return; // answered before the question began to wait
    // Resumed on the next loop turn, not inside the QML handler.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The handle is taken out before resuming, because the resumed caller may ask again at
            // once and store a new one.
            if (std::coroutine_handle<> h = std::exchange(m_waiting, nullptr))
                h.resume();
        },
        Qt::QueuedConnection);
}

void DialogFileChooser::dismissAll()
{
    m_asking = false;
    // Unlike answer(), this resumes directly: the owner may be gone by the next loop turn. The
    // answer must be set before the resume, since the coroutine reads it at once.
    if (std::coroutine_handle<> h = std::exchange(m_waiting, nullptr)) {
        m_answer = Answer::dismissed;
        h.resume();
    }
}

} // namespace zm
