// The folder dialog the files channel shows for "pickBackupDirectory": the
// kit's own dialog (in Chinese, drawn as the application's other dialogs;
// Qt's stock one has no Chinese texts), made on the host's engine over the
// main window. Only folders are asked for; the save and open questions
// answer none.
#pragma once

#include "data/files/file_access.h"

#include <QObject>
#include <QPointer>
#include <QWindow>

class QQmlEngine;

namespace zm::host {

// The end of one dialog: `finished` with the chosen folder's path, or an
// empty text when it was dismissed.
class FolderDialogAnswer : public QObject {
    Q_OBJECT
public:
    QString path;
public slots:
    void accept();
    void reject();
signals:
    void finished();
};

class HostFolderChooser : public files::FileChooser {
public:
    HostFolderChooser(QQmlEngine* engine, QWindow* window);

    QCoro::Task<std::optional<QString>> chooseSaveLocation(QString suggestedFileName,
                                                           std::optional<files::FileTypeGroup> group) override;
    // The chosen folder, none when dismissed; fails with storageUnavailable
    // "无法打开文件对话框" when the dialog cannot be made or shown (no engine,
    // no Qt Quick window).
    QCoro::Task<std::optional<QString>> chooseDirectory(std::optional<QString> initialDirectory) override;
    QCoro::Task<std::optional<QString>> chooseOpenFile(std::optional<files::FileTypeGroup> group) override;

private:
    QPointer<QQmlEngine> m_engine;
    QPointer<QWindow> m_window;
};

} // namespace zm::host
