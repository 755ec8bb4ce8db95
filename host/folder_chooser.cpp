#include "host/folder_chooser.h"

#include "core/failure.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>

namespace zm::host {

void FolderDialogAnswer::accept()
{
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
    if (!m_engine)
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("无法打开文件对话框"));
    QQmlComponent component(m_engine);
    component.setData(QByteArrayLiteral("import QtQuick.Dialogs\n"
                                        "FolderDialog {\n"
                                        "    title: \"选择用于保存Brisaleth (.zorvel) 备份文件的外部文件夹\"\n"
                                        "    acceptLabel: \"选择此备份文件夹\"\n"
                                        "}\n"),
                      QUrl());
    std::unique_ptr<QObject> dialog(component.create());
    if (!dialog)
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("无法打开文件对话框"));
    if (m_window)
        dialog->setProperty("parentWindow", QVariant::fromValue(m_window.data()));
    // An existing initial folder, else the user's home (the dialog's own
    // default would be the working directory the host was started in).
    const QString start = initialDirectory && !initialDirectory->isEmpty() && QFileInfo(*initialDirectory).isDir()
        ? *initialDirectory
        : QDir::homePath();
    dialog->setProperty("currentFolder", QUrl::fromLocalFile(start));
    FolderDialogAnswer answer;
    QObject::connect(dialog.get(), SIGNAL(accepted()), &answer, SLOT(accept()));
    QObject::connect(dialog.get(), SIGNAL(rejected()), &answer, SLOT(reject()));
    QMetaObject::invokeMethod(dialog.get(), "open");
    co_await qCoro(&answer, &FolderDialogAnswer::finished);
    if (answer.path.isEmpty())
        co_return std::nullopt;
    co_return answer.path;
}

} // namespace zm::host
