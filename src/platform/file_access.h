// Saving the receipt's bytes where the user chooses. The dialog asks a
// ReceiptFileAccess; the application's one shows the system save panel (the
// QML page answers the request) and writes the file atomically, tests put a
// fake in its place.
#pragma once

#include "data/files/file_access.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

namespace zm {

// The failures of a save through the panel. A failed save's message is
// kSaveFailedMessage followed by "：" and the reason.
inline const QString kSaveCancelledMessage = QStringLiteral("已取消保存");
inline const QString kSaveFailedMessage = QStringLiteral("文件未完成保存");

// kSaveFailedMessage with `reason` after it ("文件未完成保存：无法打开保存对话框").
QString saveFailedMessage(const QString& reason);

// The folder the save panel opens in: the user's pictures folder when it
// exists, else the home folder.
QString defaultSaveFolder();

// The local path of a save panel's answer. Fails with storageUnavailable
// and saveFailedMessage(reason), the reason being "不是本机文件" for a target
// that is not a local file, "文件夹不存在：<folder>" when its folder is
// missing (or is not a folder), "没有写入权限：<folder>" when the folder
// cannot be written.
QString localSaveTarget(const QUrl& target);

// Shows a backup directory in the desktop's file manager through
// QDesktopServices (never a shell); false when that could not be started.
files::DirectoryOpener desktopDirectoryOpener();

} // namespace zm
