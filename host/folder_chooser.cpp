/*
 * Builds a folder dialog from inline QML and turns its signals into the result of a coroutine.
 * chooseDirectory makes the dialog, connects it to a FolderDialogAnswer in its own frame and
 * suspends; a slot there fills in the path and only then emits the signal that resumes it.
 */
#include "host/folder_chooser.h"

#include "core/failure.h"

#include <QCoro/QCoroSignal>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>

namespace zm::host {

void FolderDialogAnswer::accept()
{
    // sender() is the dialog only while its signal is calling this slot. A URL that is not a local
    // file gives an empty path, which chooseDirectory treats as a dismissal.
    if (QObject* dialog = sender())
        path = dialog->property("selectedFolder").toUrl().toLocalFile();
    emit finished();
}

void FolderDialogAnswer::reject()
{
    path.clear();
    emit finished();
}

HostFolderChooser::HostFolderChooser(QQmlEngine* engine, QWindow* window) : m_engine(engine), m_window(window) {}

QCoro::Task<std::optional<QString>> HostFolderChooser::chooseSaveLocation(QString, std::optional<files::FileTypeGroup>)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> HostFolderChooser::chooseOpenFile(std::optional<files::FileTypeGroup>)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> HostFolderChooser::chooseDirectory(std::optional<QString> initialDirectory)
{
    auto* window = qobject_cast<QQuickWindow*>(m_window.data());
    // Both pointers turn null when their object is destroyed, and the cast also gives null for a
    // window without Qt Quick, which has no contentItem to show the dialog in.
    if (!m_engine || !window)
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("无法打开文件对话框"));
    QQmlComponent component(m_engine);
    component.setData(QByteArrayLiteral("import Zorvelmoor.Ui\n"
                                        "ZorvelFileDialog {\n"
                                        "    fileMode: ZorvelFileDialog.Folder\n"
                                        "    dialogObjectName: \"host-folder-dialog\"\n"
                                        "    title: \"选择用于保存Brisaleth (.zorvel) 备份文件的外部文件夹\"\n"
                                        "    acceptLabel: \"选择此备份文件夹\"\n"
                                        "}\n"),
                      QUrl());
    std::unique_ptr<QObject> dialog(component.create());
    if (!dialog)
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("无法打开文件对话框"));
    dialog->setProperty("parent", QVariant::fromValue(window->contentItem()));
    // An existing initial folder; else the dialog's own start (the folder the
    // last dialog finished in, else the home folder).
    if (initialDirectory && !initialDirectory->isEmpty() && QFileInfo(*initialDirectory).isDir())
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(*initialDirectory));
    FolderDialogAnswer answer;
    // Connected by name, since this code sees the dialog only as a QObject whose signals come from
    // QML.
    QObject::connect(dialog.get(), SIGNAL(accepted()), &answer, SLOT(accept()));
    QObject::connect(dialog.get(), SIGNAL(rejected()), &answer, SLOT(reject()));
    QMetaObject::invokeMethod(dialog.get(), "open");
    // A dialog that did not open would never send accepted or rejected, and the wait below would
    // not end.
    if (!dialog->property("visible").toBool())
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("无法打开文件对话框"));
    co_await qCoro(&answer, &FolderDialogAnswer::finished);
    if (answer.path.isEmpty())
        co_return std::nullopt;
    co_return answer.path;
}

} // namespace zm::host
